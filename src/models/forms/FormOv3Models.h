#pragma once
// The model-file commands of the main form.

class TFormOv3;

// Connects the model-file commands of the main form's menus (the program entry calls it once).
void connectModelsCommands(TFormOv3 &form);
