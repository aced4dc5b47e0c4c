/*
 * Turns wheel, mouse and key input over the 3D view into camera movements. A left press stores the
 * camera's angles and step, each following mouse move advances those stored angles and sends them
 * to the engine, and the keys work from angles read afresh. Keys act on the roaming camera when
 * activeCameraID is not 0 and on the orbit camera otherwise. Input arrives by two routes that
 * connectNavigation sets up: click and key steps in the router, and the application message hook
 * for wheel, moves and releases.
 */
#include "view/forms/FormOv3Navigate.h"

#include "engine/ov3dx.h"
#include "shell/ClickRouter.h"
#include "shell/Geodesy.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "view/ViewState.h"
#include "shell/ShellHooks.h"
#include "shell/StatusTexts.h"
#include "shell/forms/Unit1.h"
#include "view/ViewState.h"
#include "view/FlyThroughCommands.h"
#include "view/NavigationState.h"
#include "view/OrbitCamera.h"
#include "view/Roaming.h"
#include "view/ViewInput.h"
#include "view/ViewUi.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolButton>
#include <QWheelEvent>

namespace
{

constexpr int kStripHeight_px = 30;

// A button that does not exist counts as up, so callers need no null test.
bool isDown(const QToolButton* button)
{
    return button && button->isChecked();
}

// Mouse input counts only while the main window is the active one (no dialog in front).
bool mainFormActive(const TFormOv3& form)
{
    // A modal dialog blocks the mouse even if the main window is still reported active. When Qt
    // reports no active window at all, the input is accepted.
    if (QApplication::activeModalWidget())
        return false;
    const QWidget* active = QApplication::activeWindow();
    return !active || active == &form;
}

// The engine's own window inside the view panel.
bool overView(const TFormOv3& form, QObject* watched)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    return widget && form.ViewPanel && form.ViewPanel->isAncestorOf(widget);
}

// Looks up the model point under the cursor and shows it in the first status text. The engine
// answers in local coordinates, so OC is added per axis: local 500 with an offset of 1000 reads
// 1500. On a miss the coordinates stay zero and the found flag tells the formatter so.
void showDragReadout(const QPoint& at)
{
    int hit = 0;
    double local[3] = {0, 0, 0};
    char layer[256] = "", item[256] = "";
    float rgb[3] = {0, 0, 0};
    const bool found = Ov3d_Get_Mesh_Location_At_Point(at.x(), mx::view::pickRowOf(at.y(), kStripHeight_px),
                                                       &hit, local, layer, item, rgb) != 0;
    double project[3] = {0, 0, 0};
    if (found)
    {
        for (int i = 0; i < 3; ++i)
            project[i] = local[i] + OC(i);
    }
    SSetTextOv3(0, mx::view::dragReadoutText(DezeLMouseMove, found, project, LastClickedProject));
}

// Returns true only for the two-button zoom; a turning drag updates the camera but lets the event
// travel on.
bool mouseMove(TFormOv3& form, const QMouseEvent& move)
{
    if (!mainFormActive(form))
        return false;
    MouseLB = (move.buttons() & Qt::LeftButton) ? 1 : 0;
    MouseRB = (move.buttons() & Qt::RightButton) ? 1 : 0;
    MousexPos = move.position().toPoint().x();
    MouseyPos = move.position().toPoint().y();
    // The last position is updated on moves without a button too, so a new drag measures from
    // where the cursor is and does not jump. Events without movement are dropped before they count
    // as a drag.
    const int dx = MousexPos - LastMousexPos, dy = MouseyPos - LastMouseyPos;
    if (dx == 0 && dy == 0)
        return false;
    if (MouseLB)
    {
        ++DezeLMouseMove;
        showDragReadout(move.position().toPoint());
    }
    LastMousexPos = MousexPos;
    LastMouseyPos = MouseyPos;
    cameraYAngle = 0;
    LRUD = mx::view::dragDirection(dx, dy);
    if (MouseLB && MouseRB)
    {
        MyZoomIn(LRUD == 'U' || LRUD == 'R' ? 1.0 : -1.0);
        return true;
    }
    // While measuring or selecting, a left drag leaves the camera alone, though the readout above
    // has already been refreshed.
    if (!MouseLB || isDown(form.MeasureButton) || isDown(form.SelectMeasuringBtn))
        return false;
    // Starts from the angles navigationLeftPress stored or the previous move left, so the turn
    // accumulates over the drag without asking the engine each time.
    const auto turned =
        mx::view::dragAngles(CAMERAXANGLE, CAMERAZANGLE, CAMERASTEPANGLE, LRUD, isDown(form.LookAtBtn));
    CAMERAXANGLE = turned.tilt_deg;
    CAMERAZANGLE = turned.azimuth_deg;
    // While digitizing is armed a drag only tracks the angles: the clicks need a still view.
    if (turned.changed && !DigiArmed)
    {
        const mx::view::ViewUi* ui = mx::view::viewUi();
        // With the sign palette showing, the new angles are kept but not sent to the engine; the
        // readouts and the redraw still follow.
        if (!(ui && ui->signPaletteVisible()))
            Ov3d_RotateCamera(0, CAMERAXANGLE, CAMERAYANGLE, CAMERAZANGLE);
        form.GetCameraAnglesClick(nullptr);
        DisplayAzimuth();
        Ov3d_RenderOpenGLScene();
    }
    return false;
}

