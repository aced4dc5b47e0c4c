// The Ov3d_ functions of the orbit camera and the roaming cameras.

#include "engine/ov3dx.h"

#include "engine/Engine.h"
#include "engine/EntryGuard.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>

using mx::engine::fail;
using mx::engine::instance;
using mx::engine::uiEntry;

namespace
{

// Returns a reference into the engine's camera set, so a write through it changes the live camera.
// The camera is looked up again on each call, and nothing here holds a pointer to it between
// calls.
mx::engine::OrbitCamera& orbit()
{
    return instance().cameras().orbit;
}

// True when none of the three components is NaN or infinite. It reads v without a null test, so a
// caller that takes pointers from outside must test them first.
bool finite3(const double v[3])
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

} // namespace

extern "C" int Ov3d_GetCameraAngles(double* tilt, double* roll, double* azimuth)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       // Each output is optional: a null pointer skips that angle, and the call
                       // still returns 1. The values are in degrees.
                       if (tilt)
                           *tilt = orbit().tilt_deg;
                       if (roll)
                           *roll = orbit().roll_deg;
                       if (azimuth)
                           *azimuth = orbit().azimuth_deg;
                       return 1;
                   });
}

extern "C" int Ov3d_RotateCamera(int relative, double x, double y, double z)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       // The test comes before the camera is touched because a NaN spreads through
                       // later sums: an angle that once became NaN would stay NaN under further
                       // relative turns.
                       if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
                           return fail("camera: angle not a number");
                       // Any nonzero flag counts as relative, so 1 and -1 act alike.
                       orbit().rotate(relative != 0, x, y, z);
                       return 1;
                   });
}

// The first parameter is unnamed and ignored, so 0 and 1 give the same pan. The steps are integers
// and need no test for NaN.
extern "C" int Ov3d_PanCamera(int /*relative*/, int dx, int dz)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       orbit().pan(dx, dz);
                       return 1;
                   });
}

extern "C" int Ov3d_GetCameraViewPoint(double* x, double* y, double* z)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       if (x)
                           *x = orbit().viewPoint[0];
                       if (y)
                           *y = orbit().viewPoint[1];
                       if (z)
                           *z = orbit().viewPoint[2];
                       return 1;
                   });
}

extern "C" int Ov3d_SetCameraViewPoint(double x, double y, double z)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       // The three values are gathered in an array so that they can be tested
                       // together before the copy. One bad component therefore leaves the whole
                       // view point as it was.
                       const double p[3] = {x, y, z};
                       if (!finite3(p))
                           return fail("camera: view point not a number");
                       std::copy_n(p, 3, orbit().viewPoint);
                       return 1;
                   });
}

extern "C" int Ov3d_GetCameraDistance(double* distance)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       // There is only one output here, so a null pointer leaves nothing to do and
                       // gives 0, unlike the getters with three optional outputs.
                       if (!distance)
                           return 0;
                       *distance = orbit().distance_m;
                       return 1;
                   });
}

extern "C" int Ov3d_SetCameraDistance(double distance)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       // Both tests are needed: NaN <= 0 is false, so a NaN would get past the
                       // second one alone. Zero is refused as well as negative values.
                       if (!std::isfinite(distance) || distance <= 0)
                           return fail("camera: distance must be positive");
                       orbit().distance_m = distance;
                       return 1;
                   });
}

extern "C" int Ov3d_GetCameraFieldOfView(double* fov)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       if (!fov)
                           return 0;
                       *fov = orbit().fov_deg;
                       return 1;
                   });
}

extern "C" int Ov3d_SetCameraFieldOfView(int relative, double value)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       // Only NaN and infinity are stopped here. A negative value may be a valid
                       // relative step, so it is passed on with the flag.
                       if (!std::isfinite(value))
                           return fail("camera: field of view not a number");
                       orbit().setFieldOfView(relative != 0, value);
                       return 1;
                   });
}

extern "C" int Ov3d_ZoomIn(void)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       orbit().zoomIn();
                       return 1;
                   });
}

