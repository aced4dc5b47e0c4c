#pragma once
// The 3D view commands of the main form: zoom buttons, the camera read-outs, the Viewport menu's
// "Save", "Restore" and "Restore shifted", and the full-view button.

class TFormOv3;

// Binds the view's handlers to the Viewport menu and the view tool buttons; connectAllCommands
// calls it once per main form.
void connectViewCommands(TFormOv3& form);

// Keeps the engine's view at the view panel's size from now on.
void watchViewPanelSize(TFormOv3& form);
