/*
 * Formats the roaming camera's position texts and shows the azimuth with its north arrow.
 * SetStatusbar4Roaming, and DisplayAzimuth while a roaming camera is active, first refresh the
 * shared camera globals from the engine and leave the display unchanged if that fails. LastAz
 * remembers the whole degree last shown for the orbit camera, and setting it to -9 discards that
 * memory.
 */
#include "view/Roaming.h"

#include "engine/ov3dx.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "core/Geometry.h"
#include "shell/ShellState.h"
#include "view/ViewState.h"
#include "shell/StatusTexts.h"
#include "view/ViewState.h"
#include "view/NavigationState.h"
#include "view/OrbitCamera.h"

#include <cmath>
#include <filesystem>
#include <numbers>

namespace mx::view
{

// The panorama's file name contains this text too, so a change of format also changes those names.
std::string observerText(const double projectEye[3], const double* altitude_m, double fov_deg)
{
    if (!altitude_m)
        return mx::platform::format(" Observer at [%.1lf %.1lf %.1lf] Alt -  FOV %.0f", projectEye[0],
                                    projectEye[1], projectEye[2], fov_deg);
    return mx::platform::format(" Observer at [%.1lf %.1lf %.1lf] Alt %.1f  FOV %.0f", projectEye[0],
                                projectEye[1], projectEye[2],
                                static_cast<double>(static_cast<float>(*altitude_m)), fov_deg);
}

std::string targetText(const double projectTarget[3])
{
    return mx::platform::format("Target: %.1lf %.1lf %.1lf", projectTarget[0], projectTarget[1],
                                projectTarget[2]);
}

std::string inclinationText(const double eye[3], const double target[3])
{
    const double horizontal = distance(eye[0], eye[1], target[0], target[1]);
    // The added 0.1 avoids a division by zero when the target is straight above or below the eye.
    // It flattens the angle slightly: 10 m out and 10 m down gives -44.7, not -45.
    const auto inclination =
        static_cast<float>(std::atan((target[2] - eye[2]) / (horizontal + 0.1)) * 180.0 / std::numbers::pi);
    // The two escaped bytes are the degree sign in UTF-8.
    return mx::platform::format("Inclination %.1f\xC2\xB0", static_cast<double>(inclination));
}

} // namespace mx::view

void SetStatusbar4Roaming()
{
    if (!Ov3d_Get_Roaming_Data(activeCameraName, xyzEyeArrayPtr, xyzCenterArrayPtr, &roaming_Up_Rotation,
                               &roaming_FieldOfView, 1))
        return;
    double eye[3], target[3];
    for (int i = 0; i < 3; ++i)
    {
        eye[i] = xyzEyeArrayPtr[i] + OC(i);
        target[i] = xyzCenterArrayPtr[i] + OC(i);
    }
    // Where no surface lies under the eye its height above ground is unknown, not 9999 m.
    const double terrain = GetZFromXY(eye[0], eye[1]);
    const double altitude = eye[2] - terrain;
    const std::string observer =
        mx::view::observerText(eye, terrain > kNoSurfaceZ + 9.0 ? &altitude : nullptr, roaming_FieldOfView);
    SSetTextOv3(0, observer);
    SSetTextOv3(1, mx::view::targetText(target));
    // Engine coordinates serve here because the shift OC cancels out in the differences.
    SSetTextOv3(2, mx::view::inclinationText(xyzEyeArrayPtr, xyzCenterArrayPtr));
}

void ShowNorthArrow(float az)
{
    std::error_code ec;
    // The arrow turns against the azimuth: at 90 it gets -90. Without the picture file the decal
    // is left alone.
    if (!NORTHARROW.empty() && std::filesystem::exists(NORTHARROW, ec))
        Ov3d_View_Decal_Set_Data("NothrArrow", NORTHARROW.c_str(), "Top_Right", 8.0f, 0, -az, 0.0f, 0.0f, 1);
}

void DisplayAzimuth()
{
    if (activeCameraID == 0)
    {
        const float az = mx::view::displayedAzimuth(cameraZAngle);
        // Both sides are whole degrees by truncation, so a move from 45.2 to 45.9 redraws nothing.
        if (static_cast<int>(az) == LastAz)
            return;
        SSetTextOv3W(mx::platform::format("Azimuth %.0f", static_cast<double>(az)));
        ShowNorthArrow(az);
        LastAz = static_cast<int>(az);
        return;
    }
    if (!Ov3d_Get_Roaming_Data(activeCameraName, xyzEyeArrayPtr, xyzCenterArrayPtr, &roaming_Up_Rotation,
                               &roaming_FieldOfView, 1))
        return;
    const auto az = static_cast<float>(
        azimD(xyzEyeArrayPtr[0], xyzEyeArrayPtr[1], xyzCenterArrayPtr[0], xyzCenterArrayPtr[1]));
    SSetTextOv3W(mx::platform::format("Azimuth %.0f", static_cast<double>(az)));
    ShowNorthArrow(az);
    // The arrow now shows the roaming camera: back on the orbit camera it must be turned again,
    // whatever whole degree the orbit camera had before.
    LastAz = -9;
}

void RefreshAzimuthDisplay()
{
    // Discards the remembered degree so that it cannot hold back the orbit camera's redraw.
    LastAz = -9;
    DisplayAzimuth();
}
