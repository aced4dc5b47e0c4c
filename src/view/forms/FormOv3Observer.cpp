/*
 * Places the observer of the look-at view and keeps its elevation. Every elevation change, from
 * the spin buttons, the label or the swap, goes through SetObserverElevation, which updates the
 * shared offset and the engine and re-aims the view if look-at is on. KorvelSetObserver works the
 * other way round: it computes eye and target, stores them as the selected item, and then runs the
 * look-at button's handler to show them. Points are kept in engine-local coordinates, while
 * positions typed by the user are in project coordinates.
 */
#include "view/forms/FormOv3Observer.h"

#include "engine/ov3dx.h"
#include "platform/TextUtil.h"
#include "shell/ClickRouter.h"
#include "shell/Geodesy.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"
#include "shell/forms/BindCommand.h"
#include "shell/forms/MainWindowControls.h"
#include "shell/forms/Unit1.h"
#include "view/LookAt.h"
#include "view/Observer.h"
#include "view/Roaming.h"
#include "view/ViewEvents.h"
#include "view/ViewState.h"
#include "view/forms/FormOv3LookAt.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <algorithm>

namespace
{

bool lookAtDown()
{
    return FormOv3 && FormOv3->LookAtBtn && FormOv3->LookAtBtn->isChecked();
}

// Aims the shown look-at view from observer point 1, raised by the elevation, at point 2.
void aimLookAt()
{
    const auto points =
        mx::view::lookAtPoints(nullptr, nullptr, true, xyzArray1, xyzArray2, xyzDeltaArrayObserver[2]);
    double eye[3], target[3];
    std::copy_n(points->observer, 3, eye);
    std::copy_n(points->target, 3, target);
    Ov3d_Set_Roaming_Data(activeCameraName, eye, target, &roaming_Up_Rotation, &roaming_FieldOfView);
    SetStatusbar4Roaming();
    DisplayAzimuth();
}

// A press on the elevation label asks for the elevation.
class ElevationLabelPress : public QObject
{
public:
    // The label becomes the filter's parent, so Qt deletes the filter together with it.
    ElevationLabelPress(TFormOv3& form, QLabel* label) : QObject(label), m_form(form) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonPress)
            return false;
        // Taken here, so the press does not travel on to the main window.
        m_form.ObserverElevationlabelMouseDown(watched);
        return true;
    }

private:
    TFormOv3& m_form;
};

} // namespace

// Takes a change, not a height: callers that want a fixed value pass the difference from the
// current one.
void SetObserverElevation(float step_m)
{
    ObserverElevation = mx::view::observerElevationAfter(ObserverElevation, step_m);
    if (FormOv3 && FormOv3->ObserverElevationlabel)
        FormOv3->ObserverElevationlabel->setText(
            QString::fromStdString(mx::platform::format("%.1f", static_cast<double>(ObserverElevation))));
    xyzDeltaArrayObserver[2] = ObserverElevation;
    haveObserverFlag = ObserverElevation > 0 ? 1 : 0;
    // Zero withdraws the observer offset from the engine instead of registering an offset of
    // nothing.
    if (ObserverElevation != 0)
        Ov3d_Add_Mesh_Location_Observer(xyzDeltaArrayObserver);
    else
        Ov3d_Cancel_Mesh_Location_Observer();
    // The view is re-aimed before the listeners are told, so they find the elevation and the
    // camera already in agreement.
    if (lookAtDown())
        aimLookAt();
    mx::view::viewEvents().observerElevationChanged.notify();
    Ov3d_RenderOpenGLScene();
}

