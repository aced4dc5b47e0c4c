/*
 * Turns whichever camera is active, the orbit camera or a named roaming one, into a ViewPose. The
 * orbit camera stores angles, a distance and a view point; pose() derives the eye and up vector
 * from them on each call, so rotating, zooming and panning only change those numbers. Roaming
 * cameras store eye and centre directly, and moveRightLeft() and turn() edit them in place. The
 * active camera is remembered by name and looked up on use, and those two methods do nothing while
 * the orbit camera is active.
 */
#include "engine/camera/Cameras.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mx::engine
{
namespace
{

double toRad(double deg)
{
    return deg * std::numbers::pi / 180.0;
}

void cross(const double a[3], const double b[3], double out[3])
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void normalize(double v[3])
{
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector stays zero instead of becoming NaN; moveRightLeft() relies on this when the
    // camera looks straight down.
    if (n > 0)
        for (int i = 0; i < 3; ++i)
            v[i] /= n;
}

// Turns v about the unit axis by angle (Rodrigues).
void rotateAbout(double v[3], const double axis[3], double angle_deg)
{
    const double a = toRad(angle_deg), c = std::cos(a), s = std::sin(a);
    double k[3];
    cross(axis, v, k);
    const double d = axis[0] * v[0] + axis[1] * v[1] + axis[2] * v[2];
    for (int i = 0; i < 3; ++i)
        v[i] = v[i] * c + k[i] * s + axis[i] * d * (1 - c);
}

} // namespace

ViewPose OrbitCamera::pose() const
{
    const double t = toRad(tilt_deg), a = toRad(azimuth_deg);
    // Unit view direction: azimuth 0 and tilt 0 give (0, 1, 0), north; azimuth 90 gives (1, 0, 0),
    // east; tilt 90 gives (0, 0, -1), straight down.
    double forward[3] = {std::sin(a) * std::cos(t), std::cos(a) * std::cos(t), -std::sin(t)};
    ViewPose p;
    for (int i = 0; i < 3; ++i)
    {
        p.centre[i] = viewPoint[i];
        p.eye[i] = viewPoint[i] - distance_m * forward[i];
    }
    // This up vector is perpendicular to forward at every tilt, so looking straight down is no
    // special case: at tilt 90 and azimuth 0 it is (0, 1, 0), with north at the top of the view.
    p.up[0] = std::sin(a) * std::sin(t);
    p.up[1] = std::cos(a) * std::sin(t);
    p.up[2] = std::cos(t);
    if (roll_deg != 0.0)
        rotateAbout(p.up, forward, roll_deg);
    p.fov_deg = fov_deg;
    return p;
}

void OrbitCamera::rotate(bool relative, double x_deg, double y_deg, double z_deg)
{
    if (relative)
    {
        // Roll and azimuth may grow past a full turn: 350 plus 20 gives 370, which pose() treats
        // as 10 because it uses only sines and cosines.
        tilt_deg += x_deg;
        roll_deg += y_deg;
        azimuth_deg += z_deg;
    }
    else
    {
        tilt_deg = x_deg;
        roll_deg = y_deg;
        azimuth_deg = z_deg;
    }
    // Past straight down or up the orbit would flip over.
    tilt_deg = std::clamp(tilt_deg, -90.0, 90.0);
}

double OrbitCamera::zoomFactor() const
{
    return zoomSpeed <= 3 ? 0.06 : 0.1;
}

void OrbitCamera::zoomIn()
{
    distance_m = std::max(0.05, distance_m * (1.0 - zoomFactor()));
}

void OrbitCamera::zoomOut()
{
    // Dividing by the factor zoomIn() multiplies by makes the two steps cancel, as long as the
    // lower limit was not hit: at zoom speed 5, 100 m becomes 90 m and then 100 m again.
    distance_m = distance_m / (1.0 - zoomFactor());
}

void OrbitCamera::pan(double right_steps, double up_steps)
{
    const ViewPose p = pose();
    double forward[3] = {p.centre[0] - p.eye[0], p.centre[1] - p.eye[1], p.centre[2] - p.eye[2]};
    normalize(forward);
    double right[3];
    // Forward cross up points right on the screen: north (0, 1, 0) with up (0, 0, 1) gives east
    // (1, 0, 0).
    cross(forward, p.up, right);
    normalize(right);
    const double step_m = distance_m / 100.0;
    for (int i = 0; i < 3; ++i)
        viewPoint[i] += step_m * (right_steps * right[i] + up_steps * p.up[i]);
}

void OrbitCamera::dragPan(double dx_px, double dy_px, int viewHeight_px)
{
    if (viewHeight_px <= 0 || !(distance_m > 0))
        return;
    // The height the view spans at the view point's distance, spread over the view's pixels;
    // pan() moves by hundredths of the distance.
    const double stepsPerPixel = 2.0 * std::tan(toRad(fov_deg) / 2) / viewHeight_px * 100.0;
    // The view point moves against the drag so that the scene moves with it; dy keeps its sign
    // because pixels count downwards. With a 30 degree field of view, 600 pixels and 100 m
    // distance, one pixel is about 0.089 steps, or 0.089 m.
    pan(-dx_px * stepsPerPixel, dy_px * stepsPerPixel);
}

void OrbitCamera::setFieldOfView(bool relative, double value_deg)
{
    fov_deg = std::clamp(relative ? fov_deg + value_deg : value_deg, 1.0, 170.0);
}

void OrbitCamera::zoomReset(const double minMax[6])
{
    double halfDiagonal = 0;
    for (int i = 0; i < 3; ++i)
    {
        viewPoint[i] = 0.5 * (minMax[2 * i] + minMax[2 * i + 1]);
        const double half = 0.5 * (minMax[2 * i + 1] - minMax[2 * i]);
        halfDiagonal += half * half;
    }
    // The lower limit keeps the distance above zero for an extent that is a single point: at 30
    // degrees it gives 1.1 * 0.5 / sin(15), about 2.1 m.
    halfDiagonal = std::max(std::sqrt(halfDiagonal), 0.5);
    // The bounding sphere fits the vertical field of view with a small margin.
    distance_m = 1.1 * halfDiagonal / std::sin(toRad(std::min(fov_deg, 170.0) / 2));
}

void OrbitCamera::viewTop()
{
    tilt_deg = 90.0;
    roll_deg = 0.0;
    azimuth_deg = 0.0;
}

void OrbitCamera::viewBottom()
{
    tilt_deg = -90.0;
    roll_deg = 0.0;
    azimuth_deg = 0.0;
}

ViewPose roamingPose(const RoamingCamera& camera)
{
    ViewPose p;
    std::copy_n(camera.eye, 3, p.eye);
    std::copy_n(camera.centre, 3, p.centre);
    p.fov_deg = camera.fov_deg;
    if (camera.upRotation_deg != 0.0)
    {
        double forward[3] = {p.centre[0] - p.eye[0], p.centre[1] - p.eye[1], p.centre[2] - p.eye[2]};
        normalize(forward);
        rotateAbout(p.up, forward, camera.upRotation_deg);
    }
    return p;
}

std::string Cameras::name(int index) const
{
    if (index == 0)
        return kOrbitCameraName;
    // Roaming indices are shifted by one, so the size itself is still valid: with two roaming
    // cameras, index 2 reads m_roaming[1].
    if (index < 0 || index > static_cast<int>(m_roaming.size()))
        return {};
    return m_roaming[index - 1].name;
}

void Cameras::add(const std::string& name)
{
    if (name.empty() || name == kOrbitCameraName || find(name))
        return;
    RoamingCamera camera;
    camera.name = name;
    // Growing the vector may move its elements, so pointers obtained earlier from find() or
    // active() must not be used after this.
    m_roaming.push_back(camera);
}

RoamingCamera* Cameras::find(const std::string& name)
{
    for (auto& camera : m_roaming)
        if (camera.name == name)
            return &camera;
    return nullptr;
}

bool Cameras::switchTo(const std::string& name)
{
    if (name != kOrbitCameraName && !find(name))
        return false;
    m_active = name;
    return true;
}

RoamingCamera* Cameras::active()
{
    return orbitActive() ? nullptr : find(m_active);
}

ViewPose Cameras::activePose() const
{
    for (const auto& camera : m_roaming)
        if (camera.name == m_active)
            return roamingPose(camera);
    return orbit.pose();
}

void Cameras::moveRightLeft(double distance_m)
{
    RoamingCamera* camera = active();
    if (!camera)
        return;
    // The horizontal perpendicular of the view direction: looking north, (0, 1), gives (1, 0),
    // east. The height does not change.
    double right[3] = {camera->centre[1] - camera->eye[1], -(camera->centre[0] - camera->eye[0]), 0};
    normalize(right);
    for (int i = 0; i < 3; ++i)
    {
        camera->eye[i] += distance_m * right[i];
        camera->centre[i] += distance_m * right[i];
    }
}

void Cameras::turn(double angle_deg)
{
    RoamingCamera* camera = active();
    if (!camera)
        return;
    const double dx = camera->centre[0] - camera->eye[0], dy = camera->centre[1] - camera->eye[1];
    // Clockwise seen from above: the azimuth of the view direction grows.
    const double a = -toRad(angle_deg), c = std::cos(a), s = std::sin(a);
    // Only x and y turn, so the slope of the view is kept. Looking north and turning by 90 gives c
    // = 0 and s = -1, which moves (0, 1) to (1, 0), east.
    camera->centre[0] = camera->eye[0] + dx * c - dy * s;
    camera->centre[1] = camera->eye[1] + dx * s + dy * c;
}

void Cameras::reset()
{
    orbit = OrbitCamera{};
    m_roaming.clear();
    // The name has to go back together with the list; a stale one would keep orbitActive() false
    // while activePose() already falls back to the orbit camera.
    m_active = kOrbitCameraName;
}

} // namespace mx::engine
