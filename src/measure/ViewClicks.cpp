/*
 * Turns one press over the 3D view into a model point and passes it to whichever tool is armed.
 * The dispatcher picks under the cursor, stores the hit in shared globals and, for a modifier key
 * or armed digitizing, runs the read-out that refreshes FromModel_X, FromModel_Y and FromModel_Z.
 * The tools then get their turn in a fixed order: digitizer, oblique lookup, visibility count,
 * billboard placement, exchange point. A tool that takes the click ends it there, so moving a step
 * changes which tool wins.
 */
#include "measure/ViewClicks.h"

#include "engine/ov3dx.h"
#include "measure/DigitizeClicks.h"
#include "measure/MeasureState.h"
#include "measure/TacticalGrid.h"
#include "platform/TextUtil.h"
#include "shell/ControlPointGrabber.h"
#include "shell/Geodesy.h"
#include "core/Geometry.h"
#include "shell/ShellState.h"
#include "view/ViewState.h"
#include "shell/StatusTexts.h"
#include "view/ViewState.h"
#include "view/ClickReadout.h"
#include "view/NavigationState.h"

#include <chrono>
#include <cstdio>
#include <thread>

using mx::platform::format;

int COUNT = 0;
std::string GlobalLayerName1;
std::vector<std::string> TDigitizedPoints;

