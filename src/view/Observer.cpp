/*
 * Computes the hand-placed observer from plain values, with no shared state. A typed answer
 * becomes an ObserverAnswer, and the caller adds the surface height to get eye and target from
 * observerView.
 */
#include "view/Observer.h"

#include "core/Geometry.h"
#include "core/Numbers.h"

#include <algorithm>
#include <cmath>

namespace mx::view
{

float observerElevationAfter(float current_m, float step_m)
{
    // From 1 m, a step of -2 m gives 0, not -1.
    return std::max(0.0f, current_m + step_m);
}

float parseObserverElevation(const std::string& answer)
{
    double value = 0;
    return mx::core::leadingNumbers(answer, &value, 1) == 1 ? static_cast<float>(value) : 0.0f;
}

std::optional<ObserverAnswer> parseObserverAnswer(const std::string& answer)
{
    double v[4] = {};
    const int n = mx::core::leadingNumbers(answer, v, 4);
    if (n < 2)
        return std::nullopt;
    ObserverAnswer a;
    a.x = v[0];
    a.y = v[1];
    // Values count by position: "100 200 5" sets an eye height of 5 and leaves the direction at 0,
    // so a direction needs the eye height before it.
    if (n > 2)
        a.eyeHeight_m = static_cast<float>(v[2]);
    if (n > 3)
        a.azimuth_deg = static_cast<float>(v[3]);
    return a;
}

ObserverView observerView(double x, double y, double surfaceZ, float eyeHeight_m, float azimuth_deg)
{
    ObserverView view;
    view.eye[0] = x;
    view.eye[1] = y;
    view.eye[2] = surfaceZ + static_cast<double>(eyeHeight_m);
    DAzim(x, y, 100.0f, azimuth_deg, view.target[0], view.target[1]);
    // Equal heights keep the view level.
    view.target[2] = view.eye[2];
    return view;
}

} // namespace mx::view
