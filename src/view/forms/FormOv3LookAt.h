#pragma once
// The look-at button: the roaming camera looks from the band's first point (or the selected
// measure item's) to its second, and back to the orbit camera when the button is released.

class TFormOv3;

// Releases the look-at button when it is down and returns to the orbit camera.
void leaveLookAt(TFormOv3& form);

// Binds the look-at button; part of connectViewCommands.
void connectLookAt(TFormOv3& form);
