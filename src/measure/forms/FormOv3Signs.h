#pragma once
// The billboard and sign modes, the observer -> target pick, the mesh-location radio buttons, the
// depth flag, the sign picture and the active signs and layers commands of the main window.

class TFormOv3;

// Binds them and registers their click-router tools (part of connectMeasureCommands).
void connectSignCommands(TFormOv3& form);
