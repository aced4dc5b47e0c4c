#include "view/forms/FormOv3View.h"
#include "view/forms/FormOv3Media.h"

#include "core/FixedText.h"
#include "engine/ov3dx.h"
#include "platform/AtomicWrite.h"
#include "platform/FileLookup.h"
#include "platform/Paths.h"
#include "shell/ClickRouter.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/ShellHooks.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"
#include "shell/forms/BindCommand.h"
#include "shell/forms/Unit1.h"
#include "view/ViewState.h"
#include "view/Billboards.h"
#include "view/OrbitCamera.h"
#include "view/Roaming.h"
#include "view/SphereMarkers.h"
#include "view/ViewClicks.h"
#include "view/Viewports.h"
#include "view/forms/FormOv3LookAt.h"
#include "view/forms/FormOv3Place.h"

#include <QApplication>
#include <QToolButton>

#include <cstring>

namespace
{

// Leaves the look-at mode: the button up and the orbit camera drawing again.
void leaveLookAtMode(TFormOv3& form)
{
    form.LookAtBtn->setChecked(false);
    activeCameraID = 0;
    if (defaultCameraName[0] == '\0')
        Ov3d_Roaming_Camera_Get_Name(0, defaultCameraName);
    mx::core::copyToField(activeCameraName, defaultCameraName, mx::core::FieldFit::Cut);
    Ov3d_Switch_OGL_Camera(activeCameraName);
    mx::shell::clickRouter().setEngineMode(OV3D_FLAG_INPUT_BLOCKED, 0);
}

// Releases a pick button that is down and ends its tool, which switches the engine's pick
// mode off.
void releasePickButton(QToolButton* button)
{
    if (button && button->isChecked())
    {
        button->setChecked(false);
        mx::shell::clickRouter().deactivate();
    }
}

// The viewport file the user chooses to restore; empty on Cancel.
std::string chooseViewportToRestore(TFormOv3& form)
{
    std::string file;
    if (!KorvelOpenFile(file, "", "Viewport file (*.VPT)|*.vpt", "Open the viewport file (input)",
                        MEASUREMENTSFOLDER))
        return {};
    // A roaming view is applied to the orbit camera, so the look-at mode ends first.
    if (file.find("_Roaming") != std::string::npos && form.LookAtBtn && form.LookAtBtn->isChecked())
        leaveLookAtMode(form);
    return file;
}

} // namespace

void TFormOv3::GetCameraAnglesClick(QObject* /*Sender*/)
{
    mx::view::refreshCameraAngles();
}

double TFormOv3::GetCameraStepAngle()
{
    return cameraStepAngle;
}

double TFormOv3::GetCameraStepFOV()
{
    return cameraStepFOV;
}

void TFormOv3::GetCameraViewpointClick(QObject* /*Sender*/)
{
    double x = 0, y = 0, z = 0;
    if (!Ov3d_GetCameraViewPoint(&x, &y, &z))
        return;
    cameraXViewpoint = x;
    cameraYViewpoint = y;
    cameraZViewpoint = z;
}

void TFormOv3::GetCameraFieldOfViewClick(QObject* /*Sender*/)
{
    double fov = 0;
    if (Ov3d_GetCameraFieldOfView(&fov))
        cameraFieldOfView = fov;
}

void TFormOv3::GetCameraDistanceClick(QObject* /*Sender*/)
{
    Ov3d_GetCameraDistance(&cameraDistance);
}

void TFormOv3::GetCameraData()
{
    mx::view::readCameraData();
}

void TFormOv3::ZoomInBtnClick(QObject* /*Sender*/)
{
    MyZoomIn(1.0);
}

void TFormOv3::ZoomOutBtnClick(QObject* /*Sender*/)
{
    MyZoomIn(-1.0);
}

void TFormOv3::Save1Click(QObject* /*Sender*/)
{
    std::string file = MEASUREMENTSFOLDER + "T.MES";
    if (!KorvelSaveFile(file, "", "Vieport file (*.VPT)|*.vpt", "Open the viewport file (output)", 1))
        return;
    if (!SaveViewport(file))
        return;
    SaveViewport(KORVEL_T + mx::platform::fileNameOf(file));
}

void TFormOv3::Import1Click(QObject* /*Sender*/)
{
    const std::string file = chooseViewportToRestore(*this);
    if (!file.empty())
        RestoreViewport(file);
}