extern "C" int Ov3d_ZoomOut(void)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       orbit().zoomOut();
                       return 1;
                   });
}

extern "C" int Ov3d_SetCameraZoomSpeed(int speed)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       orbit().zoomSpeed = speed;
                       return 1;
                   });
}

extern "C" int Ov3d_Camera_Rotate_Set_Speed(double speed)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       if (!std::isfinite(speed))
                           return fail("camera: rotation speed not a number");
                       // The automatic rotation is set on the engine, not on the orbit camera, so
                       // this call does not go through orbit().
                       instance().setAutoRotation(speed);
                       return 1;
                   });
}

extern "C" int Ov3d_ZoomReset(void)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       // Three min, max pairs, preset to a cube of side 2 around the origin.
                       // Should extent() leave the array untouched, zoomReset() still gets a box
                       // with a real size.
                       double minMax[6] = {-1, 1, -1, 1, -1, 1};
                       instance().scene().extent(minMax);
                       orbit().zoomReset(minMax);
                       return 1;
                   });
}

extern "C" int Ov3d_ViewTop(void)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       orbit().viewTop();
                       return 1;
                   });
}

extern "C" int Ov3d_ViewBottom(void)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       orbit().viewBottom();
                       return 1;
                   });
}

extern "C" int Ov3d_Add_Roaming_Camera(const char* name)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       // The pointer is tested before it is read, and an empty name is refused
                       // like a null one.
                       if (!name || !*name)
                           return fail("camera: no name");
                       instance().cameras().add(name);
                       return 1;
                   });
}

extern "C" int Ov3d_Roaming_Camera_Count(void)
{
    return uiEntry(__func__, 0, [&]() -> int { return instance().cameras().count(); });
}

extern "C" int Ov3d_Roaming_Camera_Get_Name(int index, char* name)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       // The name is held in a local string, so its bytes stay valid through the
                       // copy below. An empty result is treated as no name to give, and the
                       // caller's buffer is then left untouched.
                       const std::string text = instance().cameras().name(index);
                       if (!name || text.empty())
                           return 0;
                       // At most 79 bytes are copied, so with the terminator a buffer of 80 bytes
                       // is always enough. A name of 100 bytes is cut to 79 with the zero at
                       // name[79]; one of 5 bytes gets its zero at name[5].
                       const std::size_t n = std::min<std::size_t>(text.size(), 79);
                       std::memcpy(name, text.data(), n);
                       name[n] = '\0';
                       return 1;
                   });
}

