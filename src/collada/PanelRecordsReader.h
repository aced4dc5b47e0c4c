#pragma once
// Panel records from any Collada file: the panel files and exported models with panel data.

#include "core/PanelStruct.h"

#include <string>
#include <vector>

namespace mx::collada
{

struct PanelsFromDae
{
    int added = 0;                     // records appended to the holding store
    int refused = 0;                   // records left out (store full, name or texture too long)
    std::vector<std::string> warnings; // one line per record left out or value not kept
};

// Appends every panel record of the Collada file to table (count entries used, MAX_PANELS at
// most), reading the file line by line (streamed; a huge model is never held whole). Files
// with "panel_info" blocks are read block by block, others node by node from their
// "solar_panel_data" and "solar_panel_specs" techniques. Texts are unescaped; a texture is kept
// as a bare file name. Filename is panelsFolder + "Panel-" + N_G + ".dae" from the record's own
// name (the file's own path when panelsFolder is empty); a path found in the file is never
// taken. A record whose name does not fit its field, or one that finds the table full, is left
// out with a warning.
PanelsFromDae readPanelsFromDae(const std::string& filename, const std::string& panelsFolder,
                                PANEL (&table)[MAX_PANELS], int& count);

} // namespace mx::collada

// readPanelsFromDae into panelsT with the open model's PANELSFOLDER; returns the number of records
// appended (0 when the file cannot be read or carries no panel data). Warnings go to the trace
// file of the run.
int GetPanelsFromDae(const std::string& filename);