void KorvelSetObserver(double X, double Y, float eyeHeight_m, float azimuth_deg)
{
    const double centre[2] = {OC(0), OC(1)};
    mx::view::LatLonToProject toProject;
    // Without a coordinate system the converter stays empty, so no conversion from latitude and
    // longitude is on offer.
    if (!GlobalCS.isEmpty())
        toProject = [](double lat, double lon, double& east, double& north)
        {
            GPSLatLon2EastNorth(lat, lon, east, north);
            return true;
        };
    mx::view::observerPosition(X, Y, centre, toProject);
    // Must follow observerPosition, which may have changed X and Y. A point off the model returns
    // below before any button or stored point is touched.
    const double surface = GetZFromXY(X, Y);
    // An eye at the no-surface height would look at nothing from 10 km below the model.
    if (surface < kNoSurfaceZ + 9.0)
    {
        ShowMessage("Out of model");
        return;
    }
    const auto view = mx::view::observerView(X, Y, surface, eyeHeight_m, azimuth_deg);
    TFormOv3& form = *FormOv3;
    MEASUREOROBSERVER = 1;
    // Any index from 0 up makes LookAtBtnClick use the Selected coordinates, so the points need
    // not have been picked in the view.
    SelectedIDX = 0;
    // Set before the handler runs, since it reads this state. The observer and target button
    // checked next is released again by that handler once it has its points.
    form.LookAtBtn->setChecked(true);
    form.SelectObservertargetBtn->setChecked(true);
    if (!ConfiguredForSolar)
        mx::shell::setControlVisible(form.LookAtBtn, true);
    for (int i = 0; i < 3; ++i)
    {
        // Project to local: with an offset of 1000, an eye at 1500 is stored as 500.
        xyzArray1[i] = view.eye[i] - OC(i);
        xyzArray2[i] = view.target[i] - OC(i);
    }
    SelectedX1 = xyzArray1[0];
    SelectedY1 = xyzArray1[1];
    SelectedZ1 = xyzArray1[2];
    SelectedX2 = xyzArray2[0];
    SelectedY2 = xyzArray2[1];
    SelectedZ2 = xyzArray2[2];
    form.LookAtBtnClick(nullptr);
}

void TFormOv3::ObsElevSpinButtonDownClick(QObject* /*Sender*/)
{
    SetObserverElevation(-0.5f);
}

void TFormOv3::ObsElevSpinButtonUpClick(QObject* /*Sender*/)
{
    SetObserverElevation(0.5f);
}

void TFormOv3::ObserverElevationlabelMouseDown(QObject* /*Sender*/)
{
    std::string answer = "0.";
    if (!MyInputQuery("Set observer elevation", "Please define the observer elevation (m)", answer))
        return;
    // The answer is the wanted height, so the current one is subtracted: 1.7 entered at 0.5 passes
    // a step of 1.2.
    SetObserverElevation(mx::view::parseObserverElevation(answer) - ObserverElevation);
}

void TFormOv3::InvertObserverTargetClick(QObject* /*Sender*/)
{
    for (int i = 0; i < 3; ++i)
        SSetTextOv3(i, "");
    // Swapped before the elevation is reset, because that call re-aims the view from these arrays.
    std::swap_ranges(xyzArray1, xyzArray1 + 3, xyzArray2);
    // The elevation was the old observer's; the new one stands on its own point.
    SetObserverElevation(-ObserverElevation);
}

void TFormOv3::Setobserver1Click(QObject* /*Sender*/)
{
    std::string answer;
    bool answered = false;
    {
        // The inner block ends this guard as soon as the dialog closes, before the answer is used.
        const mx::shell::InputBlockedWhileDialog blocked(true);
        answered =
            MyInputQuery("Set observer", "Observer location (X ,Y, Z and direction in degrees)", answer);
    }
    if (!answered)
        return;
    const auto observer = mx::view::parseObserverAnswer(answer);
    if (!observer)
    {
        ShowMessage("Please give the observer location as X and Y, optionally followed by the eye height and "
                    "the direction in degrees");
        return;
    }
    KorvelSetObserver(observer->x, observer->y, observer->eyeHeight_m, observer->azimuth_deg);
}

void TFormOv3::MyViewTopClick(QObject* /*Sender*/)
{
    // Look-at has to end first, so that the orbit camera is the active one when it is turned.
    leaveLookAt(*this);
    // Sets absolute angles: 90 degrees of tilt looks straight down, and the other two return to 0.
    Ov3d_RotateCamera(0, 90, 0, 0);
    GetCameraAnglesClick(nullptr);
    DisplayAzimuth();
    if (MeasuringsMenu)
        MeasuringsMenu->menuAction()->setVisible(!LookAtBtn->isChecked());
    Ov3d_RenderOpenGLScene();
}

void connectObserverCommands(TFormOv3& form)
{
    bindCommand(form, form.MyViewTop, &TFormOv3::MyViewTopClick);
    bindCommand(form, form.Setobserver1, &TFormOv3::Setobserver1Click);
    bindCommand(form, form.InvertObserverTarget, &TFormOv3::InvertObserverTargetClick);
    if (form.ObsElevSpinButton)
    {
        bindCommand(form, form.ObsElevSpinButton->findChild<QToolButton*>("ObsElevSpinButtonDown"),
                    &TFormOv3::ObsElevSpinButtonDownClick);
        bindCommand(form, form.ObsElevSpinButton->findChild<QToolButton*>("ObsElevSpinButtonUp"),
                    &TFormOv3::ObsElevSpinButtonUpClick);
    }
    if (form.ObserverElevationlabel)
        form.ObserverElevationlabel->installEventFilter(
            new ElevationLabelPress(form, form.ObserverElevationlabel));
}
