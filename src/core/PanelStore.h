#pragma once
// The panel store: the placed solar modules, the holding store of panels read from files until
// they are merged, and the template of new panels. It lies below the model, Collada and panel
// libraries because each of them reads it; the panel layout code is its only writer of new
// panels, always through appendToTable.

#include "core/PanelStruct.h"

extern PANEL panels[MAX_PANELS];
extern PANEL panelsT[MAX_PANELS];
extern int NumPanelsCreated, NumPanelsCreatedT;
extern PANEL GlobalPanel;

namespace mx::core
{

// Empties both stores and gives the template its start values (all fields zero).
void resetPanelStore();

} // namespace mx::core