void TFormOv3::Restoreshifted1Click(QObject* /*Sender*/)
{
    const std::string file = chooseViewportToRestore(*this);
    if (file.empty())
        return;
    std::string answer = " ";
    const bool answered = MyInputQuery("Set the shift", "Enter the shift (x y)", answer);
    const auto shift = answered ? mx::view::parseShift(answer) : std::nullopt;
    // Cancel, or an answer without two numbers, applies the chosen view as it is.
    if (!shift)
    {
        RestoreViewport(file);
        return;
    }
    const std::string shifted = KORVEL_T + "S.vpt";
    std::string error;
    if (!mx::view::writeShiftedViewport(file, shifted, shift->first, shift->second, 0, error))
    {
        ShowMessage(error);
        return;
    }
    RestoreViewport(shifted);
}

void TFormOv3::FullViewBtnClick(QObject* /*Sender*/)
{
    for (int panel = 0; panel < 3; ++panel)
        SSetTextOv3(panel, "");
    // Without a model there is no model folder, and a "Home.vpt" elsewhere is not this model's.
    if (!GlobalModelFileName.empty())
    {
        const std::string home =
            mx::platform::resolvePathNoCase(mx::platform::folderOf(GlobalModelFileName) + "Home.vpt");
        // A home view that cannot be applied falls back to the view from above, so the no-draw
        // bracket of the model open still closes.
        if (!home.empty() && RestoreViewport(home))
            return;
    }
    releasePickButton(SelectObservertargetBtn);
    releasePickButton(MeasureButton);
    if (LookAtBtn && LookAtBtn->isChecked())
        leaveLookAtMode(*this);

    Ov3d_ZoomReset();
    Ov3d_ViewTop();
    Ov3d_RotateCamera(0, 45.0, 0, 0);
    GetCameraAnglesClick(nullptr);
    RefreshAzimuthDisplay();
    Ov3d_WriteFlag_LIBFLAG_NO_DRAW(0);
    Ov3d_RenderOpenGLScene();

    // The model open shows the hourglass until its view is drawn.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    Ov3d_WriteFlag(OV3D_FLAG_LOOK_AT_289, 1);
    mx::shell::clickRouter().setEngineMode(OV3D_FLAG_INPUT_BLOCKED, 0);
}

void TFormOv3::ListSpheresandCranes1Click(QObject* /*Sender*/)
{
    const std::string file = KORVEL_T + "Spheresandcranes.csv";
    std::string error;
    if (!mx::platform::writeAtomically(file, mx::view::sphereMarkerListing(), error))
    {
        MyMessageBox("Could not write " + file + "\n" + error, "Spheres and cranes", MB_OK);
        return;
    }
    mx::shell::showCsvListing(
        {std::to_string(Ov3d_Sphere_Marker_Get_Count()) + " Spheres and cranes", file, 3});
}

void connectViewCommands(TFormOv3& form)
{
    // ---- Viewport ----
    bindCommand(form, form.Save1, &TFormOv3::Save1Click);
    bindCommand(form, form.Import1, &TFormOv3::Import1Click);
    bindCommand(form, form.Restoreshifted1, &TFormOv3::Restoreshifted1Click);
    // ---- Measurements ----
    bindCommand(form, form.ListSpheresandCranes1, &TFormOv3::ListSpheresandCranes1Click);
    // ---- Tool bar ----
    bindCommand(form, form.FullViewBtn, &TFormOv3::FullViewBtnClick);
    // ---- Screenshots, videos and panoramas ----
    connectMediaCommands(form);
    bindCommand(form, form.ZoomInBtn, &TFormOv3::ZoomInBtnClick);
    bindCommand(form, form.ZoomOutBtn, &TFormOv3::ZoomOutBtnClick);
    // ---- Roaming camera, look-at, places and markers ----
    watchViewPanelSize(form);
    connectLookAt(form);
    connectPlaceCommands(form);
    // ---- Clicks in the view: the pick, the read-out and the exchange point ----
    mx::view::registerViewClickSteps(
        [&form]
        {
            form.raise();
            form.activateWindow();
        });
    bindCommand(form, form.Viewport1, &TFormOv3::Viewport1Click);
    bindCommand(form, form.Showcamerascenter1, &TFormOv3::Showcamerascenter1Click);
    bindCommand(form, form.Importspheresandcranes, &TFormOv3::ImportspheresandcranesClick);
    bindCommand(form, form.BackfaceCullingBtn, &TFormOv3::BackfaceCullingBtnClick);
    if (form.FOVSpinButton)
    {
        bindCommand(form, form.FOVSpinButton->findChild<QToolButton*>("FOVSpinButtonDown"),
                    &TFormOv3::FOVSpinButtonDownClick);
        bindCommand(form, form.FOVSpinButton->findChild<QToolButton*>("FOVSpinButtonUp"),
                    &TFormOv3::FOVSpinButtonUpClick);
    }
}
