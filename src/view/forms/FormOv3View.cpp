#include "view/forms/FormOv3View.h"

#include "core/FixedText.h"
#include "engine/ov3dx.h"
#include "platform/FileLookup.h"
#include "platform/Paths.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"
#include "shell/forms/Unit1.h"
#include "view/ViewState.h"
#include "view/OrbitCamera.h"
#include "view/Viewports.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <cstring>

namespace
{

constexpr int kFlagPickMode = 282;
constexpr int kFlagLookAt = 295;

// Leaves the look-at mode: the button up and the orbit camera drawing again.
void leaveLookAtMode(TFormOv3 &form)
{
    form.LookAtBtn->setChecked(false);
    activeCameraID = 0;
    if (defaultCameraName[0] == '\0')
        Ov3d_Roaming_Camera_Get_Name(0, defaultCameraName);
    mx::core::copyToField(activeCameraName, defaultCameraName, mx::core::FieldFit::Cut);
    Ov3d_Switch_OGL_Camera(activeCameraName);
    Ov3d_WriteFlag(kFlagLookAt, 0);
}

// Releases a pick button that is down and switches the engine's pick mode off.
void releasePickButton(QToolButton *button)
{
    if (button && button->isChecked())
    {
        button->setChecked(false);
        Ov3d_WriteFlag(kFlagPickMode, 0);
    }
}

// The viewport file the user chooses to restore; empty on Cancel.
std::string chooseViewportToRestore(TFormOv3 &form)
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

void TFormOv3::GetCameraAnglesClick(QObject * /*Sender*/)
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

void TFormOv3::GetCameraViewpointClick(QObject * /*Sender*/)
{
    double x = 0, y = 0, z = 0;
    if (!Ov3d_GetCameraViewPoint(&x, &y, &z))
        return;
    cameraXViewpoint = x;
    cameraYViewpoint = y;
    cameraZViewpoint = z;
}

void TFormOv3::GetCameraFieldOfViewClick(QObject * /*Sender*/)
{
    double fov = 0;
    if (Ov3d_GetCameraFieldOfView(&fov))
        cameraFieldOfView = fov;
}

void TFormOv3::GetCameraDistanceClick(QObject * /*Sender*/)
{
    Ov3d_GetCameraDistance(&cameraDistance);
}

void TFormOv3::GetCameraData()
{
    GetCameraViewpointClick(nullptr);
    GetCameraFieldOfViewClick(nullptr);
    GetCameraAnglesClick(nullptr);
    GetCameraDistanceClick(nullptr);
}

void TFormOv3::ZoomInBtnClick(QObject * /*Sender*/)
{
    MyZoomIn(1.0);
}

void TFormOv3::ZoomOutBtnClick(QObject * /*Sender*/)
{
    MyZoomIn(-1.0);
}

void TFormOv3::Save1Click(QObject * /*Sender*/)
{
    std::string file = MEASUREMENTSFOLDER + "T.MES";
    if (!KorvelSaveFile(file, "", "Vieport file (*.VPT)|*.vpt", "Open the viewport file (output)", 1))
        return;
    if (!SaveViewport(file))
        return;
    SaveViewport(KORVEL_T + mx::platform::fileNameOf(file));
}

void TFormOv3::Import1Click(QObject * /*Sender*/)
{
    const std::string file = chooseViewportToRestore(*this);
    if (!file.empty())
        RestoreViewport(file);
}

void TFormOv3::Restoreshifted1Click(QObject * /*Sender*/)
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
    if (!mx::view::writeShiftedViewport(file, shifted, shift->first, shift->second, error))
    {
        ShowMessage(error);
        return;
    }
    RestoreViewport(shifted);
}

void TFormOv3::FullViewBtnClick(QObject * /*Sender*/)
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
    Ov3d_WriteFlag_LIBFLAG_NO_DRAW(0);
    Ov3d_RenderOpenGLScene();

    // The model open shows the hourglass until its view is drawn.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
    Ov3d_WriteFlag(289, 1);
    Ov3d_WriteFlag(kFlagLookAt, 0);
}

void connectViewCommands(TFormOv3 &form)
{
    if (form.Viewport1)
        return;
    form.Viewport1 = form.MainMenu1->addMenu("&Viewport");
    form.Viewport1->setObjectName("Viewport1");
    auto addItem =
        [&form](QAction *&action, const char *name, const char *text, void (TFormOv3::*handler)(QObject *))
    {
        action = form.Viewport1->addAction(text);
        action->setObjectName(name);
        QObject::connect(action, &QAction::triggered, &form,
                         [&form, handler, action] { (form.*handler)(action); });
    };
    addItem(form.Save1, "Save1", "Save", &TFormOv3::Save1Click);
    addItem(form.Import1, "Import1", "Restore", &TFormOv3::Import1Click);
    addItem(form.Restoreshifted1, "Restoreshifted1", "Restore shifted", &TFormOv3::Restoreshifted1Click);

    QAction *first = form.ToolBar1->actions().isEmpty() ? nullptr : form.ToolBar1->actions().first();
    auto addButton = [&form, first](QToolButton *&button, const char *name, const char *text,
                                    const char *hint, void (TFormOv3::*handler)(QObject *))
    {
        button = new QToolButton(form.ToolBar1);
        button->setObjectName(name);
        button->setText(text);
        button->setToolTip(hint);
        button->setStatusTip(hint);
        form.ToolBar1->insertWidget(first, button);
        QObject::connect(button, &QToolButton::clicked, &form,
                         [&form, handler, button] { (form.*handler)(button); });
    };
    addButton(form.FullViewBtn, "FullViewBtn", "Full", "Show full view", &TFormOv3::FullViewBtnClick);
    addButton(form.ZoomInBtn, "ZoomInBtn", "+", "Zoom in", &TFormOv3::ZoomInBtnClick);
    addButton(form.ZoomOutBtn, "ZoomOutBtn", "-", "Zoom Out", &TFormOv3::ZoomOutBtnClick);
}
