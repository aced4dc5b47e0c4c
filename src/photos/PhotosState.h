#pragma once
// The photo subsystem's counts of the open model; the model-open command sets them to 0 and
// the photo loading fills them. (The drone photo list and the oblique count are model state,
// shell/ModelState.h, because the File menu reads them.)

#include "core/PanelStruct.h"

extern int DezeFacades;        // facade photo records of the open model
extern int DezeSlantorExtents; // footprint files in use

// The point whose photos are sought (project coordinates, M = 0); the photo windows read it.
extern TGIS_Point3D ForOBLIpoint;
// The picked facade line (project coordinates) the photo window shows its photo for.
extern double Facade1X, Facade1Y, Facade1Z, Facade2X, Facade2Y, Facade2Z;

namespace mx::photos
{

// The counts above as at program start.
void resetPhotosState();

} // namespace mx::photos
