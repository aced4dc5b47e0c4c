/*
 * Flies the roaming camera along the waypoints in FTWP. startFlyThrough fills the path globals;
 * after that a video frame or a key press turns the current station FlytroughSta into camera
 * settings through GetPointOnFlytrough and hands them to KorvelSetObserverFlyTrough, which drives
 * the engine. Setting keys write into the waypoints themselves, so later frames and the layer
 * saved by CompleteFTWP carry them. A path must be loaded before frames or keys have any effect.
 */
#include "view/FlyThroughCommands.h"

#include "engine/ov3dx.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "core/Geometry.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/ShellState.h"
#include "view/ViewState.h"
#include "view/ViewUi.h"
#include "shell/StatusTexts.h"
#include "view/ViewState.h"
#include "view/NavigationState.h"
#include "view/Roaming.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <numbers>

void KorvelSetObserverFlyTrough(const FLYTROUGHWAYPOINT& R)
{
    pressLookAtForRoaming();
    // Subtracting OC takes the project position into the engine's frame; the status text adds
    // OC(2) back, so the H it shows is a project height.
    double eye[3] = {R.P.X - OC(0), R.P.Y - OC(1), R.P.Z - OC(2) + R.DeltaH};
    const double heading = static_cast<double>(R.Azim) + static_cast<double>(R.SKEW);
    // The target's height follows from the 10 m viewing distance: a pitch of 20 degrees puts it
    // about 3.6 m above the eye, a pitch of 0 level with it. DAzim then supplies its x and y along
    // the heading.
    double target[3] = {eye[0], eye[1], eye[2] + 10.0 * std::tan(R.Pitch * std::numbers::pi / 180.0)};
    DAzim(eye[0], eye[1], 10.0f, static_cast<float>(heading), target[0], target[1]);
    if (roamingCameraName[0] == '\0')
        std::strcpy(roamingCameraName, "R1");
    Ov3d_Add_Roaming_Camera(roamingCameraName);
    Ov3d_Set_Roaming_Data(roamingCameraName, eye, target, &roaming_Up_Rotation, &roaming_FieldOfView);
    // Copies the full kCameraNameSize bytes, so both name buffers must be at least that long. The
    // camera has been added and given its data before the switch makes it the active one.
    std::memcpy(activeCameraName, roamingCameraName, kCameraNameSize);
    Ov3d_Switch_OGL_Camera(activeCameraName);
    // A nonzero id makes refreshCameraAngles return early, which keeps the orbit camera's text
    // from replacing the waypoint text in panel 0.
    activeCameraID = 1;
    SetRoamingColor();
    cameraZAngle = heading;
    const std::string text = mx::platform::format(
        "%d Sta %.1f   H %.1f   FOV %.0lf Heading %.1f Skew %.0f DH %.2f Pitch %.0f", R.Index,
        static_cast<double>(R.Sta), eye[2] + OC(2), roaming_FieldOfView, static_cast<double>(R.Azim),
        static_cast<double>(R.SKEW), static_cast<double>(R.DeltaH), static_cast<double>(R.Pitch));
    SSetTextOv3(0, text);
    if (fp_prt)
    {
        std::fputs((text + " \n").c_str(), fp_prt);
        // Flushed at each waypoint so that the trace can be followed while the flight is still
        // running.
        std::fflush(fp_prt);
    }
    DisplayAzimuth();
    Ov3d_RenderOpenGLScene();
}

