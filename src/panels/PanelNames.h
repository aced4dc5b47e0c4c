#pragma once
// Panel names "N/G" (number and group) and the engine layers that show panels. A loaded panel
// file's layer is named "P<k>_N_G_geometry"; its last part is "geometry" and the two before it
// are the panel's number and group.

#include "core/PanelStruct.h"

#include <string>

// The name for the next panel: 1 + the largest leading number of the stored names, "/", and
// GlobalPanelGroup held to 1..990.
std::string GetNewPanelname();

// The panel name "N/G" of a panel layer; "UNKNOWN" when the layer does not begin with "P" or has
// fewer than four parts, "" when its last part is not "geometry".
std::string GetPanelNameFromLayer(const std::string& Layer);
// The store index of the panel a layer shows; -1000 for a layer not of the panel form, -1 when
// no stored panel has its name.
int GetPanelIndexFromLayer(const std::string& Layer);
// The engine layer that shows the panel (the layer table refreshed first); "" when none.
std::string GetLayerOfPanel(const PANEL& p);
// The part of the panel's layer name before "_geometry"; "" when none.
std::string GetPrefixOfPanel(const PANEL& p);

// Sorts the store by number, then group; names that do not read as "N/G" go last, in their order.
void SortPanels();

namespace mx::panels
{
// "Panels sorted:\n" and every stored name followed by "\n".
std::string panelListText();
} // namespace mx::panels

// Shows the stored names in a message box captioned with the count.
void ListPanels();
