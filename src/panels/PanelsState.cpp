/*
 * Defines the panel layout's shared variables and returns them to their start values. Those values
 * appear both in the definitions and in resetPanelsState, so a changed default or a new variable
 * needs both places. The reset also clears the label observer and the loaded module table, which
 * are defined elsewhere.
 */
#include "panels/PanelsState.h"

#include "panels/ModuleTable.h"
#include "panels/PanelLabels.h"

int GlobalPanelGroup = 0;
float GlobalRowsGap = 0;
int GlobalRowpairing = 0;
bool GlobalPanelsOK = false;
int GlobalRoofTilt = 0;
std::string GlobalPanelJPGName;
std::string GlobalPanelsCSV;
std::vector<std::string> g_panelSpecs;
int g_specCount = 0;
CONSTRUCTION_GROUP groups[MAX_GROUPS];
int PanelOrGroup = 0;
int GlobalSelectedPanelIndex = -1;
TGIS_Point3D GlobalNeighbourPanelCenter;
TGIS_Point3D GlobalNeighbourPanelCenters[kMaxNeighbourCentres];
int HowmanyNeighbours = 0;
bool FromShowInfo = false;
std::string GlobalPanelInfo;
double GLOBALGAP_DISTANCE = 0.02;
int GlobalSnapped[2] = {0, 0};

namespace mx::panels
{

PanelOverlays& panelOverlays()
{
    // Built on the first call and kept until the program ends; the reset assigns through the
    // reference, so references held by callers stay valid.
    static PanelOverlays overlays;
    return overlays;
}

KeptPanels& keptPanels()
{
    static KeptPanels kept;
    return kept;
}

void resetPanelsState()
{
    setLabelTickObserver({});
    GlobalPanelGroup = 0;
    GlobalRowsGap = 0;
    GlobalRowpairing = 0;
    GlobalPanelsOK = false;
    GlobalRoofTilt = 0;
    GlobalPanelJPGName.clear();
    GlobalPanelsCSV.clear();
    g_panelSpecs.clear();
    g_specCount = 0;
    for (CONSTRUCTION_GROUP& g : groups)
        g = CONSTRUCTION_GROUP{};
    loadedModuleTable() = {};
    PanelOrGroup = 0;
    GlobalSelectedPanelIndex = -1;
    GlobalNeighbourPanelCenter = TGIS_Point3D{};
    for (TGIS_Point3D& c : GlobalNeighbourPanelCenters)
        c = TGIS_Point3D{};
    HowmanyNeighbours = 0;
    FromShowInfo = false;
    GlobalPanelInfo.clear();
    GLOBALGAP_DISTANCE = 0.02;
    GlobalSnapped[0] = GlobalSnapped[1] = 0;
    panelOverlays() = PanelOverlays{};
    // Zero matches an empty store. The reset does not empty the store itself, so records still in
    // it would then count as unsaved.
    keptPanels() = KeptPanels{};
}

} // namespace mx::panels
