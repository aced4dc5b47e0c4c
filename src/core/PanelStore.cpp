/*
 * Defines the panel arrays, their counters and the template; the reset overwrites every slot, even
 * those beyond the counters.
 */
#include "core/PanelStore.h"

PANEL panels[MAX_PANELS];
PANEL panelsT[MAX_PANELS];
int NumPanelsCreated = 0, NumPanelsCreatedT = 0;
PANEL GlobalPanel;

namespace mx::core
{

void resetPanelStore()
{
    for (PANEL& p : panels)
        p = PANEL{};
    for (PANEL& p : panelsT)
        p = PANEL{};
    NumPanelsCreated = 0;
    NumPanelsCreatedT = 0;
    GlobalPanel = PANEL{};
}

} // namespace mx::core
