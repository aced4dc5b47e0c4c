#pragma once
// The roaming camera's status texts and the azimuth display: observer, target and inclination in
// the status bar, the azimuth on the engine's status strip with the north arrow turned to it.

#include <string>

namespace mx::view
{

// " Observer at [%.1lf %.1lf %.1lf] Alt %.1f  FOV %.0f": the eye in project coordinates, its
// height above the surface (nullopt-free: pass the height only when there is a surface, the
// text then leaves Alt out as "Alt -"), the field of view.
std::string observerText(const double projectEye[3], const double* altitude_m, double fov_deg);
// "Target: %.1lf %.1lf %.1lf".
std::string targetText(const double projectTarget[3]);
// "Inclination %.1f°": positive when the target is above the eye.
std::string inclinationText(const double eye[3], const double target[3]);

} // namespace mx::view

// Observer, target and inclination of the roaming camera in status panels 0 to 2.
void SetStatusbar4Roaming();
// The azimuth on the engine's status strip with the north arrow: for the orbit camera only when
// its whole degrees changed, for the roaming camera every time.
void DisplayAzimuth();
// DisplayAzimuth after the camera was set anew (a restored view, the full view, a panorama, a
// picture about to be made): the text and the arrow follow it even when its whole degrees are
// those shown last.
void RefreshAzimuthDisplay();
// Turns the north-arrow decal to the azimuth [deg] when its picture exists.
void ShowNorthArrow(float az);
// Colours the observer-elevation label: marked while the roaming camera is active.
void SetRoamingColor();
// Puts the look-at button down for a roaming view made without it (the fly-through), and shows it
// unless the solar-planning configuration hides it.
void pressLookAtForRoaming();
// Shows the text as the main window's caption.
void showMainCaption(const std::string& caption);
