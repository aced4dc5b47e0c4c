/*
 * Takes a press over the 3D view through three router steps that share one ClickContext. The first
 * picks the model point, stores it and ends the click when nothing is hit; the second picks again
 * and produces the read-out; the last hands the read-out point to another program through a file.
 * The engine answers in local coordinates, and adding OC gives project coordinates. Results also
 * travel through globals, so the order of the steps matters: GlobalX1..Z1 hold project coordinates
 * after the first step but local ones after a read-out.
 */
#include "view/ViewClicks.h"

#include "core/Geometry.h"
#include "engine/ov3dx.h"
#include "platform/TextUtil.h"
#include "shell/ControlPointGrabber.h"
#include "shell/Geodesy.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"
#include "view/ClickReadout.h"
#include "view/NavigationState.h"
#include "view/ViewState.h"
#include "view/ViewUi.h"

#include <QClipboard>
#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <thread>

using mx::platform::format;

namespace mx::view
{

namespace
{

const char* buttonName(mx::shell::MouseButton b)
{
    return b == mx::shell::MouseButton::Left    ? "Left"
           : b == mx::shell::MouseButton::Right ? "Right"
                                                : "Middle";
}

// One answer of the engine, with the point in local coordinates and the colour as fractions. The
// other fields mean something only when found is true.
struct Pick
{
    bool found = false;
    double local[3] = {};
    std::string layer;
    float rgb[3] = {};
};

// The row must be counted below the strip (yBelowStrip), not from the panel's top. The text
// buffers start empty, so layer is a valid string even when nothing is written to it; the hit and
// item values are not passed on.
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
    Ov3d_GetCameraAngles(&cameraXAngle, &cameraYAngle, &cameraZAngle);
    // The ordinary viewpoint is filled in first, so it remains the answer when no roaming camera
    // is active or its data cannot be had. The calls also renew the global camera angles and, with
    // roaming, the eye and centre arrays.
    Ov3d_GetCameraViewPoint(&camera[0], &camera[1], &camera[2]);
    if (activeCameraID != 0 && Ov3d_Get_Roaming_Data(activeCameraName, xyzEyeArrayPtr, xyzCenterArrayPtr,
                                                     &roaming_Up_Rotation, &roaming_FieldOfView, 1))
    {
        traceClick("  -> Active Camera ID is set. Using roaming data.\n");
        for (int i = 0; i < 3; ++i)
            camera[i] = xyzEyeArrayPtr[i];
    }
}

void setClipboard(const std::string& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromStdString(text));
}

// Runs only with a modifier key held or digitizing armed. It needs click.camera from
// pickClickedPoint for the azimuth, and it leaves FromModel_X and FromModel_Y for exchangePoint.
void readOut(const mx::shell::ClickContext& click, const Pick& p)
{
    traceClick(format("  -> Entering shifted/digitize block. DigitizeBtn->Down: %s\n",
                      DigiArmed ? "true" : "false"));
    // Local coordinates, without OC: this replaces the project coordinates that pickClickedPoint
    // stored in the same globals.
    GlobalX1 = p.local[0];
    GlobalY1 = p.local[1];
    GlobalZ1 = p.local[2];
    GlobalLayerName1 = GlobalLayerName = p.layer;
    // With an offset OC(0) of 500000, a local x of 12.5 becomes 500012.5.
    FromModel_X = p.local[0] + OC(0);
    FromModel_Y = p.local[1] + OC(1);
    FromModel_Z = p.local[2] + OC(2);
    FromModelFresh = true;
    traceClick(format("  -> Transformed coords to FromModel: %.2lf, %.2lf, %.2lf\n", FromModel_X, FromModel_Y,
                      FromModel_Z));
    Readout r;
    r.project[0] = FromModel_X;
    r.project[1] = FromModel_Y;
    r.project[2] = FromModel_Z;
    GPSEastNorth2LatLon(FromModel_X, FromModel_Y, r.lat_deg, r.lon_deg);
    r.layer = p.layer;
    // Colour fractions are scaled to 0..255 and cut, not rounded: 0.5 gives 127.
    for (int i = 0; i < 3; ++i)
        r.rgb[i] = static_cast<int>(255.0f * p.rgb[i]);
    if (const ViewUi* ui = viewUi())
        r.grid = ui->gridCellName(FromModel_X, FromModel_Y);
    r.latLonText = EastNorth2String(FromModel_X, FromModel_Y);
    r.x_px = click.x;
    r.y_px = click.yBelowStrip;
    // Camera and point are both local here. Mixing in project coordinates would turn the direction
    // into nonsense. The angle is cut to whole degrees, so 359.9 shows as 359.
    r.azimuth_deg = static_cast<int>(azimD(click.camera[0], click.camera[1], p.local[0], p.local[1]));
    const std::string text = readoutText(r);
    if (click.shift)
    {
        SSetTextOv3W(text);
        setClipboard(text);
        traceClick(format("  -> SHIFT display: %s\n", text.c_str()));
    }
    // Comes after the Shift block, so on a Shift+right click the short text replaces the full one
    // on the clipboard. Each right click that gets here also adds one line to TDigitizedPoints.
    if (click.button == mx::shell::MouseButton::Right)
    {
        traceClick(format("  -> RGB values: [%d, %d, %d]\n", r.rgb[0], r.rgb[1], r.rgb[2]));
        traceClick(format("  -> Converted to GPS: Lat %.7lf, Lon %.7lf\n", r.lat_deg, r.lon_deg));
        TDigitizedPoints.push_back(digitizedPointLine(r.project));
        setClipboard(rightClickClipboardText(r.project, r.lat_deg, r.lon_deg));
        SSetTextOv3W(text);
    }
}

} // namespace

