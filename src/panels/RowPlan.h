#pragma once
// How many rows of modules fit on a roof and where each lies: pure planning, no store, no
// geometry beyond distances along the roof.

#include "core/PanelStruct.h"
#include "core/RoofOrientation.h"

#include <vector>

namespace mx::panels
{

constexpr double kRowGap_m = 0.02; // between consecutive rows, and the raise of a tiled roof
constexpr double kFlatRoofLimit_deg = 2.0;

// The number of landscape modules (Lm along the row) that fit along a portrait row of
// firstRowRepeat modules (Wm along the row, gap_m between): 1 to firstRowRepeat.
int computeSecondRowCap(int firstRowRepeat, double Wm, double Lm, double gap_m);

struct PlannedRow
{
    double offset_m = 0; // from the baseline along the roof, towards its third point
    bool landscape = false;
    bool raised = false; // upper row of a double row: lifted by the lower row's height
    int panelCount = 0;  // modules to place
    double shift_m = 0;  // along the row, so a shorter landscape row ends flush with the row below
};

struct RowPlanInput
{
    int pairing = 0;     // GlobalRowpairing
    bool tilted = false; // roof tilt above kFlatRoofLimit_deg
    bool templateLandscape = false;
    double depth_m = 0;     // roof depth along the row direction
    double tiltRel_deg = 0; // |module tilt - roof tilt|
    double Lm = 0, Wm = 0;  // module length and width [m]
    double gapPP_m = 0;     // row gap between portrait rows
    double gap_m = 0;       // gap between modules in a row
    double baselineLength_m = 0;
    int repeat = 1; // modules per row
};

struct RowPlan
{
    std::vector<PlannedRow> rows;
    int plannedModules = 0; // the count the plan announces (placement may differ)
};

RowPlan planRows(const RowPlanInput& in);

} // namespace mx::panels

// The roof-point form, CalculateOrientation(points, tilt, azimuth), is core/RoofOrientation.h's.
// Tilt and facing azimuth [deg] of a panel from its corners ((LR - LL) x (UL - LL), upward).
void CalculateOrientation(const PANEL& p, double& dtilt, double& dazimuth);
