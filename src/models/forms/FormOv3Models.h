#pragma once
// The model-file commands of the main form.

class TFormOv3;

// Binds the model-file commands (open, add, export, the PRJ commands, the model list) to their
// controls; connectAllCommands calls it once per main form.
void connectModelsCommands(TFormOv3& form);
