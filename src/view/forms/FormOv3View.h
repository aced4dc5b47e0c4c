#pragma once
// The 3D view commands of the main form: zoom buttons, the camera read-outs, the Viewport menu's
// "Save", "Restore" and "Restore shifted", and the full-view button.

class TFormOv3;

// Makes the Viewport menu and the view tool buttons and connects them (the program entry calls
// it once; a second call changes nothing).
void connectViewCommands(TFormOv3 &form);
