#pragma once
// The model-file commands of the main form.

class TFormOv3;

// Binds the model-file commands (open, add, export, the PRJ commands, the model list) to their
// controls; connectAllCommands calls it once per main form.
void connectModelsCommands(TFormOv3& form);

// The marking of vertices for deletion: its two menu items and the router's Shift+right click,
// which pops the marking menu up (part of the above).
void connectVertexMarking(TFormOv3& form);
