/*
 * Decides what keys and drags over the view mean and words the drag read-out. All functions work
 * from their arguments alone and change no view state, so the caller applies the results.
 */
#include "view/ViewInput.h"

#include "core/Geometry.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace mx::view
{

KeyGate keyGate(int virtualKey, bool textInputOpen, bool videoRunning, bool toolsDialogVisible)
{
    constexpr int kEsc = 27, kLeft = 37, kRight = 39;
    // The order of the tests is the rule: an open text input keeps even Esc, while Esc still gets
    // through during a video, when other keys are ignored.
    if (textInputOpen)
        return KeyGate::Ignore;
    if (virtualKey == kEsc)
        return KeyGate::StopVideo;
    if (videoRunning)
        return KeyGate::Ignore;
    if (toolsDialogVisible && (virtualKey == kLeft || virtualKey == kRight))
        return KeyGate::Ignore;
    return KeyGate::Act;
}

char dragDirection(int dx, int dy)
{
    // A tie counts as vertical, and screen rows grow downwards: (5, -5) gives 'U'. No movement at
    // all gives 'U' too.
    if (std::abs(dx) > std::abs(dy))
        return dx > 0 ? 'R' : 'L';
    return dy > 0 ? 'D' : 'U';
}

// Tilt is held within 0..90, so 3 less a step of 5 gives 0, but azimuth is not wrapped: 358 plus 5
// gives 363. With lookAt, up and down change nothing. Otherwise changed is set even when the tilt
// already stood at its limit.
DragAngles dragAngles(double tilt_deg, double azimuth_deg, double step_deg, char direction, bool lookAt)
{
    DragAngles turned{tilt_deg, azimuth_deg, false};
    switch (direction)
    {
    case 'U':
        if (!lookAt)
        {
            turned.tilt_deg = tilt_deg - step_deg > 0 ? tilt_deg - step_deg : 0.0;
            turned.changed = true;
        }
        break;
    case 'D':
        if (!lookAt)
        {
            turned.tilt_deg = tilt_deg + step_deg < 90 ? tilt_deg + step_deg : 90.0;
            turned.changed = true;
        }
        break;
    case 'L':
        turned.azimuth_deg = azimuth_deg - step_deg;
        turned.changed = true;
        break;
    case 'R':
        turned.azimuth_deg = azimuth_deg + step_deg;
        turned.changed = true;
        break;
    default:
        break;
    }
    return turned;
}

bool orbitUpKeyAllowed(double tilt_deg, double step_deg, bool indoor)
{
    // The 0.001 absorbs rounding, so a tilt of 5 with a step of 5 may still go to 0, while a tilt
    // of 4 may not. Indoors there is no limit.
    return tilt_deg + 0.001 > step_deg || indoor;
}

bool orbitDownKeyAllowed(double tilt_deg, double step_deg, bool indoor)
{
    // The sum is cut to whole degrees: 85 plus 5 gives 90 and is allowed, 86 plus 5 gives 91 and
    // is not.
    return static_cast<int>(tilt_deg + step_deg + 0.1) <= 90 || indoor;
}

int pickRowOf(int panelRow_px, int stripHeight_px)
{
    // Negative for a row inside the strip: row 20 under a strip of 30 gives -10.
    return panelRow_px - stripHeight_px;
}

std::string dragReadoutText(int moveCount, bool found, const double projectPoint[3], const double clicked[3])
{
    char text[256];
    if (!found)
    {
        std::snprintf(text, sizeof text, " %d  No XYZ location found at click.", moveCount);
        return text;
    }
    const auto d = static_cast<float>(
        distance(clicked[0], clicked[1], clicked[2], projectPoint[0], projectPoint[1], projectPoint[2]));
    const auto az = static_cast<float>(azimD(clicked[0], clicked[1], projectPoint[0], projectPoint[1]));
    // The direction a quarter turn clockwise, brought back below a full circle: 300 gives 390 and
    // then 30. Exactly 360 stays 360.
    float azS = az + 90.0f;
    if (azS > 360.0f)
        azS -= 360.0f;
    std::snprintf(text, sizeof text, " %d %.2lf %.2lf %.2lf D: %.2f Az: %.0f AzS: %.0f  ", moveCount,
                  projectPoint[0], projectPoint[1], projectPoint[2], static_cast<double>(d),
                  static_cast<double>(az), static_cast<double>(azS));
    return text;
}

} // namespace mx::view
