#pragma once
// The photo subsystem's counts of the open model; the model-open command sets them to 0 and
// the photo loading fills them. (The drone photo list and the oblique count are model state,
// shell/ModelState.h, because the File menu reads them.)

#include "core/PanelStruct.h"
#include "photos/DroneCameras.h"

#include <string>
#include <vector>

extern int DezeFacades;        // facade photo records of the open model
extern int DezeSlantorExtents; // footprint files in use

// The point whose photos are sought (project coordinates, M = 0); the photo windows read it.
extern TGIS_Point3D ForOBLIpoint;
// The sight line of the facade photo shown last (project coordinates): camera point (Facade1Z
// is -9999 until a photo was shown) and hit point.
extern double Facade1X, Facade1Y, Facade1Z, Facade2X, Facade2Y, Facade2Z;

// ---- Drone cameras and the geoid ------------------------------------------------------------
// The drone record of the last EXIF listing that named a camera model.
extern DRONE GlobalDRONE;
// The geoid separation [m] applied to the last photo read; 0 when none was known.
extern float GlobalGeoidalSeparation;
// Whether a missing geoid raster was told this run.
extern bool GeoidMissingTold;

// ---- Facade photos ----------------------------------------------------------------------------
// The facade records of the containers loaded last, one container line each (header lines left
// out), their image field pointing at the photo as found on this machine.
extern std::vector<std::string> TSFACADES;
// The photo the photo window shows.
extern std::string THE_JPG;
// The measure-list index of the facade line highlighted last; -1 for none.
extern int LastSelectedLine;

namespace mx::photos
{

// The measure-list id of each facade record's line and the record's whole photo path. An id is
// the photo path itself when it fits the engine's 79-character ids, otherwise a short key; no two
// records share an id.
struct FacadeLine
{
    std::string id;
    std::string photo;
};
struct FacadeLineState
{
    // The lines drawn for TSFACADES, in its order.
    std::vector<FacadeLine> lines;
    // The id of the line LastSelectedLine named when it was highlighted: when the item there no
    // longer carries it, the measure list has changed and the highlight is forgotten.
    std::string lastSelectedId;
    // The last load found at least one container (the window then shows the lines' tools).
    bool containersFound = false;
};
extern FacadeLineState facadeLineState;

// The state above as at program start.
void resetPhotosState();

} // namespace mx::photos