// The orbit camera's copies taken back from the engine after a key turned it.
void refreshOrbitAfterKey(TFormOv3& form)
{
    // The angles are read back and written again as absolute values with the middle one set to 0,
    // so a key turn leaves no sideways roll.
    Ov3d_GetCameraAngles(&cameraXAngle, &cameraYAngle, &cameraZAngle);
    Ov3d_RotateCamera(0, cameraXAngle, 0, cameraZAngle);
    form.GetCameraAnglesClick(nullptr);
    CAMERAZANGLE = cameraZAngle;
    DisplayAzimuth();
}

// Raises (dz > 0) or lowers the roaming eye and target together, or the target alone.
void raiseRoaming(double dz, bool eyeToo)
{
    // Reads the camera's current data first, so the change adds to where it stands now; if the
    // engine returns nothing, the camera is left untouched. Moving the target alone keeps the eye
    // in place and so tilts the view.
    if (!Ov3d_Get_Roaming_Data(activeCameraName, xyzEyeArrayPtr, xyzCenterArrayPtr, &roaming_Up_Rotation,
                               &roaming_FieldOfView, 1))
        return;
    if (eyeToo)
        xyzEyeArrayPtr[2] += dz;
    xyzCenterArrayPtr[2] += dz;
    Ov3d_Set_Roaming_Data(activeCameraName, xyzEyeArrayPtr, xyzCenterArrayPtr, &roaming_Up_Rotation,
                          &roaming_FieldOfView);
    SetStatusbar4Roaming();
}

} // namespace

void navigationLeftPress(TFormOv3& form)
{
    // Step and angles are fetched once per press; the moves that follow depend on them.
    CAMERASTEPANGLE = form.GetCameraStepAngle();
    Ov3d_GetCameraAngles(&CAMERAXANGLE, &CAMERAYANGLE, &CAMERAZANGLE);
    CAMERAYANGLE = 0;
    Ov3d_Camera_Rotate_Set_Speed(0.0);
}

bool navigationEvent(TFormOv3& form, QObject* watched, QEvent* event)
{
    switch (event->type())
    {
    case QEvent::Wheel:
        if (!overView(form, watched) || !mainFormActive(form))
            return false;
        // Only the direction of the wheel counts, not its size: each event zooms by 0.5, half of
        // what a numeric + or - does.
        MyZoomIn(static_cast<QWheelEvent*>(event)->angleDelta().y() > 0 ? 0.5 : -0.5);
        return true;
    case QEvent::MouseMove:
        return overView(form, watched) && mouseMove(form, *static_cast<QMouseEvent*>(event));
    case QEvent::MouseButtonRelease:
        // Ending a drag in look-at writes the shared eye and target arrays back to the roaming
        // camera. The event is not used up.
        if (overView(form, watched) && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
            isDown(form.LookAtBtn))
        {
            Ov3d_Set_Roaming_Data(activeCameraName, xyzEyeArrayPtr, xyzCenterArrayPtr, &roaming_Up_Rotation,
                                  &roaming_FieldOfView);
            SetStatusbar4Roaming();
        }
        return false;
    default:
        return false;
    }
}

