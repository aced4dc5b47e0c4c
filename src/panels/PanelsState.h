#pragma once
// The panel layout's own state: the template's companions set by the "Solar Panels" dialog and
// the placement, the module table and the construction groups. User-interface thread only.
// (The store itself, panels/panelsT/GlobalPanel, is core/PanelStore.h; the selected module type
// ModuleType is the model open's, models/ModelsState.h.)

#include "core/PanelStruct.h"
#include "models/ModelsState.h"

#include <cstdint>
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

// ---- Panel tools: the picked panel, its free neighbour positions and the point tests -----------
constexpr int kMaxNeighbourCentres = 50;
extern int PanelOrGroup;                        // 0 nothing, 1 the picked panel, 2 its construction group
extern int GlobalSelectedPanelIndex;            // panel picked when the tools dialog was last activated
extern TGIS_Point3D GlobalNeighbourPanelCenter; // next free position beside it; all zero when none
extern TGIS_Point3D GlobalNeighbourPanelCenters[kMaxNeighbourCentres]; // free positions up to the pick
extern int HowmanyNeighbours;                                          // valid entries of the above
extern bool FromShowInfo;           // "Show info" was just pressed: the next close is refused
extern std::string GlobalPanelInfo; // the picked panel's "Field,Data" table
extern double GLOBALGAP_DISTANCE;   // edge tolerance of the point-in-panel test [m], 0.02
extern int GlobalSnapped[2];        // SnapTile: first / second point snapped to a panel corner

namespace mx::panels
{

// What the panel code itself put into the scene, so that it removes only that.
struct PanelOverlays
{
    bool labelsShown = false; // "Show labels" is ticked: the label billboards are up
    int snapMarkers = 0;      // sphere markers SnapTile has added since the last clean-up
};
PanelOverlays& panelOverlays();

// The panel store as it was last kept in a file: saved as panels only, restored from such a file,
// or read with the model. Changes since then are the user's unsaved work.
struct KeptPanels
{
    std::uint64_t fingerprint = 0; // panelStoreFingerprint() then; 0 for an empty store
};
KeptPanels& keptPanels();

// Everything above back to its start value (empty, zero, false).
void resetPanelsState();

} // namespace mx::panels
