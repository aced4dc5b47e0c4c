#pragma once
// What mouse drags and keys do to the cameras, as plain functions of the values they change:
// the dominant direction of a drag, the orbit tilt and azimuth it turns to, when the arrow keys
// may tilt the orbit camera, and the status text of a drag over the model.

#include <string>

namespace mx::view
{

// What a key press may do before the key table is looked at.
enum class KeyGate
{
    Ignore,    // the key does nothing
    StopVideo, // Esc: a running video capture stops
    Act,       // the key table applies
};
// Nothing while a modal text input is open (the input gets its keys, Esc included); Esc stops a
// video capture; while video frames are rendered no other key moves a camera; Left and Right do
// nothing while the panel tools dialog is shown (it takes them for its own fields).
KeyGate keyGate(int virtualKey, bool textInputOpen, bool videoRunning, bool toolsDialogVisible);

// The dominant direction of a move by (dx, dy) [px]: 'R' or 'L' when |dx| > |dy|, else 'D' or
// 'U' (a tie counts as vertical; y grows downwards).
char dragDirection(int dx, int dy);

// The orbit angles a left drag turns to. Dragging up lowers the tilt by step down to 0, dragging
// down raises it up to 90 (the limits hold indoors too); left and right change the azimuth by
// step without limit. With lookAt the tilt stays (the roaming camera aims itself).
struct DragAngles
{
    double tilt_deg = 0;
    double azimuth_deg = 0;
    bool changed = false;
};
DragAngles dragAngles(double tilt_deg, double azimuth_deg, double step_deg, char direction, bool lookAt);

// Whether the Up key may tilt the orbit camera up by step from tilt (not past level, unless the
// model is an indoor one), and the Down key down (not past straight down unless indoor).
bool orbitUpKeyAllowed(double tilt_deg, double step_deg, bool indoor);
bool orbitDownKeyAllowed(double tilt_deg, double step_deg, bool indoor);

// The row the engine's pick takes for a row of the view panel: the status strip along the top
// of the view is not part of the 3D area.
int pickRowOf(int panelRow_px, int stripHeight_px);

// Status panel 0 during a left drag: " %d %.2lf %.2lf %.2lf D: %.2f Az: %.0f AzS: %.0f  " with
// the move count, the project point under the cursor, its distance and azimuth from the last
// clicked point and that azimuth turned by 90 degrees; without a point
// " %d  No XYZ location found at click.".
std::string dragReadoutText(int moveCount, bool found, const double projectPoint[3], const double clicked[3]);

} // namespace mx::view
