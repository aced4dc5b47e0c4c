#pragma once
// A panel's data for people: a readable data sheet and a "Field,Data" table.

#include "core/PanelStruct.h"

#include <string>

// Returns the summary of panel (numbers with the user's decimal separator) and overwrites
// csvString with the field table (CSV, "." decimals). Degradation is shown as stored, in % per
// year.
std::string GetPanelInfo(const PANEL& panel, std::string& csvString);
