/*
 * Builds a panorama by turning the roaming camera, rendering a frame at each heading and joining
 * the middle strips of those frames. makePanorama drives a PanoramaMaker through start, the steps
 * and finish. start measures the strip once in view pixels, and each step scales it up to frame
 * pixels. The camera's eye, centre and field of view travel through shared globals that
 * readRoamingCamera fills, so it has to run before code that uses them. Frames and strips pass
 * from stage to stage as files, and m_strips holds their paths in joining order.
 */
#include "view/Panoramas.h"

#include "core/Geometry.h"
#include "engine/ov3dx.h"
#include "imaging/Dib.h"
#include "platform/AtomicWrite.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "shell/KorvelSystem.h"
#include "shell/ShellState.h"
#include "view/NavigationState.h"
#include "view/Roaming.h"
#include "view/Videos.h"
#include "view/ViewState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numbers>

namespace mx::view
{

namespace
{

// Refreshes the shared camera globals. With activeCameraID at 0 the engine is not asked and the
// globals keep their earlier values, so callers must stop on false.
bool readRoamingCamera()
{
    return activeCameraID != 0 && Ov3d_Get_Roaming_Data(activeCameraName, xyzEyeArrayPtr, xyzCenterArrayPtr,
                                                        &roaming_Up_Rotation, &roaming_FieldOfView, 1) != 0;
}

// The roaming status text of the observer where it stands now (project coordinates).
std::string currentObserverText()
{
    // Relies on the globals readRoamingCamera has just filled; OC(i) shifts the engine's
    // coordinates to project coordinates.
    double eye[3];
    for (int i = 0; i < 3; ++i)
        eye[i] = xyzEyeArrayPtr[i] + OC(i);
    const double terrain = GetZFromXY(eye[0], eye[1]);
    const double altitude = eye[2] - terrain;
    // Heights up to 9 above kNoSurfaceZ count as no surface; the null altitude then makes
    // observerText write "Alt -".
    return observerText(eye, terrain > kNoSurfaceZ + 9.0 ? &altitude : nullptr, roaming_FieldOfView);
}

// The name of step index's frame, and of its strip in "Center/".
std::string frameName(int index)
{
    return "Image-" + std::to_string(index) + ".bmp";
}

// Removes a folder that is a real folder and empty; a link, or a folder with anything left in
// it, stays.
void removeEmptyFolder(std::string folder)
{
    // With a trailing slash the system may resolve a link to its target, and the link test below
    // would miss it. The size check keeps a lone "/".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::error_code ec;
    // symlink_status does not follow links, and is_empty gives false on an error, so a folder that
    // cannot be examined is kept. A failed removal is ignored.
    if (std::filesystem::symlink_status(folder, ec).type() == std::filesystem::file_type::directory &&
        std::filesystem::is_empty(folder, ec))
        std::filesystem::remove(folder, ec);
}

} // namespace

std::string panoramaWorkFolder(const std::string& workFolder, double fieldOfView_deg)
{
    // The cast truncates: a field of view of 59.9 gives "PanFOV_59/".
    return workFolder + "PanFOV_" + std::to_string(static_cast<int>(fieldOfView_deg)) + "/";
}

double azimuthTurn(double from_deg, double to_deg)
{
    // fmod leaves d between -360 and 360, so one correction is enough. From 350 to 10, d is -340
    // and becomes 20; from 10 to 350 it is 340 and becomes -20. Exactly -180 becomes 180.
    double d = std::fmod(to_deg - from_deg, 360.0);
    if (d <= -180.0)
        d += 360.0;
    else if (d > 180.0)
        d -= 360.0;
    return d;
}

int stripHalfWidthFromFieldOfView(double deltaAzimuth_deg, double fieldOfView_deg, int viewWidth_px,
                                  int viewHeight_px)
{
    // At least 1, so that the final clamp's upper bound is not below its lower one.
    const int widest = std::max(1, viewWidth_px - viewWidth_px / 2);
    // Multiplying by pi / 360 halves the angle and converts it to radians at once. The clamps keep
    // both tangents finite and the divisor above zero.
    const double halfView_rad = std::clamp(fieldOfView_deg, 1.0, 179.0) * std::numbers::pi / 360.0;
    const double halfStep_rad = std::clamp(deltaAzimuth_deg, 0.0, 179.0) * std::numbers::pi / 360.0;
    // For a view 800 pixels high, a step of 30 and a field of view of 60 degrees: 400 x tan 15 /
    // tan 30 = 185.6, rounded to 186.
    const double half = (viewHeight_px / 2) * std::tan(halfStep_rad) / std::tan(halfView_rad);
    return std::clamp(static_cast<int>(std::lround(half)), 1, widest);
}

int FindWidthOfPanorama(double deltaAzimuth_deg, int viewWidth_px, int viewHeight_px, std::string* log)
{
    if (!readRoamingCamera())
        return 0;
    const double heading =
        azimD(xyzEyeArrayPtr[0], xyzEyeArrayPtr[1], xyzCenterArrayPtr[0], xyzCenterArrayPtr[1]);
    const double half = deltaAzimuth_deg / 2.0;
    const int middle = viewWidth_px / 2, row = viewHeight_px - 70;
    for (int x = middle; x < viewWidth_px; ++x)
    {
        int hit = 0;
        double point[3];
        // The pick fills these too, but only point is used here.
        char layer[256] = {}, item[256] = {};
        float colour[3];
        if (!Ov3d_Get_Mesh_Location_At_Point(x, row, &hit, point, layer, item, colour))
        {
            if (log)
                *log += mx::platform::format("X %5d sky\n", x);
            continue; // no mesh under this pixel: its point says nothing about the azimuth
        }
        const double azimuth = azimD(xyzEyeArrayPtr[0], xyzEyeArrayPtr[1], point[0], point[1]);
        // Wrapping matters near north: heading 350 and azimuth 6 give a turn of 16, not -344.
        const double turn = azimuthTurn(heading, azimuth);
        if (log)
            *log += mx::platform::format("X %5d Az %.2f   Delta %.2f   %.0lf\n", x, azimuth, turn,
                                         roaming_FieldOfView);
        // The comparison is strict: with a step of 30 a turn of exactly 15 goes on to the next
        // column.
        if (turn > half)
            return x - middle;
    }
    // The picks did not reach half a step: a strip of the whole frame would repeat the views.
    const int fromView =
        stripHalfWidthFromFieldOfView(deltaAzimuth_deg, roaming_FieldOfView, viewWidth_px, viewHeight_px);
    if (log)
        *log +=
            mx::platform::format("Width %d from the field of view %.0lf\n", fromView, roaming_FieldOfView);
    return fromView;
}

bool CropBitmap(const std::string& inFile, const std::string& outFile, int np1, int np2)
{
    TDibImage source;
    // An empty or reversed range is refused before the file is read.
    if (np2 <= np1 || !source.LoadFromFile(inFile))
        return false;
    const int height = source.GetHeight();
    TDibImage strip;
    if (!strip.NewDIB(static_cast<uint32_t>(np2 - np1 + 1), height, source.GetBitsPerPixel(), BI_RGB, 0, 0,
                      false, &source))
        return false;
    // The strip is one column wider than its source range: np1 = 642 and np2 = 1758 take 1116
    // columns and fill 1117.
    strip.StretchBltDibToDib(&source, np1, 0, np2 - np1, height, 0, 0, np2 - np1 + 1, height);
    return strip.SaveToFile(outFile);
}

bool CropBitmaps(const std::vector<std::string>& strips, const std::string& panorama)
{
    if (strips.empty())
        return false;
    // The first strip is loaded here for its size and bit depth, which set the result's, and again
    // in the loop as strip 0.
    TDibImage first;
    if (!first.LoadFromFile(strips.front()))
        return false;
    const int width = first.GetWidth(), height = first.GetHeight();
    TDibImage result;
    if (!result.NewDIB(static_cast<uint32_t>(width) * static_cast<uint32_t>(strips.size()), height,
                       first.GetBitsPerPixel(), BI_RGB, 0, 0, false, &first))
        return false;
    for (std::size_t i = 0; i < strips.size(); ++i)
    {
        TDibImage strip;
        if (!strip.LoadFromFile(strips[i]))
            return false;
        // Strip i starts at column width x i, so with strips 1117 wide the third starts at 2234.
        // The order of the list is the order in the picture.
        result.StretchBltDibToDib(&strip, 0, 0, strip.GetWidth(), strip.GetHeight(),
                                  width * static_cast<int>(i), 0, width, height);
    }
    // Saving comes after the last strip is in place, so an unreadable strip leaves no partial
    // panorama file.
    return result.SaveToFile(panorama);
}

std::string panoramaFileName(const std::string& folder, const std::string& observerText)
{
    std::string name;
    do
        name = folder + std::to_string(std::rand() % 32768) + observerText + "_Panorama.BMP";
    while (mx::platform::isExistingFile(name));
    return name;
}

// The camera is read first because the folder name needs its field of view. The outer folder is
// renewed before "Center/", which lies inside it.
bool PanoramaMaker::start(std::string& error)
{
    if (!readRoamingCamera())
    {
        error = "Panorama can be created only in roaming mode";
        return false;
    }
    PanoramaFolder = panoramaWorkFolder(m_request.workFolder, roaming_FieldOfView);
    if (!renewFramesFolder(PanoramaFolder, error) || !renewFramesFolder(PanoramaFolder + "Center/", error))
        return false;
    if (!KorvelCreateDir(m_request.screenshotsFolder))
    {
        error = "Can not create folder\n" + m_request.screenshotsFolder;
        return false;
    }
    // Taken before the first turn, so the panorama's file name describes the starting view.
    m_observer = currentObserverText();
    GlobalVideoRotationStep = kPanoramaStep_deg;
    const int w = m_request.viewWidth_px;
    std::string azLog;
    const int n = FindWidthOfPanorama(kPanoramaStep_deg, w, m_request.viewHeight_px, &azLog);
    std::string ignored;
    // The log is only a record: a failed write does not stop the panorama.
    mx::platform::writeAtomically(m_request.workFolder + "az.txt", azLog, ignored);
    // A view 800 wide with n = 186 gives 214 and 586. When n is 0 the two are equal, CropBitmap
    // refuses the range and the first step fails.
    m_np1 = w / 2 - n;
    m_np2 = w / 2 + n;
    m_strips.clear();
    return true;
}

// Call with rising indices from 0: the turn is relative to the camera's present heading, and
// strips are joined in the order the calls were made.
bool PanoramaMaker::step(int index, std::string& error)
{
    if (index > 0)
        Ov3d_Move_Roaming_Turn(kPanoramaStep_deg);
    const int w = m_request.viewWidth_px, h = m_request.viewHeight_px;
    const std::string frame = PanoramaFolder + frameName(index);
    const std::string strip = PanoramaFolder + "Center/" + frameName(index);
    // Halving before scaling puts the frame's middle at exactly (w / 2) x kPanoramaScale, where
    // the scaled strip is centred. A view 801 wide gives a frame of 2400, not 2403.
    if (!Ov3d_Save_Thumbnail_Image(frame.c_str(), (w / 2) * kPanoramaScale * 2, (h / 2) * kPanoramaScale * 2))
    {
        error = "The view could not be rendered:\n" + frame;
        return false;
    }
    if (!CropBitmap(frame, strip, m_np1 * kPanoramaScale, m_np2 * kPanoramaScale))
    {
        error = "The strip could not be cut:\n" + strip;
        return false;
    }
    m_strips.push_back(strip);
    return true;
}

std::string PanoramaMaker::finish(std::string& error)
{
    const std::string panorama = panoramaFileName(m_request.screenshotsFolder, m_observer);
    if (!CropBitmaps(m_strips, panorama))
    {
        error =
            "The panorama could not be written:\n" + panorama + "\nIts frames are kept in " + PanoramaFolder;
        return {};
    }
    // Twelve frames at three times the view's size: they go once the panorama holds them.
    std::vector<std::string> frames;
    // A frame and its strip share one name, so a single list serves both folders.
    for (int i = 0; i < kPanoramaSteps; ++i)
        frames.push_back(frameName(i));
    removeFilesByName(PanoramaFolder + "Center/", frames);
    removeFilesByName(PanoramaFolder, frames);
    // "Center" has to go first, or the outer folder would not be empty and would stay.
    removeEmptyFolder(PanoramaFolder + "Center");
    removeEmptyFolder(PanoramaFolder);
    return panorama;
}

std::string makePanorama(const PanoramaRequest& request, std::string& error)
{
    PanoramaMaker maker(request);
    if (!maker.start(error))
        return {};
    // The first failure ends the run with the camera left where it is: a failure to render at
    // index 3 leaves it turned by 90 degrees.
    for (int i = 0; i < kPanoramaSteps; ++i)
        if (!maker.step(i, error))
            return {};
    return maker.finish(error);
}

} // namespace mx::view
