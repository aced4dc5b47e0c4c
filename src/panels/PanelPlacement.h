#pragma once
// Placing panels on a roof: a new group, the row layout, one Collada file per new panel in the
// model's "PANELS/" folder. Either every new panel gets its file or nothing changes: files are
// written under temporary names first, and a failure removes them and takes the new records out
// of the store again.

#include "core/PanelStruct.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace mx::panels
{

struct PlacementRequest
{
    std::vector<TGIS_Point3D> roof; // project coordinates: two along the lower edge, one up the roof
    int opacity = 100;              // [%]
    TColor color1 = 0, color2 = 0;
    int thickness_mm = 0;     // 0: flat coloured quads; else textured boxes
    double tilt_deg = 0;      // wanted module tilt
    int repeat = 1;           // modules per row (at least 1)
    int gap_mm = 0;           // between modules in a row
    std::string panelsFolder; // PANELSFOLDER
    int group = 0;            // group number 1..995; 0 draws one at random
    std::FILE* log = nullptr;
    std::function<int(const std::string& caption)> askSkew; // see LayoutRequest
};

struct PlacementResult
{
    bool refused = false;           // the layout was refused or cancelled: nothing changed
    bool cancelled = false;         // the user closed the skew question
    std::vector<std::string> files; // the files written, in panel order
    std::vector<std::string> notices;
    std::string error; // why nothing was placed (store full, no model, a file not written)
};

// Places the panels (rows by GlobalRowpairing and GlobalRowsGap, module data from GlobalPanel).
PlacementResult placePanels(const PlacementRequest& request);

} // namespace mx::panels