namespace mx::measure
{

namespace
{

// Does nothing while fp_prt is null. No line end is added, so callers put "\n" in the text.
void trace(const std::string& line)
{
    if (fp_prt)
        std::fputs(line.c_str(), fp_prt);
}

const char* buttonName(ViewClick::Button b)
{
    return b == ViewClick::Button::Left ? "Left" : b == ViewClick::Button::Right ? "Right" : "Middle";
}

// The point is in the engine's local frame; adding OC(0..2) gives project coordinates. The colour
// parts are fractions that readOut scales by 255.
struct Pick
{
    bool found = false;
    double local[3] = {};
    std::string layer;
    float rgb[3] = {};
};

// y must already have the status strip taken off (yBelowStrip). Only the engine's return value
// decides found; hit and item are filled but not used.
Pick pickAt(int x, int y)
{
    Pick pick;
    int hit = 0;
    char layer[256] = "", item[256] = "";
    pick.found = Ov3d_Get_Mesh_Location_At_Point(x, y, &hit, pick.local, layer, item, pick.rgb) != 0;
    pick.layer = layer;
    return pick;
}

// The camera's position (the roaming eye while the roaming camera is active), local frame.
void cameraPosition(double camera[3])
{
    // The angles go into shared globals as a side effect; only the view point below reaches the
    // caller.
    Ov3d_GetCameraAngles(&cameraXAngle, &cameraYAngle, &cameraZAngle);
    Ov3d_GetCameraViewPoint(&camera[0], &camera[1], &camera[2]);
    // The roaming data is asked for only when a camera is active. If that call returns 0, the view
    // point read above stays in place.
    if (activeCameraID != 0 && Ov3d_Get_Roaming_Data(activeCameraName, xyzEyeArrayPtr, xyzCenterArrayPtr,
                                                     &roaming_Up_Rotation, &roaming_FieldOfView, 1))
    {
        trace("  -> Active Camera ID is set. Using roaming data.\n");
        for (int i = 0; i < 3; ++i)
            camera[i] = xyzEyeArrayPtr[i];
    }
}

void readOut(ViewClick& click, const Pick& p, const double camera[3])
{
    trace(format("  -> Entering shifted/digitize block. DigitizeBtn->Down: %s\n",
                 digiArmed() ? "true" : "false"));
    // The caller stored project coordinates in these three globals; from here on they hold local
    // ones. The project point lives on in FromModel_X, FromModel_Y and FromModel_Z, and in
    // LastClickedProject.
    GlobalX1 = p.local[0];
    GlobalY1 = p.local[1];
    GlobalZ1 = p.local[2];
    GlobalLayerName1 = GlobalLayerName = p.layer;
    FromModel_X = p.local[0] + OC(0);
    FromModel_Y = p.local[1] + OC(1);
    FromModel_Z = p.local[2] + OC(2);
    FromModelFresh = true;
    trace(format("  -> Transformed coords to FromModel: %.2lf, %.2lf, %.2lf\n", FromModel_X, FromModel_Y,
                 FromModel_Z));
    mx::view::Readout r;
    r.project[0] = FromModel_X;
    r.project[1] = FromModel_Y;
    r.project[2] = FromModel_Z;
    GPSEastNorth2LatLon(FromModel_X, FromModel_Y, r.lat_deg, r.lon_deg);
    r.layer = p.layer;
    // The cast cuts off the fraction: 0.5 gives 127.5 and so 127, while 1.0 gives 255.
    for (int i = 0; i < 3; ++i)
        r.rgb[i] = static_cast<int>(255.0f * p.rgb[i]);
    r.grid = GetGridName(FromModel_X, FromModel_Y);
    r.latLonText = EastNorth2String(FromModel_X, FromModel_Y);
    r.x_px = click.x;
    r.y_px = click.yBelowStrip;
    r.azimuth_deg = static_cast<int>(azimD(camera[0], camera[1], p.local[0], p.local[1]));
    const std::string text = mx::view::readoutText(r);
    const auto& clipboard = viewClickHooks().setClipboard;
    if (click.shift)
    {
        SSetTextOv3W(text);
        if (clipboard)
            clipboard(text);
        trace(format("  -> SHIFT display: %s\n", text.c_str()));
    }
    // Runs after the Shift block, so on Shift+right click this shorter-lived order matters: the
    // right-click text replaces the read-out text on the clipboard.
    if (click.button == ViewClick::Button::Right)
    {
        trace(format("  -> RGB values: [%d, %d, %d]\n", r.rgb[0], r.rgb[1], r.rgb[2]));
        trace(format("  -> Converted to GPS: Lat %.7lf, Lon %.7lf\n", r.lat_deg, r.lon_deg));
        TDigitizedPoints.push_back(mx::view::digitizedPointLine(r.project));
        if (clipboard)
            clipboard(mx::view::rightClickClipboardText(r.project, r.lat_deg, r.lon_deg));
        SSetTextOv3W(text);
    }
}

// Writes the point held in FromModel_X and FromModel_Y, so readOut must have run for this click.
// The pause blocks the calling thread for 111 ms between raising the window and writing.
void exchangePoint()
{
    trace("    -> With Shift. Writing to Zelto.tmp.\n");
    if (const auto& raise = viewClickHooks().raiseMainWindow)
        raise();
    std::this_thread::sleep_for(std::chrono::milliseconds(111));
    std::string error;
    if (mx::view::writeExchangePoint(MONITOREDFOLDER, FromModel_X, FromModel_Y, error))
        trace(format("      -> Wrote coordinates %.2lf, %.2lf to Zelto.tmp.\n", FromModel_X, FromModel_Y));
    else
        trace("      -> Error: Could not open Zelto.tmp for writing.\n");
}

} // namespace

bool viewPanelMouseActivate(ViewClick& click)
{
    // Names just one key for the trace, Shift before Alt before Ctrl. The steps below test each
    // flag by itself, so combinations still count.
    const char* held = click.shift ? "Shift" : click.alt ? "Alt" : click.ctrl ? "Ctrl" : "None";
    trace(
        format("--- [START] ViewPanelMouseActivate() | Button: %s, Shift: %s, X: %d, Y_IN: %d, HitTest: %d\n",
               buttonName(click.button), held, click.x, click.y, 1));
    const std::string bd = format(" BLOCKDEPTH: %.2lf", BlockDepth);
    trace(format("  -> Initializing BlockDepth: %s\n", bd.c_str()));
    ++COUNT;
    trace(format("  -> Mouse click #%d at screen coordinates X: %d, Y: %d (adjusted: %d)\n", COUNT, click.x,
                 click.y, click.yBelowStrip));
    SSetTextOv3(3, format(" Mouse down %d X %d Y %d ", COUNT, click.x, click.y) +
                       (click.button == ViewClick::Button::Right ? " Right" : " Left") +
                       (click.shift ? " SHIFT" : " No Shift") + bd);

    const Pick first = pickAt(click.x, click.yBelowStrip);
    trace(format(
        "  -> Get_Mesh_Location_At_Point() result: %d | Global Coords: %.2lf, %.2lf, %.2lf | Layer: %s\n",
        first.found ? 1 : 0, first.local[0] + OC(0), first.local[1] + OC(1), first.local[2] + OC(2),
        first.layer.c_str()));
    // Set on a hit and on a miss alike. After a miss LastClickedProject still holds the previous
    // hit, so readers need this flag to tell them apart.
    LastClickedFound = first.found;
    if (!first.found)
    {
        // A click on the sky hands no point to any tool: nothing keeps a point it never had.
        SSetTextOv3W("No XYZ location found at click.");
        trace("--- [END] ViewPanelMouseActivate()\n");
        return false;
    }
    GlobalX1 = first.local[0] + OC(0);
    GlobalY1 = first.local[1] + OC(1);
    GlobalZ1 = first.local[2] + OC(2);
    GlobalLayerName1 = first.layer;
    LastClickedProject[0] = GlobalX1;
    LastClickedProject[1] = GlobalY1;
    LastClickedProject[2] = GlobalZ1;
    double camera[3] = {};
    cameraPosition(camera);

    // An armed move comes before everything else: it uses the first pick and returns before the
    // read-out, so FromModel_X, FromModel_Y and FromModel_Z stay as they were.
    if (click.shift && moveBillboard() != 0)
    {
        if (const auto& move = viewClickHooks().moveBillboard)
            move(first.local);
        return true;
    }
    // The point is picked again, and this second result is what the read-out, the digitizer and
    // billboard placement receive.
    const Pick second = pickAt(click.x, click.yBelowStrip);
    if (!second.found)
        return false;
    GlobalLayerName = second.layer;
    // A plain click outside digitizing skips the read-out, so even a plain right click then adds
    // no line to TDigitizedPoints.
    if (click.shift || click.alt || click.ctrl || digiArmed())
    {
        readOut(click, second, camera);
        if (digiArmed())
        {
            const auto button = click.button == ViewClick::Button::Left    ? DigitizeButton::Left
                                : click.button == ViewClick::Button::Right ? DigitizeButton::Right
                                                                           : DigitizeButton::Middle;
            const DigitizeStep step = digitizeClick(button, second.local);
            // The flag is only ever raised here: a digitizer step that does not eat the press
            // leaves an earlier true in place.
            click.eatPress = click.eatPress || step.eatPress;
            if (step.endClick)
                return true;
        }
        else
            trace("  -> Not in digitize mode. Writing to temporary file.\n");
    }
    // Fresh for the two lookups below, because Alt or Ctrl has already forced the read-out.
    const double project[3] = {FromModel_X, FromModel_Y, FromModel_Z};
    // A lookup that returns false lets the click go on. With Alt and Ctrl both held, the
    // visibility count runs only if the oblique lookup declined.
    if (click.alt && viewClickHooks().obliqueLookup && viewClickHooks().obliqueLookup(project))
        return true;
    if (click.ctrl && viewClickHooks().visibilityCount && viewClickHooks().visibilityCount(project))
        return true;
    if (click.button == ViewClick::Button::Left && click.shift)
    {
        trace(format("  -> Entering Left-click with Shift block. BILLBOARDMODE: %s\n",
                     billboardMode() ? "true" : "false"));
        // The hook stands left of the ||, so it is called even when eatPress is already true;
        // swapping the operands would skip the placement.
        if (billboardMode() && viewClickHooks().placeBillboard)
            click.eatPress = viewClickHooks().placeBillboard(second.local) || click.eatPress;
        return true;
    }
    if (click.button == ViewClick::Button::Right)
    {
        trace("  -> Entering Right-click block.\n");
        if (click.shift)
            exchangePoint();
    }
    trace("--- [END] ViewPanelMouseActivate()\n");
    return true;
}

// One shared set for the whole program, made on the first call with every hook empty. Callers
// assign into the returned reference.
ViewClickHooks& viewClickHooks()
{
    static ViewClickHooks hooks;
    return hooks;
}

// Leaves the hooks, the last clicked point and the FromModel values alone.
void resetViewClickState()
{
    COUNT = 0;
    GlobalLayerName1.clear();
    TDigitizedPoints.clear();
}

} // namespace mx::measure