FLYTROUGHWAYPOINT GetPointOnFlytrough(float sta)
{
    static int calls = 0; // numbers the trace lines of a run
    // The column titles go in again whenever the log has been emptied, so they stay its first
    // line.
    if (TSCSV.empty())
        TSCSV.emplace_back("Sta,st1,st2,Az1,Az2,DeltaAzim,Skew");
    const auto found = mx::view::pointOnFlyThrough(FTWP, FlytroughLength, sta);
    if (!found)
    {
        // Only P.Z marks the failure. Callers must test it before they use Index or the other
        // settings.
        FLYTROUGHWAYPOINT none;
        none.P.Z = kNoSurfaceZ;
        return none;
    }
    const FLYTROUGHWAYPOINT& r = *found;
    const auto& w = FTWP[static_cast<size_t>(r.Index)];
    // Needs r.Index to be the waypoint that starts a leg, so that a following waypoint exists.
    const auto& next = FTWP[static_cast<size_t>(r.Index) + 1];
    const double az1 = static_cast<double>(w.Azim + w.SKEW), az2 = static_cast<double>(next.Azim + next.SKEW);
    double delta = az2 - az1;
    // Takes the short way round through north: from 350 to 10 degrees the difference is -340,
    // which becomes 20. The value serves the log and the trace; the returned point is not altered
    // by it.
    if (delta > 180)
        delta -= 360;
    if (delta < -180)
        delta += 360;
    const double heading = static_cast<double>(r.Azim + r.SKEW), skew = heading - az1;
    TSCSV.push_back(mx::platform::format("%.2f,%.2f,%.2f,%.2f,%.2f,%.2f,%.2f", static_cast<double>(r.Sta),
                                         static_cast<double>(w.Sta), static_cast<double>(next.Sta), az1, az2,
                                         delta, skew));
    if (fp_prt)
        std::fputs(
            mx::platform::format("%5d %8d sta  %010.2f  A1 %10.2f A2 %10.2f DeltaAzim %10.2f Skew %10.2f "
                                 "Az %10.2f DH %.2f\n",
                                 calls++, r.Index, static_cast<double>(r.Sta), az1, az2, delta, skew, heading,
                                 static_cast<double>(w.DeltaH))
                .c_str(),
            fp_prt);
    return r;
}

bool DoOneStepFlyTrough(int frame)
{
    // Frames count as 1/25 s: with a duration of 10 s, frame 249 (9.96 s) is still drawn and frame
    // 250 ends the video.
    const float duration = static_cast<float>(frame) / 25.0f;
    if (duration >= AviDuration)
        return false;
    showMainCaption(mx::platform::format("Frame %d duration %.2f   Sta %.2f  out of %.2f ", frame,
                                         static_cast<double>(duration), static_cast<double>(FlytroughSta),
                                         static_cast<double>(FlytroughLength)));
    // The station moves before the lookup, so the first frame already lies one step beyond the
    // start, and the caption above shows the station of the frame before.
    FlytroughSta += DeltaFlytroughSta;
    if (FlytroughSta >= FlytroughLength)
        return false;
    const FLYTROUGHWAYPOINT r = GetPointOnFlytrough(FlytroughSta);
    // The margin of 9 avoids an exact comparison with the marker height: with -9999 as marker,
    // anything below -9990 counts as no point.
    if (r.P.Z < kNoSurfaceZ + 9.0)
        return false;
    KorvelSetObserverFlyTrough(r);
    return true;
}

