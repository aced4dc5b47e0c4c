#pragma once
// Adding the placed panels' data to the panel nodes of a Collada model the engine has written.

#include "core/PanelStruct.h"

#include <cstdio>
#include <string>

namespace mx::collada
{

struct EmbedResult
{
    int blocks = -1;        // blocks inserted; -1 on failure
    int distinctPanels = 0; // different panels that received a block
    int nodesFound = 0;     // nodes with an id
    int panelNodesVisited = 0;
    std::string message; // the result text for the status strip and the message box
    std::string error;   // why it failed (blocks -1)
};

// Parses the Collada file as XML and gives every node whose id ends in "_<N>_<G>_geometry" (or
// "_<N>_<G>") the export block of the stored panel named "N/G": earlier "solar_panel_*" extras
// of that node are removed, other extras stay, and the block goes just before the node's end.
// Roof nodes ("roof_polygon") are never touched. The file is rewritten (UTF-8 with a byte-order
// mark, CR LF) through a temporary file only when a block was inserted; otherwise, and on any
// failure, it stays byte for byte as it was. Trace lines go to log when it is not null.
EmbedResult embedPanelData(const std::string& daeFile, const PANEL* table, int count, std::FILE* log);

} // namespace mx::collada

// embedPanelData for the placed panels; shows the result text in the engine's status strip and
// in a message box. Returns the number of blocks inserted, -1 on failure.
int EmbedPanelsToDaeFile(const std::string& DaeFile);
