#pragma once
// The roaming observer placed by hand: the elevation steps of the observer, the answer of
// "Set observer" (X, Y, eye height, direction) and the eye and target it gives.

#include <optional>
#include <string>

namespace mx::view
{

// The observer elevation after a step [m]; never below 0.
float observerElevationAfter(float current_m, float step_m);
// The typed observer elevation [m]; text that is no number counts as 0.
float parseObserverElevation(const std::string& answer);

// What "Set observer" was told: X and Y (project metres, or degrees in either order), the eye
// height above the surface [m] and the view direction [deg clockwise from north]. Commas count as
// blanks; eye height 2 and direction 0 stand when the answer stops earlier. nullopt without
// both X and Y.
struct ObserverAnswer
{
    double x = 0, y = 0;
    float eyeHeight_m = 2.0f;
    float azimuth_deg = 0.0f;
};
std::optional<ObserverAnswer> parseObserverAnswer(const std::string& answer);

// The eye eyeHeight_m above the surface at (x, y) and the target 100 m away along the azimuth at
// the eye's height (project coordinates).
struct ObserverView
{
    double eye[3] = {};
    double target[3] = {};
};
ObserverView observerView(double x, double y, double surfaceZ, float eyeHeight_m, float azimuth_deg);

} // namespace mx::view
