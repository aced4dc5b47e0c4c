#pragma once
// The panel layout's own state: the template's companions set by the "Solar Panels" dialog and
// the placement, the module table and the construction groups. User-interface thread only.
// (The store itself, panels/panelsT/GlobalPanel, is core/PanelStore.h; the selected module type
// ModuleType is the model open's, models/ModelOpen.h.)

#include "core/PanelStruct.h"
#include "models/ModelOpen.h"

#include <string>
#include <vector>

extern int GlobalPanelGroup;           // group number of the placement in progress (1..995 once placed)
extern float GlobalRowsGap;            // row gap typed in the dialog [m]; 0 lets the layout compute it
extern int GlobalRowpairing;           // "Rows pairing": 0 "Single", 1 "Single rows", 2 "Double Rows"
extern bool GlobalPanelsOK;            // the dialog was left with OK
extern int GlobalRoofTilt;             // tilt of the digitized roof, whole degrees (truncated)
extern std::string GlobalPanelJPGName; // full path of the texture picture of the module last applied
extern std::string GlobalPanelsCSV;    // full path of the module table; empty until found
extern std::vector<std::string> g_panelSpecs; // the module table's lines, header first
extern int g_specCount;                       // module lines: line count - 1
extern CONSTRUCTION_GROUP groups[MAX_GROUPS]; // the construction groups 'A' to 'Z'

namespace mx::panels
{

// Everything above back to its start value (empty, zero, false).
void resetPanelsState();

} // namespace mx::panels
