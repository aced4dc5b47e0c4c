#pragma once
// The mouse and keys of the 3D view: the wheel and the two-button drag zoom, the left drag turns
// the orbit camera, the keys pan, turn, tilt and zoom the orbit camera or move the roaming
// observer.

class QEvent;
class QObject;
class TFormOv3;

// A left press over the view: the drag starts from the orbit camera's current angles and any
// running rotation stops.
void navigationLeftPress(TFormOv3& form);
// Wheel turns, mouse moves and the left release; true when the event is used up.
bool navigationEvent(TFormOv3& form, QObject* watched, QEvent* event);
// A key by its Windows virtual-key code (Esc 27, Page Up 33 .. Down 40, numeric + 107, - 109).
void navigationKey(TFormOv3& form, int virtualKey, bool shift);

// Joins the view's mouse and key handling to the main window's event hook.
void connectNavigation(TFormOv3& form);
