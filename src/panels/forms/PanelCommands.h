#pragma once
// The panel commands as the main window's menu items run them: each gathers its input, calls the
// panel logic and shows the result. The main window binds its items to these.

#include <string>
#include <vector>

// Adds the files to the scene through the main window's model adding (no dialog); the panel
// records in panel files come into the store with them.
void addFilesToScene(const std::vector<std::string>& files);

// File > "Solar panels " > "Show labels" (checked: shown) and "Show roof planes".
void ShowPanelLabelsCommand(bool checked);
void ShowRoofPlanesCommand(bool checked);

// File > "Solar panels " > "Export construction data".
void ExportConstructionDataCommand();

// File > "Save/Restore panels only" > "Save" and "Restore"; File > "Solar panels " > "Delete all
// panels". The save returns true when the panels were written.
bool SavePanelsOnlyCommand();
void RestorePanelsOnlyCommand();
void DeleteAllPanelsCommand();

// Before a command (named by caption) drops the store: when it holds unsaved panels, asks whether
// to save them first (Yes saves them as "Save" does, No drops them, Cancel stops). True when the
// command may go on. The main window joins it to the shell's droppingWork observers.
bool askBeforeDroppingPanels(const std::string& caption);

// File > "Misc" > "Show CSV file".
void ShowCsvFileCommand();
