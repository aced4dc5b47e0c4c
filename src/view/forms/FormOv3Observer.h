#pragma once
// The roaming observer: its elevation above point 1, swapping observer and target, the observer
// placed by coordinates ("Set observer") and the view from the top.

class TFormOv3;

// Changes the observer elevation by step_m (never below 0), tells the engine's observer, moves a
// shown look-at view with it and tells the observerElevationChanged observers (measuring looks
// again for an obstruction on its band).
void SetObserverElevation(float step_m);
// Places the observer at (X, Y) (project metres, or latitude and longitude in either order when
// the model has a coordinate system) eyeHeight_m above the surface, looking along azimuth_deg at
// a target 100 m away, and starts the look-at view. A place without surface is refused with
// "Out of model".
void KorvelSetObserver(double X, double Y, float eyeHeight_m, float azimuth_deg);

// Binds the observer commands to their controls.
void connectObserverCommands(TFormOv3& form);
