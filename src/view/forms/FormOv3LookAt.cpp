/*
 * Switches the 3D view between the orbit camera and a roaming camera that looks from one point to
 * another. One handler serves both directions: it reads the button's checked state, then either
 * aims and activates the roaming camera or falls back through backToOrbit. Code that changes the
 * state itself must therefore set the button first and call the handler afterwards, as leaveLookAt
 * does. The outcome is held in activeCameraName and activeCameraID, which the view's other
 * commands read to tell the two cameras apart.
 */
#include "view/forms/FormOv3LookAt.h"

#include "engine/ov3dx.h"
#include "shell/ClickRouter.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"
#include "shell/forms/BindCommand.h"
#include "shell/forms/MainWindowControls.h"
#include "shell/forms/Unit1.h"
#include "view/ViewState.h"
#include "view/LookAt.h"
#include "view/Roaming.h"
#include "view/Viewports.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <cstring>

namespace
{

constexpr const char* kLookAtHelp =
    "\t Lmouse or L/R arrows to rotate, Up/Down to tilt, PgUp/PgDn/Home/End to pan ";

// Resets only the button, the camera name and the id. The engine keeps its present camera until
// the caller passes activeCameraName to Ov3d_Switch_OGL_Camera.
void backToOrbit(TFormOv3& form)
{
    form.LookAtBtn->setChecked(false);
    // The fly-through flies the roaming camera, so it ends with the look-at view.
    if (form.FlytroughVieport)
        form.FlytroughVieport->setChecked(false);
    form.LookAtBtn->setToolTip("Look from point 1 to point 2");
    activeCameraID = 0;
    // The orbit camera's name is asked from the engine once, while the buffer is still empty, and
    // reused afterwards.
    if (defaultCameraName[0] == '\0')
        Ov3d_Roaming_Camera_Get_Name(0, defaultCameraName);
    std::memcpy(activeCameraName, defaultCameraName, kCameraNameSize);
    SSetTextOv3W("");
}

// Releases a pick button that is down, switching the engine's picks off.
void releasePick(QToolButton* button)
{
    if (button && button->isChecked())
    {
        // In Qt setChecked does not emit clicked, so a handler bound to that signal would not run;
        // the engine's pick mode is switched off by hand below.
        button->setChecked(false);
        mx::shell::clickRouter().setEngineMode(OV3D_FLAG_MESH_LOCATION_MODE, 0);
    }
}

} // namespace

void TFormOv3::LookAtBtnClick(QObject* /*Sender*/)
{
    TFormOv3& form = *this;
    GlobalDeltaLookAtZ = 0.0;
    DeltaLookAtRotate = 0.0;
    for (int i = 0; i < 3; ++i)
        SSetTextOv3(i, "");
    // Read before anything below can release the button again; later steps ask the button itself
    // for the final state.
    const bool down = form.LookAtBtn->isChecked();
    // The selection ends as its button's own release ends it.
    if (down && form.SelectMeasuringBtn && form.SelectMeasuringBtn->isChecked())
        form.SelectMeasuringBtn->click();
    if (down)
    {
        const double s1[3] = {SelectedX1, SelectedY1, SelectedZ1},
                     s2[3] = {SelectedX2, SelectedY2, SelectedZ2};
        // A selected measure item takes precedence over the picked points. KorvelSetObserver
        // relies on this: it sets the index to 0 and fills the Selected coordinates before calling
        // this handler.
        const bool item = SelectedIDX >= 0;
        // Without an item, the picked points count only when both hit flags are 2. The third
        // observer offset is the elevation to apply.
        const auto points =
            mx::view::lookAtPoints(item ? s1 : nullptr, item ? s2 : nullptr, hitFlag1 == 2 && hitFlag2 == 2,
                                   xyzArray1, xyzArray2, xyzDeltaArrayObserver[2]);
        if (!points)
        {
            backToOrbit(form);
            LabelForHelpCaption = MeasureHelp;
            SSetTextOv3(3, "");
        }
        else
        {
            releasePick(form.SelectObservertargetBtn);
            releasePick(form.MeasureButton);
            // The observer's elevation, the swap and the fly-through work on the points shown.
            if (item)
                for (int i = 0; i < 3; ++i)
                {
                    xyzArray1[i] = s1[i];
                    xyzArray2[i] = s2[i];
                }
            SaveViewport(MEASUREMENTSFOLDER + "Snap.VPT");
            // The name R1 is given only when none is set, so later look-ats reuse the same roaming
            // camera name.
            if (roamingCameraName[0] == '\0')
                std::strcpy(roamingCameraName, "R1");
            Ov3d_Add_Roaming_Camera(roamingCameraName);
            double eye[3] = {points->observer[0], points->observer[1], points->observer[2]};
            double target[3] = {points->target[0], points->target[1], points->target[2]};
            Ov3d_Set_Roaming_Data(roamingCameraName, eye, target, &roaming_Up_Rotation, &roaming_FieldOfView);
            std::memcpy(activeCameraName, roamingCameraName, kCameraNameSize);
            activeCameraID = 1;
            Ov3d_Switch_OGL_Camera(activeCameraName);
            SetStatusbar4Roaming();
            DisplayAzimuth();
            SaveViewport(MEASUREMENTSFOLDER + "Snap.VPT");
            form.LookAtBtn->setToolTip("Reset view");
            LabelForHelpCaption = kLookAtHelp;
        }
    }
    else
    {
        backToOrbit(form);
        LabelForHelpCaption =
            form.MeasureButton && form.MeasureButton->isChecked() ? MeasureHelp : std::string(RegularHelp);
    }
    if (form.LabelForHelp)
        form.LabelForHelp->setText(QString::fromStdString(LabelForHelpCaption));
    // On release or refusal this is the call that really brings the orbit camera back, since
    // backToOrbit changed only the name.
    Ov3d_Switch_OGL_Camera(activeCameraName);
    mx::shell::clickRouter().setEngineMode(OV3D_FLAG_INPUT_BLOCKED, form.LookAtBtn->isChecked() ? 1 : 0);
    SetRoamingColor();
    DisplayAzimuth();
    const bool looking = form.LookAtBtn->isChecked();
    // Taken from the button's final state, so a look-at refused for want of points leaves the
    // pick buttons usable.
    for (QToolButton* button : {form.MeasureButton, form.SelectObservertargetBtn})
        if (button)
            button->setEnabled(!looking);
    if (form.MeasuringsMenu)
        form.MeasuringsMenu->menuAction()->setVisible(!looking);
    // The solar-planning configuration keeps the swap hidden.
    mx::shell::setControlVisible(form.InvertObserverTarget, looking && !ConfiguredForSolar);
    Ov3d_RenderOpenGLScene();
}

void leaveLookAt(TFormOv3& form)
{
    if (!form.LookAtBtn || !form.LookAtBtn->isChecked())
        return;
    // Unchecking comes first because the handler chooses its branch from the button; left checked,
    // it would aim the look-at again.
    form.LookAtBtn->setChecked(false);
    form.LookAtBtnClick(nullptr);
}

void connectLookAt(TFormOv3& form)
{
    bindCommand(form, form.LookAtBtn, &TFormOv3::LookAtBtnClick);
}
