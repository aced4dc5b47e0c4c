// The view's tools around the roaming camera: the field-of-view spin, hidden back faces, the
// roaming colour of the observer-elevation label, the Viewport menu's opening, and the sphere
// markers of the cameras' centre and of the model's marker file.
#include "engine/ov3dx.h"
#include "platform/TextUtil.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"
#include "shell/forms/MainWindowControls.h"
#include "shell/forms/Unit1.h"
#include "view/forms/FormOv3View.h"
#include "view/Billboards.h"
#include "view/NavigationState.h"
#include "view/OrbitCamera.h"
#include "view/Roaming.h"
#include "view/SphereMarkers.h"
#include "view/ViewState.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QLabel>
#include <QPalette>
#include <QToolButton>

namespace
{

// The form framework's inactive-caption colour, which marks the roaming camera.
const QColor kInactiveCaption(191, 205, 219);

// One step of the field of view [deg]: the roaming camera's first while it is active, then the
// orbit camera's in both modes; the orbit value is shown in status panel 0.
void stepFieldOfView(TFormOv3& form, double sign)
{
    const double step = form.GetCameraStepFOV();
    if (activeCameraID != 0 && Ov3d_Get_Roaming_Data(activeCameraName, xyzEyeArrayPtr, xyzCenterArrayPtr,
                                                     &roaming_Up_Rotation, &roaming_FieldOfView, 1))
    {
        roaming_FieldOfView += sign * step;
        Ov3d_Set_Roaming_Data(activeCameraName, xyzEyeArrayPtr, xyzCenterArrayPtr, &roaming_Up_Rotation,
                              &roaming_FieldOfView);
        // The engine keeps the field of view within its limits; the copy follows it.
        Ov3d_Get_Roaming_Data(activeCameraName, xyzEyeArrayPtr, xyzCenterArrayPtr, &roaming_Up_Rotation,
                              &roaming_FieldOfView, 1);
    }
    Ov3d_SetCameraFieldOfView(1, sign * step);
    form.GetCameraFieldOfViewClick(nullptr);
    SSetTextOv3(0, mx::platform::format("FOV: %.1f", cameraFieldOfView));
    Ov3d_RenderOpenGLScene();
}

// The view panel's resizes, whatever made them (the window, a tool bar that wraps or hides).
class ViewPanelResizes : public QObject
{
public:
    ViewPanelResizes(TFormOv3& form) : QObject(form.ViewPanel), m_form(form) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            m_form.ViewPanelResize(watched);
        return false;
    }

private:
    TFormOv3& m_form;
};

} // namespace

void watchViewPanelSize(TFormOv3& form)
{
    if (form.ViewPanel)
        form.ViewPanel->installEventFilter(new ViewPanelResizes(form));
}

void TFormOv3::ViewPanelResize(QObject* /*Sender*/)
{
    if (dllOpen)
        Ov3d_Size(ViewPanel->width(), ViewPanel->height());
}

void SetRoamingColor()
{
    if (!FormOv3 || !FormOv3->ObserverElevationlabel)
        return;
    QLabel* label = FormOv3->ObserverElevationlabel;
    QPalette palette = label->palette();
    palette.setColor(QPalette::Window, activeCameraID != 0 ? kInactiveCaption
                                                           : QApplication::palette().color(QPalette::Button));
    label->setPalette(palette);
    label->setAutoFillBackground(true);
}

void pressLookAtForRoaming()
{
    if (!FormOv3 || !FormOv3->LookAtBtn)
        return;
    FormOv3->LookAtBtn->setChecked(true);
    if (!ConfiguredForSolar)
        mx::shell::setControlVisible(FormOv3->LookAtBtn, true);
}

void showMainCaption(const std::string& caption)
{
    if (FormOv3)
        FormOv3->setWindowTitle(QString::fromStdString(caption));
}

void TFormOv3::Viewport1Click(QObject* /*Sender*/)
{
    if (ShowFlytroughwaypints1)
        ShowFlytroughwaypints1->setVisible(DezeFTWP != 0);
}

void TFormOv3::FOVSpinButtonDownClick(QObject* /*Sender*/)
{
    stepFieldOfView(*this, -1.0);
}

void TFormOv3::FOVSpinButtonUpClick(QObject* /*Sender*/)
{
    stepFieldOfView(*this, 1.0);
}

void TFormOv3::BackfaceCullingBtnClick(QObject* /*Sender*/)
{
    Ov3d_WriteFlag(OV3D_FLAG_BACK_FACES_HIDDEN, BackfaceCullingBtn->isChecked() ? 1 : 0);
    Ov3d_RenderOpenGLScene();
}

void TFormOv3::Showcamerascenter1Click(QObject* /*Sender*/)
{
    mx::view::toggleCameraCentre();
    Ov3d_RenderOpenGLScene();
}

void TFormOv3::ImportspheresandcranesClick(QObject* /*Sender*/)
{
    std::string error;
    const int lines = mx::view::importSphereMarkers(MEASUREMENTSFOLDER + "SpheresAndCranes.csv", error);
    if (lines < 0)
    {
        ShowMessage(error);
        return;
    }
    setWindowTitle(QString::fromStdString(
        mx::view::markerCountCaption(windowTitle().toStdString(), DezeSpheresandCranes)));
    Ov3d_RenderOpenGLScene();
}