void traceClick(const std::string& line)
{
    // Without an open trace file the call does nothing, so callers need not check. No line end is
    // added; they bring their own.
    if (fp_prt)
        std::fputs(line.c_str(), fp_prt);
}

mx::shell::Flow pickClickedPoint(mx::shell::ClickContext& click)
{
    // Only one key is named: Shift goes before Alt, and Alt before Ctrl.
    const char* held = click.shift ? "Shift" : click.alt ? "Alt" : click.ctrl ? "Ctrl" : "None";
    traceClick(
        format("--- [START] ViewPanelMouseActivate() | Button: %s, Shift: %s, X: %d, Y_IN: %d, HitTest: %d\n",
               buttonName(click.button), held, click.x, click.y, 1));
    const ViewUi* ui = viewUi();
    const std::string bd = format(" BLOCKDEPTH: %.2lf", ui ? ui->digitizingBlockDepth() : 0.0);
    traceClick(format("  -> Initializing BlockDepth: %s\n", bd.c_str()));
    // Counted before the pick, so clicks that hit nothing have a number too.
    ++COUNT;
    traceClick(format("  -> Mouse click #%d at screen coordinates X: %d, Y: %d (adjusted: %d)\n", COUNT,
                      click.x, click.y, click.yBelowStrip));
    SSetTextOv3(3, format(" Mouse down %d X %d Y %d ", COUNT, click.x, click.y) +
                       (click.button == mx::shell::MouseButton::Right ? " Right" : " Left") +
                       (click.shift ? " SHIFT" : " No Shift") + bd);

    const Pick first = pickAt(click.x, click.yBelowStrip);
    traceClick(format(
        "  -> Get_Mesh_Location_At_Point() result: %d | Global Coords: %.2lf, %.2lf, %.2lf | Layer: %s\n",
        first.found ? 1 : 0, first.local[0] + OC(0), first.local[1] + OC(1), first.local[2] + OC(2),
        first.layer.c_str()));
    // Set on a miss as well. LastClickedProject then keeps the point of an earlier click, and this
    // flag tells the two cases apart.
    LastClickedFound = first.found;
    click.pointFound = first.found;
    if (!first.found)
    {
        // A click on the sky hands no point to any tool: nothing keeps a point it never had.
        SSetTextOv3W("No XYZ location found at click.");
        traceClick("--- [END] ViewPanelMouseActivate()\n");
        return mx::shell::Flow::Done;
    }
    // click.point stays local for the steps that follow, while the globals below take the same
    // point in project coordinates.
    std::copy_n(first.local, 3, click.point);
    GlobalX1 = first.local[0] + OC(0);
    GlobalY1 = first.local[1] + OC(1);
    GlobalZ1 = first.local[2] + OC(2);
    GlobalLayerName1 = first.layer;
    LastClickedProject[0] = GlobalX1;
    LastClickedProject[1] = GlobalY1;
    LastClickedProject[2] = GlobalZ1;
    cameraPosition(click.camera);
    return mx::shell::Flow::Continue;
}

mx::shell::Flow readOutClickedPoint(mx::shell::ClickContext& click)
{
    // Picks afresh instead of reusing click.point, so the answer fits the model as it stands after
    // any steps that ran in between. A miss ends the click here, and exchangePoint is not reached.
    const Pick second = pickAt(click.x, click.yBelowStrip);
    click.pointFound = second.found;
    if (!second.found)
        return mx::shell::Flow::Done;
    std::copy_n(second.local, 3, click.point);
    GlobalLayerName = second.layer;
    // A plain click outside digitizing skips the read-out and leaves FromModel_X..Z and the
    // clipboard as they were.
    if (click.shift || click.alt || click.ctrl || DigiArmed)
    {
        readOut(click, second);
        if (!DigiArmed)
            traceClick("  -> Not in digitize mode. Writing to temporary file.\n");
    }
    return mx::shell::Flow::Continue;
}

// Relies on readOut having run for the same click, which Shift ensures in the step before. Being
// the last step, it returns Done whatever the button.
mx::shell::Flow exchangePoint(mx::shell::ClickContext& click, const std::function<void()>& raiseMainWindow)
{
    if (click.button == mx::shell::MouseButton::Right)
    {
        traceClick("  -> Entering Right-click block.\n");
        if (click.shift)
        {
            traceClick("    -> With Shift. Writing to Zelto.tmp.\n");
            if (raiseMainWindow)
                raiseMainWindow();
            // Holds the calling thread for 111 ms between raising the main window and writing the
            // file.
            std::this_thread::sleep_for(std::chrono::milliseconds(111));
            std::string error;
            if (writeExchangePoint(MONITOREDFOLDER, FromModel_X, FromModel_Y, error))
                traceClick(format("      -> Wrote coordinates %.2lf, %.2lf to Zelto.tmp.\n", FromModel_X,
                                  FromModel_Y));
            else
                traceClick("      -> Error: Could not open Zelto.tmp for writing.\n");
        }
    }
    traceClick("--- [END] ViewPanelMouseActivate()\n");
    return mx::shell::Flow::Done;
}

void registerViewClickSteps(std::function<void()> raiseMainWindow)
{
    // The rank places each step among those of other libraries: the pick has to come before the
    // read-out, and the read-out before the exchange. The callback is moved into the lambda
    // because the router keeps it after this function has returned.
    auto& router = mx::shell::clickRouter();
    router.addClickStep("view pick", mx::shell::kClickRankPick, pickClickedPoint);
    router.addClickStep("view read-out", mx::shell::kClickRankReadout, readOutClickedPoint);
    router.addClickStep("exchange point", mx::shell::kClickRankFallback,
                        [raise = std::move(raiseMainWindow)](mx::shell::ClickContext& click)
                        { return exchangePoint(click, raise); });
}

} // namespace mx::view
