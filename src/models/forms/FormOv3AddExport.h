#pragma once
// The add and export commands of the main form.

class TFormOv3;

// Makes the menu items File > "Add model(s)", File > "Export the model" and Layers > "List models
// imported" and connects them, with File > "Save  localized model" (the program entry calls it
// once).
void connectAddExportCommands(TFormOv3 &form);
