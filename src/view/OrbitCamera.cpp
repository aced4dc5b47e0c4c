/*
 * Zooms the orbit camera and keeps the program's copies of its state in line with the engine.
 * MyZoomIn measures the distance before and after an engine step, and from the difference derives
 * the next step's limit, the pan step and the zoom speed. The small functions at the top hold
 * these rules and the status texts; the copies are shared globals.
 */
#include "view/OrbitCamera.h"

#include "engine/ov3dx.h"
#include "platform/TextUtil.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"
#include "view/ViewState.h"

#include <cmath>

namespace mx::view
{

namespace
{

constexpr float kMinZoomStep_m = 0.2f;
constexpr int kSlowZoomSpeed = 3;
constexpr int kNormalZoomSpeed = 5;

} // namespace

float zoomStepSize(double before_m, double after_m)
{
    const float change = std::fabs(static_cast<float>(after_m - before_m));
    // The floor keeps the step from shrinking to nothing near the view point: 10 m to 9.95 m is
    // recorded as 0.2. With it, zoomInAllowed refuses once the distance is about 0.2 m.
    return change < kMinZoomStep_m ? kMinZoomStep_m : change;
}

bool zoomInAllowed(double distance_m, float step_m)
{
    // The last step serves as the forecast for the next one: with a step of 10 m, a distance of
    // 10.2 m passes and 10 m does not.
    return distance_m > 1.01 * step_m;
}

int zoomSpeedFor(float maxStep_m, double distance_m)
{
    // An unlearnt MaxStep is negative, so the comparison alone keeps the normal speed.
    return 5.0 * maxStep_m > distance_m ? kSlowZoomSpeed : kNormalZoomSpeed;
}

float displayedAzimuth(double azimuth_deg)
{
    float azimuth = static_cast<float>(azimuth_deg);
    // Adds one turn at most: -30 becomes 330, and values of 360 or more stay as they are.
    if (azimuth < 0)
        azimuth += 360.0f;
    return azimuth;
}

std::string cameraPositionText(const double viewPoint[3], double distance_m, float step_m)
{
    return mx::platform::format("%.0lf %.0lf %.0lf Camera Distance: %.0lf, step %.0f", viewPoint[0],
                                viewPoint[1], viewPoint[2], distance_m, static_cast<double>(step_m));
}

std::string cameraAnglesText(double tilt_deg, double roll_deg, double azimuth_deg)
{
    return mx::platform::format("Camera angles: %.0lf  %.0f %.0f", tilt_deg, roll_deg,
                                static_cast<double>(displayedAzimuth(azimuth_deg)));
}

// Prints cameraDistance and step as they stand, without asking the engine; MyZoomIn renews both
// before it calls.
void refreshCameraAngles()
{
    if (activeCameraID != 0)
        return;
    Ov3d_GetCameraAngles(&cameraXAngle, &cameraYAngle, &cameraZAngle);
    Ov3d_GetCameraViewPoint(&cameraXViewpoint, &cameraYViewpoint, &cameraZViewpoint);
    const double viewPoint[3] = {cameraXViewpoint, cameraYViewpoint, cameraZViewpoint};
    SSetTextOv3(0, cameraPositionText(viewPoint, cameraDistance, step));
    SSetTextOv3(2, cameraAnglesText(cameraXAngle, cameraYAngle, cameraZAngle));
}

void readCameraData()
{
    // Read into locals first, so a failed call cannot spoil the copies.
    double x = 0, y = 0, z = 0;
    if (Ov3d_GetCameraViewPoint(&x, &y, &z))
    {
        cameraXViewpoint = x;
        cameraYViewpoint = y;
        cameraZViewpoint = z;
    }
    double fov = 0;
    if (Ov3d_GetCameraFieldOfView(&fov))
        cameraFieldOfView = fov;
    refreshCameraAngles();
    Ov3d_GetCameraDistance(&cameraDistance);
}

} // namespace mx::view

void MyZoomIn(double direction)
{
    using namespace mx::view;
    Ov3d_GetCameraDistance(&cameraDistance);
    // Kept from before the zoom, as the step is the difference to the distance read afterwards.
    LastCameraDist = cameraDistance;
    bool zoomed = false;
    if (direction > 0)
    {
        if (zoomInAllowed(cameraDistance, step))
        {
            Ov3d_ZoomIn();
            Ov3d_GetCameraDistance(&cameraDistance);
            step = zoomStepSize(LastCameraDist, cameraDistance);
            // Learnt once, from the first zoom-in; later steps do not change it. With 8 m learnt,
            // the slow speed sets in below 40 m.
            if (MaxStep < 0)
                MaxStep = step;
            zoomed = true;
        }
    }
    else
    {
        // Moving away needs no limit and teaches no MaxStep. A direction of 0 also ends up here.
        Ov3d_ZoomOut();
        Ov3d_GetCameraDistance(&cameraDistance);
        step = zoomStepSize(LastCameraDist, cameraDistance);
        zoomed = true;
    }
    cameraStepPan = static_cast<int>(step);
    refreshCameraAngles();
    // Comes after the move because the speed depends on the new distance and applies to the next
    // step. It is set even when the zoom-in was refused.
    Ov3d_SetCameraZoomSpeed(zoomSpeedFor(MaxStep, cameraDistance));
    // The engine draws only when asked; inside a no-draw bracket this draws nothing.
    if (zoomed)
        Ov3d_RenderOpenGLScene();
}
