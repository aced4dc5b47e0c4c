#include "view/Observer.h"

#include "core/Geometry.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace mx::view
{

namespace
{

// Leading numbers of a text separated by blanks or commas, as "%lf%lf%f%f" reads them once the
// commas are blanks; stops at the first text that is no number.
int leadingNumbers(const std::string& text, double out[], int most)
{
    const char *p = text.data(), *end = text.data() + text.size();
    int n = 0;
    while (n < most)
    {
        while (p < end && (*p == ' ' || *p == '\t' || *p == ','))
            ++p;
        if (p < end && *p == '+')
            ++p;
        const auto r = std::from_chars(p, end, out[n]);
        if (r.ec != std::errc() || !std::isfinite(out[n]))
            break;
        p = r.ptr;
        ++n;
    }
    return n;
}

} // namespace

float observerElevationAfter(float current_m, float step_m)
{
    return std::max(0.0f, current_m + step_m);
}

float parseObserverElevation(const std::string& answer)
{
    double value = 0;
    return leadingNumbers(answer, &value, 1) == 1 ? static_cast<float>(value) : 0.0f;
}

std::optional<ObserverAnswer> parseObserverAnswer(const std::string& answer)
{
    double v[4] = {};
    const int n = leadingNumbers(answer, v, 4);
    if (n < 2)
        return std::nullopt;
    ObserverAnswer a;
    a.x = v[0];
    a.y = v[1];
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
    view.target[2] = view.eye[2];
    return view;
}

} // namespace mx::view