void navigationKey(TFormOv3& form, int virtualKey, bool shift)
{
    const mx::view::ViewUi* ui = mx::view::viewUi();
    switch (mx::view::keyGate(virtualKey, STOPKEYACTIVITY, keep_goingAVI, ui && ui->toolsDialogVisible()))
    {
    case mx::view::KeyGate::Ignore:
        return;
    case mx::view::KeyGate::StopVideo:
        // The frame loop in CreateVideo tests this flag after each frame, so it stops there and
        // goes on with the frames already made.
        keep_goingAVI = false;
        return;
    case mx::view::KeyGate::Act:
        break;
    }
    // The fly-through gets the key first; a key it takes never reaches the camera handling below.
    if (mx::view::flyThroughKey(virtualKey))
        return;
    const double stepAngle = form.GetCameraStepAngle();
    Ov3d_GetCameraAngles(&cameraXAngle, &cameraYAngle, &cameraZAngle);
    const bool roaming = activeCameraID != 0;
    // One sideways step is a hundredth of the model's extent between these two bounds: bounds 200
    // apart give a step of 2.
    const auto sideStep = static_cast<float>((OriginalModelMinMax[5] - OriginalModelMinMax[4]) / 100.0);
    switch (virtualKey)
    {
    case 36: // Home
    case 35: // End
        if (roaming)
        {
            Ov3d_Move_Roaming_RightLeft(virtualKey == 36 ? -sideStep : sideStep);
            SetStatusbar4Roaming();
        }
        else
            Ov3d_PanCamera(1, (virtualKey == 36 ? 5 : -5) * cameraStepPan, 0);
        break;
    case 33: // Page Up
    case 34: // Page Down
        // Shift matters only for this movement: 10 units per key press instead of 1.
        if (roaming)
            raiseRoaming((virtualKey == 33 ? 1.0 : -1.0) * (shift ? 10.0 : 1.0), true);
        else
            Ov3d_PanCamera(1, 0, virtualKey == 33 ? -cameraStepPan : cameraStepPan);
        break;
    case 37: // Left
    case 39: // Right
        if (roaming)
        {
            // The turn uses the video's rotation step, which CreateVideo recalculates: after a
            // video of 18 seconds it is 360 / (25 * 18) = 0.8 degrees per key press.
            Ov3d_Move_Roaming_Turn(virtualKey == 37 ? -GlobalVideoRotationStep : GlobalVideoRotationStep);
            SetStatusbar4Roaming();
        }
        else
            Ov3d_RotateCamera(1, 0, 0, virtualKey == 37 ? -stepAngle : stepAngle);
        refreshOrbitAfterKey(form);
        break;
    case 38: // Up
        if (roaming)
            raiseRoaming(2.0, false);
        else
        {
            // The limit is tested before turning, with the step about to be made; a refused step
            // still refreshes the stored angles.
            if (mx::view::orbitUpKeyAllowed(cameraXAngle, stepAngle, INDOOR))
                Ov3d_RotateCamera(1, -stepAngle, 0, 0);
            refreshOrbitAfterKey(form);
        }
        break;
    case 40: // Down
        if (roaming)
            raiseRoaming(-2.0, false);
        else if (mx::view::orbitDownKeyAllowed(cameraXAngle, stepAngle, INDOOR))
            Ov3d_RotateCamera(1, stepAngle, 0, 0);
        refreshOrbitAfterKey(form);
        break;
    case 107: // numeric +
        MyZoomIn(1.0);
        break;
    case 109: // numeric -
        MyZoomIn(-1.0);
        break;
    default:
        // Other keys leave here, so they cause no redraw.
        return;
    }
    Ov3d_RenderOpenGLScene();
}

void connectNavigation(TFormOv3& form)
{
    auto& router = mx::shell::clickRouter();
    // Before any other step: a left press starts the drag from the camera's present angles.
    router.addClickStep("drag start", mx::shell::kClickRankPick - 50,
                        [&form](mx::shell::ClickContext& click)
                        {
                            if (click.button == mx::shell::MouseButton::Left)
                                navigationLeftPress(form);
                            return mx::shell::Flow::Continue;
                        });
    router.addKeyStep("view keys",
                      [&form](mx::shell::KeyContext& key)
                      {
                          navigationKey(form, key.virtualKey, key.shift);
                          return mx::shell::Flow::Continue; // the focused control gets the key as well
                      });
    mx::shell::hooks().appMessage = [](TFormOv3& main, QObject* watched, QEvent* event)
    { return navigationEvent(main, watched, event); };
}
