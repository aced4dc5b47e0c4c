#include "panels/PanelsState.h"

#include "panels/ModuleTable.h"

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

namespace mx::panels
{

void resetPanelsState()
{
    GlobalPanelGroup = 0;
    GlobalRowsGap = 0;
    GlobalRowpairing = 0;
    GlobalPanelsOK = false;
    GlobalRoofTilt = 0;
    GlobalPanelJPGName.clear();
    GlobalPanelsCSV.clear();
    g_panelSpecs.clear();
    g_specCount = 0;
    for (CONSTRUCTION_GROUP &g : groups)
        g = CONSTRUCTION_GROUP{};
    g_moduleTableStamp.reset();
}

} // namespace mx::panels
