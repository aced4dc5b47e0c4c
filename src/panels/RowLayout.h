#pragma once
// The row layout: three roof points (two along the lower edge, one up the roof) and the template
// GlobalPanel become rows of modules, each appended to the panel store with its four corners.

#include "core/PanelStruct.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace mx::panels
{

struct LayoutRequest
{
    std::vector<TGIS_Point3D> roof; // project coordinates; the first three shape the layout
    float thickness_m = 0;          // module thickness; 0 gives flat modules without a box
    double tilt_deg = 0;            // wanted module tilt against the horizontal
    int repeat = 1;                 // modules per row
    float gap_m = 0;                // gap between modules in a row
    int rowPairing = 0;             // GlobalRowpairing
    float rowsGap_m = 0;            // GlobalRowsGap; 0 computes the gap from the row spacing
    double dialogTilt_deg = 0;      // the dialog's tilt, given to the template
    std::FILE* log = nullptr;
    // A tiled roof whose baseline rises more than 1 cm per metre asks what to fix (caption
    // given): 1 "Skew", 2 "Tilt", 3 "None", 0 closed without a choice.
    std::function<int(const std::string& caption)> askSkew;
};

struct LayoutResult
{
    int result = -999;                 // roof azimuth truncated to whole degrees; -999 refused
    std::vector<TGIS_Point3D> corners; // LL, UL, UR, LR of every module placed (as laid out)
    int verticesPerModule = 4, facesPerModule = 1;
    int plannedModules = 0;
    int firstPanelIndex = 0; // the new panels are panels[first] .. panels[NumPanelsCreated - 1]
    int placed = 0;
    std::vector<std::string> notices; // texts for the user (baseline corrections, a full store)
    std::string error;                // why the layout was refused
    bool cancelled = false;           // refused because the skew question was closed
};

// Lays the rows out and appends the modules to panels; the template GlobalPanel is changed as the
// layout goes (tilt, azimuth, roof points, the first module's corners). A full store stops the
// placement with a notice; a module whose record cannot be made stops it with that reason.
LayoutResult layoutRows(const LayoutRequest& request);

} // namespace mx::panels

// layoutRows with the dialog's settings (GlobalRowpairing, GlobalRowsGap, GlobalPanel.DTilt as
// the dialog's tilt), the skew question as the program's three-button box and the notices shown;
// returns the roof azimuth or -999. outPoints receives the corners of the modules placed.
int CreatePanelGeometry(const TGIS_Point3D* PA_IN, int NP, float Thickness, double Tilt, int Repeat,
                        float Gap, std::vector<TGIS_Point3D>& outPoints, int& totalVertices, int& totalPolys,
                        int& firstPanelIndex, std::FILE* logFile);
