#pragma once
// What the panel tools dialog decides without its window: the mode of an activation (measuring,
// billboard, panel or roof polygon) with the controls it shows and its caption, the picked
// panel's neighbour positions, the lift typed by the user, and the shading file paths of a panel.

#include "core/PanelStruct.h"
#include "panels/PanelMoves.h"

#include <functional>
#include <string>

namespace mx::panels
{

// What the opener of the dialog hands in (the measuring, billboard and oblique commands): the
// measuring subsystem's last pick and state.
struct PanelToolsInput
{
    PanelPick pick;                         // GlobalLayerName, GlobalX1.., GlobalX2.., GlobalMovePanels_PXX
    std::string snappedCaption;             // GlobalSnappedTCaption
    bool billboardMode = false;             // BILLBOARDMODE
    double lastMeasuredArea_m2 = 0;         // LastmeasuredArea
    std::function<void()> cancelDigitizing; // sets BlockDepth = 0
};

enum class ToolMode
{
    Measuring,
    Billboard,
    Panel,
    RoofPolygon
};

// Which controls an activation shows and the caption it sets.
struct ToolView
{
    ToolMode mode = ToolMode::Measuring;
    int panelIndex = -1; // the picked panel, -1 when the layer shows none
    std::string caption;
    bool panelButtons = false;      // move, move group, show info, show shading, delete group, lift group
    bool deleteAndLift = false;     // delete panel, lift panel
    bool duplicate = false;         // a free position beside the panel was found
    bool measuringControls = false; // size, colour, name (and below)
    bool billboardControls = false; // height and static flag
    bool scalingAndLabel = false;   // scaling button and label check box
};

// Activates the dialog's logic: regroups the panels, finds the picked panel, its neighbour
// positions (GlobalNeighbourPanelCenter(s), HowmanyNeighbours) and info (GlobalPanelInfo), copies
// it into GlobalPanel, clears PanelOrGroup and FromShowInfo, and returns what to show.
ToolView activatePanelTools(const PanelToolsInput& input);

// The lift typed by the user [m]: its leading number, 0.5 when it holds none.
double liftFromText(const std::string& text);

} // namespace mx::panels

// SHADINGFOLDER + the panel file's name without folder and extension + "_Shading.CSV".
std::string GetShadingCSV(const PANEL& p);
// The same with "_Shading.dae".
std::string GetShadingDae(const PANEL& p);
