#pragma once
// The panel list CSV (16 columns, CR LF line ends, no quoting) of the placed panels or of the
// panels a Collada file carries, for the list window.

#include "core/PanelStruct.h"

#include <cstdio>
#include <functional>
#include <string>

namespace mx::panels
{

constexpr const char* kPanelListHeader =
    "ModuleType,Layer,Name,Filename,Row,Grouping,TextureName,Length,Width,DTilt,"
    "DAzimuth,RoofType,PanelPowerratingKW,CenterX,CenterY,CenterZ";

// One panel's line, without its line end; layer "(MISSING)" when the given name is blank.
std::string panelListLine(const PANEL& panel, const std::string& layer);

// The header and the lines of table[first .. first + count - 1], each ending in CR LF. layerOf
// names each panel's engine layer; log (may be null) gets the trace lines, the first of each
// panel starting with tracePrefix ("Panel" or "Parsed PanelT").
std::string panelListText(const PANEL* table, int first, int count,
                          const std::function<std::string(const PANEL&)>& layerOf, std::FILE* log,
                          const char* tracePrefix);

// The list beside a Collada file: its path without extension + "_PanelList.csv".
std::string panelListPathForDae(const std::string& dae);

} // namespace mx::panels

// The list of the placed panels in KORVEL_T ("yyyymmdd_hhnnss" + "PanelsInfo.csv"); its path,
// or "" when there are no panels (or more than 500) or it cannot be written.
std::string ListPanelsInfoFromMemory();
// Appends the Collada file's panels to panelsT and lists them beside the file; the list's path,
// or "" when it cannot be written.
std::string ListPanelsInfo(const std::string& DAE);
