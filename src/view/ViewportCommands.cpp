// SaveViewport and RestoreViewport: the viewport files applied to and read from the engine's
// orbit camera.

#include "view/Viewports.h"

#include "engine/ov3dx.h"
#include "shell/Geodesy.h"
#include "shell/KorvelMessages.h"
#include "shell/ShellState.h"
#include "view/OrbitCamera.h"
#include "view/Roaming.h"
#include "view/ViewState.h"

bool SaveViewport(const std::string& name)
{
    Ov3d_GetCameraDistance(&cameraDistance);
    Ov3d_GetCameraFieldOfView(&cameraFieldOfView);
    Ov3d_GetCameraViewPoint(&cameraXViewpoint, &cameraYViewpoint, &cameraZViewpoint);
    Ov3d_GetCameraAngles(&cameraXAngle, &cameraYAngle, &cameraZAngle);

    std::string file = name;
    if (activeCameraID != 0)
    {
        if (!file.empty())
            file = mx::view::roamingViewportName(file);
        Ov3d_Get_Roaming_Data(activeCameraName, xyzEyeArrayPtr, xyzCenterArrayPtr, &roaming_Up_Rotation,
                              &roaming_FieldOfView, 1);
        // Roll and field of view stay those of the orbit camera.
        const mx::view::OrbitTerms terms = mx::view::orbitFromRoaming(xyzEyeArrayPtr, xyzCenterArrayPtr);
        cameraDistance = terms.distance_m;
        cameraZAngle = terms.azimuth_deg;
        cameraXAngle = terms.tilt_deg;
        cameraXViewpoint = xyzCenterArrayPtr[0];
        cameraYViewpoint = xyzCenterArrayPtr[1];
        cameraZViewpoint = xyzCenterArrayPtr[2];
    }
    if (file.empty())
        return true;

    mx::view::Viewport viewport;
    viewport.distance_m = cameraDistance;
    viewport.fieldOfView_deg = cameraFieldOfView;
    const double local[3] = {cameraXViewpoint, cameraYViewpoint, cameraZViewpoint};
    for (int axis = 0; axis < 3; ++axis)
        viewport.viewPoint[axis] = local[axis] + OC(axis);
    viewport.angles_deg[0] = cameraXAngle;
    viewport.angles_deg[1] = cameraYAngle;
    viewport.angles_deg[2] = cameraZAngle;
    std::string error;
    if (!mx::view::writeViewportFile(file, viewport, error))
    {
        ShowMessage(error);
        return false;
    }
    return true;
}

bool RestoreViewport(const std::string& name)
{
    std::string error;
    const std::optional<mx::view::Viewport> viewport = mx::view::readViewportFile(name, error);
    if (!viewport)
    {
        ShowMessage(error);
        return false;
    }
    cameraDistance = viewport->distance_m;
    cameraFieldOfView = viewport->fieldOfView_deg;
    cameraXViewpoint = viewport->viewPoint[0] - OC(0);
    cameraYViewpoint = viewport->viewPoint[1] - OC(1);
    cameraZViewpoint = viewport->viewPoint[2] - OC(2);
    cameraXAngle = viewport->angles_deg[0];
    cameraYAngle = viewport->angles_deg[1];
    cameraZAngle = viewport->angles_deg[2];

    Ov3d_WriteFlag_LIBFLAG_NO_DRAW(1);
    Ov3d_SetCameraDistance(cameraDistance);
    Ov3d_SetCameraFieldOfView(0, cameraFieldOfView);
    Ov3d_SetCameraViewPoint(cameraXViewpoint, cameraYViewpoint, cameraZViewpoint);
    Ov3d_RotateCamera(0, cameraXAngle, cameraYAngle, cameraZAngle);
    // The north arrow turns with the restored view (the full view, places, the photo window).
    RefreshAzimuthDisplay();
    Ov3d_WriteFlag_LIBFLAG_NO_DRAW(0);
    Ov3d_RenderOpenGLScene();

    // The engine keeps the field of view within its limits and refuses a distance of 0 (a
    // roaming view straight down); the copies show what it took.
    Ov3d_GetCameraFieldOfView(&cameraFieldOfView);
    Ov3d_GetCameraDistance(&cameraDistance);
    mx::view::refreshCameraAngles();
    return true;
}
