#pragma once
// The panel data block: a panel's whole record as XML lines for the node of its Collada file,
// and the export variant for the panel nodes of an exported model. Lines carry no line ends;
// texts are XML-escaped; numbers never depend on the locale.

#include "core/PanelStruct.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mx::collada
{

// The local date and time as the user's regional short date, a blank and the long time.
std::string localTimestampText();

} // namespace mx::collada

// Appends the panel file's data block of panel to content (65 lines, up to 70 with the energy
// results and the area lines); entries already there stay. Traces into the comprehensive log
// when it is open. A null content only logs an error.
void EmbedPanelDataInCollada(std::vector<std::string>* content, const PANEL& panel);
// The same with the export time stamp given (tests).
void EmbedPanelDataInCollada(std::vector<std::string>* content, const PANEL& panel,
                             const std::string& timestamp);

// Appends the export block of panel, stored at panelIndex, to content: a "solar_panel_specs"
// extra and a "solar_panel_data" extra with the energy results, the monthly values and the
// metadata (95 lines, 96 when the panel area is above 0).
void AddPanelDataToStringList(std::vector<std::string>* content, const PANEL& panel, int panelIndex);
// The same with the export time [s since 1970] given (tests).
void AddPanelDataToStringList(std::vector<std::string>* content, const PANEL& panel, int panelIndex,
                              std::int64_t exportTime_s);