// Places a camera by eye and centre. Here up points to a single roll angle in degrees, not to a
// vector. A null up or fov leaves the camera's present value in place.
extern "C" int Ov3d_Set_Roaming_Data(const char* name, double eye[3], double centre[3], double* up,
                                     double* fov)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       // The order matters: the null tests stop the chain before finite3 reads the
                       // arrays. Both points are checked before anything is written, so a refused
                       // call changes no camera.
                       if (!name || !eye || !centre || !finite3(eye) || !finite3(centre))
                           return fail("roaming camera: bad data");
                       auto& cameras = instance().cameras();
                       if (std::string(name) == mx::engine::Cameras::kOrbitCameraName)
                       {
                           // The orbit camera takes the pose as target, distance and angles.
                           auto& o = cameras.orbit;
                           // The vector runs from the eye to the centre, with x and y as the
                           // ground plane and z as height. With the eye at (3, 4, 12) and the
                           // centre at the origin it is (-3, -4, -12), and horizontal is 5.
                           const double d[3] = {centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]};
                           const double horizontal = std::hypot(d[0], d[1]);
                           std::copy_n(centre, 3, o.viewPoint);
                           // The floor of 0.05 keeps the distance above zero when eye and centre
                           // coincide. The example above gives the root of 25 + 144, which is 13.
                           o.distance_m = std::max(0.05, std::sqrt(horizontal * horizontal + d[2] * d[2]));
                           // The minus sign makes the tilt positive when the eye is above the
                           // centre: atan2(12, 5) is about 67.4 degrees. As horizontal is never
                           // negative, the result stays within -90 to 90, and a vertical look
                           // gives 90 or -90 without a division by zero.
                           o.tilt_deg = std::atan2(-d[2], horizontal) * 180.0 / std::numbers::pi;
                           // A vertical look has no direction on the ground, so the former azimuth
                           // is kept. Otherwise x goes first into atan2, which measures from the
                           // +y axis towards +x: (0, 1) gives 0 and (1, 0) gives 90 degrees.
                           if (horizontal > 1e-9)
                               o.azimuth_deg = std::atan2(d[0], d[1]) * 180.0 / std::numbers::pi;
                           if (up)
                               o.roll_deg = *up;
                           // False means the value is absolute, as with a relative flag of 0 in
                           // Ov3d_SetCameraFieldOfView.
                           if (fov)
                               o.setFieldOfView(false, *fov);
                           return 1;
                       }
                       // A roaming camera must already exist under this name; an unknown one is
                       // reported and not created.
                       mx::engine::RoamingCamera* camera = cameras.find(name);
                       if (!camera)
                           return fail(std::string("roaming camera: no camera ") + name);
                       // A roaming camera keeps both points as they are, so no distance or angles
                       // are worked out.
                       std::copy_n(eye, 3, camera->eye);
                       std::copy_n(centre, 3, camera->centre);
                       if (up)
                           camera->upRotation_deg = *up;
                       // The angle is held between 1 and 170 degrees: 0 becomes 1 and 200 becomes
                       // 170.
                       if (fov)
                           camera->fov_deg = std::clamp(*fov, 1.0, 170.0);
                       return 1;
                   });
}

extern "C" int Ov3d_Get_Roaming_Data(const char* name, double eye[3], double centre[3], double* up,
                                     double* fov, int /*displayed*/)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       if (!name)
                           return 0;
                       auto& cameras = instance().cameras();
                       // Both kinds of camera are first brought to one pose, and the outputs are
                       // filled from it afterwards. An unknown name returns before that, so the
                       // caller's variables keep their values.
                       mx::engine::ViewPose pose;
                       double upRotation = 0;
                       if (std::string(name) == mx::engine::Cameras::kOrbitCameraName)
                       {
                           // The orbit camera is stored as target, distance and angles, so its eye
                           // has to come from pose(). The roll is read from the camera directly.
                           pose = cameras.orbit.pose();
                           upRotation = cameras.orbit.roll_deg;
                       }
                       else if (const mx::engine::RoamingCamera* camera = cameras.find(name))
                       {
                           pose = mx::engine::roamingPose(*camera);
                           upRotation = camera->upRotation_deg;
                       }
                       else
                           return 0;
                       if (eye)
                           std::copy_n(pose.eye, 3, eye);
                       if (centre)
                           std::copy_n(pose.centre, 3, centre);
                       if (up)
                           *up = upRotation;
                       if (fov)
                           *fov = pose.fov_deg;
                       return 1;
                   });
}

extern "C" int Ov3d_Move_Roaming_RightLeft(double distance)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       // Moves apply only while a roaming camera is active. With the orbit camera
                       // active the call returns 0 without going through fail().
                       if (!std::isfinite(distance) || instance().cameras().orbitActive())
                           return 0;
                       instance().cameras().moveRightLeft(distance);
                       return 1;
                   });
}

extern "C" int Ov3d_Move_Roaming_Turn(double angle)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       if (!std::isfinite(angle) || instance().cameras().orbitActive())
                           return 0;
                       instance().cameras().turn(angle);
                       return 1;
                   });
}

extern "C" int Ov3d_Switch_OGL_Camera(const char* name)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       // A null name stops the test before switchTo() is called. The message tests
                       // it once more because a std::string must not be built from a null pointer.
                       if (!name || !instance().cameras().switchTo(name))
                           return fail(std::string("camera: no camera ") + (name ? name : ""));
                       return 1;
                   });
}
