/*
 * Works out picture names and sizes and has the engine render the view to a file. saveViewPicture
 * takes its size from the caller, which can get it from screenshotSize.
 */
#include "view/Screenshots.h"

#include "engine/ov3dx.h"
#include "platform/TextUtil.h"

#include <filesystem>

namespace mx::view
{

std::string screenshotName(const std::string& folder, const QDateTime& now, const double projectViewPoint[3],
                           double cameraDistance_m, double azimuth_deg, double tilt_deg)
{
    float azimuth = static_cast<float>(azimuth_deg);
    // One added turn is enough for azimuths down to -360: -90 becomes 270.
    if (azimuth < 0)
        azimuth += 360.0f;
    // The time is written with hyphens because Windows file names cannot contain colons.
    return folder + now.toString("dd-MM-yyyy_hh-mm-ss").toStdString() +
           mx::platform::format(" %.0lf %.0lf %.1lf D %.0lf ", projectViewPoint[0], projectViewPoint[1],
                                projectViewPoint[2], cameraDistance_m) +
           mx::platform::format("Az %.0lf Pitch %.0f", static_cast<double>(azimuth), tilt_deg) + "_SC.jpg";
}

void screenshotSize(int viewWidth_px, int viewHeight_px, int& width_px, int& height_px)
{
    width_px = static_cast<int>(static_cast<float>(viewWidth_px) * 6.0f);
    height_px = static_cast<int>(static_cast<float>(viewHeight_px) * 6.0f);
}

bool saveViewPicture(const std::string& file, int width_px, int height_px, std::string& error)
{
    if (!Ov3d_Save_Thumbnail_Image(file.c_str(), width_px, height_px))
    {
        error = "The picture could not be made:\n" + file;
        return false;
    }
    std::error_code ec;
    // The engine's success alone is not trusted: a missing or empty file also counts as failure,
    // and the error code form reports it without an exception.
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size == 0)
    {
        error = "The picture was not written:\n" + file;
        return false;
    }
    return true;
}

void viewBitmapSize(int clientWidth_px, int clientHeight_px, int& width_px, int& height_px)
{
    // Integer division drops the remainder: 1023 becomes 1020, and a side under 4 becomes 0.
    width_px = clientWidth_px / 4 * 4;
    height_px = clientHeight_px / 4 * 4;
}

} // namespace mx::view