namespace mx::view
{

bool startFlyThrough(const std::string& pathFile, float duration_s, std::string& error)
{
    // Path and layer are read into locals and moved to the globals after both checks have passed,
    // so a failed load leaves the current flight usable.
    std::vector<FLYTROUGHWAYPOINT> path;
    mx::gis::VectorLayer layer;
    if (!readFlyThroughPath(pathFile, path, error, &layer))
        return false;
    const float length = flyThroughLength(path);
    const auto step = stationStep(length, duration_s);
    if (!step)
    {
        error = "The video duration must be above 0 seconds.";
        return false;
    }
    FTWP = std::move(path);
    DezeFTWP = static_cast<int>(FTWP.size());
    FlytroughLength = length;
    DeltaFlytroughSta = *step;
    AviDuration = duration_s;
    GlobalFlyTroughSKEW = 0;
    roaming_FieldOfView = 80;
    FlyThroughPathFile = pathFile;
    FTLL = std::move(layer);
    SSetTextOv3(3, mx::platform::format("Flytrough  Length %.0fm", static_cast<double>(length)));
    FlytroughSta = 0.1f;
    const FLYTROUGHWAYPOINT r = GetPointOnFlytrough(FlytroughSta);
    // A start without a point leaves the camera where it is, but the path stays loaded and the
    // call still succeeds.
    if (r.P.Z >= kNoSurfaceZ + 9.0)
        KorvelSetObserverFlyTrough(r);
    return true;
}

void stopFlyThrough()
{
    FTWP.clear();
    // The zero count is what switches flyThroughKey off. The layer, file name and station keep
    // their values.
    DezeFTWP = 0;
}

bool flyThroughKey(int virtualKey)
{
    if (DezeFTWP == 0)
        return false;
    const bool roaming = activeCameraID != 0;
    // Page Up/Down and the arrows are taken only while the roaming camera is active; otherwise the
    // false result leaves them to the caller. The path keys work with either camera.
    const bool roamingKey = virtualKey == 33 || virtualKey == 34 || (virtualKey >= 37 && virtualKey <= 40);
    const bool pathKey = virtualKey == 107 || virtualKey == 109 || virtualKey == 'W' || virtualKey == 119 ||
                         virtualKey == 'S' || virtualKey == 115;
    if (!(roamingKey && roaming) && !pathKey)
        return false;
    std::optional<FLYTROUGHWAYPOINT> r = GetPointOnFlytrough(FlytroughSta);
    if (r->P.Z < kNoSurfaceZ + 9.0)
        return true;
    const auto k = static_cast<size_t>(r->Index);
    // An edit goes to two places: w, the waypoint that starts the current leg, keeps it for the
    // path, and r, the point at the station, shows it at once.
    FLYTROUGHWAYPOINT& w = FTWP[k];
    switch (virtualKey)
    {
    case 33:
    case 34:
        // The running value replaces the waypoint's own height instead of adding to it: at a
        // running value of 4, Page Up sets 6 whatever DeltaH was. The skew keys below work the
        // same way.
        GlobalFlyDeltaZ += virtualKey == 33 ? 2.0f : -2.0f;
        w.DeltaH = r->DeltaH = GlobalFlyDeltaZ;
        break;
    case 37:
    case 39:
        GlobalFlyTroughSKEW +=
            static_cast<float>(virtualKey == 39 ? GlobalVideoRotationStep : -GlobalVideoRotationStep);
        w.SKEW = r->SKEW = GlobalFlyTroughSKEW;
        break;
    case 38:
        // The limit is tested on the result, so pitch stays within -90 to 20: 15 may go to 20,
        // while 16 stays.
        if (w.Pitch + 5 > 20)
            return true;
        w.Pitch += 5;
        r->Pitch = w.Pitch;
        break;
    case 40:
        if (w.Pitch - 5 < -90)
            return true;
        w.Pitch -= 5;
        r->Pitch = w.Pitch;
        break;
    case 107:
    case 109:
        // Here the limit is tested on the value before the change, so steps of 2 from the initial
        // 80 reach 28 and 102 at the ends.
        if (virtualKey == 107 ? roaming_FieldOfView < 30 : roaming_FieldOfView > 100)
            return true;
        roaming_FieldOfView += virtualKey == 107 ? -2 : 2;
        w.FOV = r->FOV = static_cast<float>(roaming_FieldOfView);
        break;
    default:
    {
        const bool forward = virtualKey == 'W' || virtualKey == 119;
        const auto step = forward ? nextWaypoint(FTWP, r->Index) : previousWaypoint(FTWP, r->Index);
        if (!step)
            return true;
        // Moving the station along with the camera makes the next key or frame continue from this
        // waypoint. It is shown with its own settings, so the shared call at the end is skipped.
        FlytroughSta = step->Sta;
        KorvelSetObserverFlyTrough(*step);
        return true;
    }
    }
    KorvelSetObserverFlyTrough(*r);
    return true;
}

int CompleteFTWP()
{
    // An empty path also ends here, since none_of is true for an empty range.
    if (std::none_of(FTWP.begin(), FTWP.end(), [](const FLYTROUGHWAYPOINT& w) { return w.Traversed != 0; }))
        return 0;
    // The video follows the completed waypoints whether or not the save succeeds.
    const int count = completeWaypoints(FTWP);
    // The layer in memory takes the settings before the file name is settled, so it keeps them
    // even when nothing gets written.
    FTLL = withWaypointSettings(FTLL, FTWP);
    const std::string proposed = (std::filesystem::path(FlyThroughPathFile).parent_path() / "V.shp").string();
    std::string file = proposed;
    // Cancel does not stop the save: the proposed name is taken.
    if (!KorvelSaveFile(file, "", "Polygon/Line file (*.SHP)|*.SHP",
                        "Specify the updated flytrough file (output)", 1))
        file = proposed;
    std::error_code ec;
    // Compares the files themselves, not their spelling, so another path to the opened file is
    // caught too. For a name that does not exist yet the result is false and the save goes on.
    if (std::filesystem::equivalent(file, FlyThroughPathFile, ec))
    {
        ShowMessage("The completed path is not written over the path file that was opened:\n" + file +
                    "\nPlease choose another name.");
        return count;
    }
    // This text stands when there is no user interface to do the saving.
    std::string error = "No vector file writer: the path was not saved.";
    ViewUi* ui = viewUi();
    if (!ui || !ui->saveLayer(FTLL, file, error))
        ShowMessage(error);
    return count;
}

} // namespace mx::view
