#pragma once
// What the "Solar Panels" dialog decides without its window: the template of a new roof, the
// number of modules along the roof edge, and whether the chosen tilt may be confirmed.

#include "core/PanelStruct.h"

#include <string>

namespace mx::panels
{

struct RoofProposal
{
    double panelTilt_deg = 8; // the dialog's tilt: at least 8, else the roof's
    int roofTypeIndex = 0;    // 0 "RED_TILE", 1 "WHITE_FLAT " (roofs below 10 degrees)
};

// Prepares GlobalPanel for three roof points (project coordinates): its roof points, centre (the
// first point), latitude and longitude, the roof's tilt and azimuth; sets GlobalRoofTilt.
RoofProposal prepareTemplateForRoof(const TGIS_Point3D (&roof)[3]);

// Modules that fit along the first roof edge (plan distance PP[0]-PP[1]): the edge divided by
// (side + Gapmm) [mm], side the Width or, in landscape, the Length; at least 1.
int modulesAlongEdge(const PANEL& templatePanel);

// The dialog's caption for the template.
std::string panelsDialogCaption(const PANEL& templatePanel);

// False, with message set, when a red-tile roof (index 0) gets a tilt below the roof's.
bool tiltAccepted(int roofTypeIndex, double tilt_deg, int roofTilt_deg, std::string& message);

} // namespace mx::panels
