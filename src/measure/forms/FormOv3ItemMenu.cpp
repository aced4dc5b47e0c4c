// The pop-up menu of a picked measurement, billboard or sphere marker: move (billboards), hide,
// delete, show all; and what the engine's pick of such an item opens.
#include "measure/forms/FormOv3Clicks.h"

#include "engine/ov3dx.h"
#include "measure/BillboardClicks.h"
#include "measure/ItemMenu.h"
#include "measure/MeasureEvents.h"
#include "measure/MeasureRecords.h"
#include "measure/MeasureState.h"
#include "measure/MeasureTexts.h"
#include "measure/forms/UnitIO.h"
#include "photos/FacadeContainers.h"
#include "photos/PhotosState.h"
#include "platform/Paths.h"
#include "shell/ClickRouter.h"
#include "shell/Geodesy.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"
#include "shell/forms/BindCommand.h"
#include "shell/forms/Unit1.h"
#include "view/Billboards.h"

#include <QCursor>
#include <QLabel>
#include <QMenu>
#include <QToolButton>

#include <cstring>

namespace
{

constexpr int kBillboard = 2;

// Ends the selection of measurements and billboards, as releasing its button does.
void endSelection(TFormOv3& form)
{
    form.SelectMeasuringBtn->setChecked(false);
    form.SelectMeasuringBtnClick(nullptr);
}

void armMove(TFormOv3& form, int mode)
{
    mx::measure::setMoveBillboard(mode);
    LabelForHelpCaption = "\tShift+Click for new location";
    form.LabelForHelp->setText(QString::fromStdString(LabelForHelpCaption));
}

void popItemMenu(TFormOv3& form)
{
    form.PopupMenu1->popup(QCursor::pos());
}

// A picked measure item: a facade photo line opens its photo, anything else the pop-up menu.
bool measureItemPicked(TFormOv3& form, const mx::shell::EnginePick& pick)
{
    MEASURE_DATA item{};
    // The read reports success, not the index, so the index is the pick's own.
    const int read = Get_MeasureList_Item(pick.index, &item);
    GlobalSelectedIdx = read < 0 ? read : pick.index;
    GlobalMeasureOrBilboard = 1;
    if (read < 0)
        return true; // an item that cannot be read fills nothing: there is nothing to show
    Display_Measure_Data(GlobalSelectedIdx, &item);
    const std::string id(item.id, strnlen(item.id, sizeof item.id));
    // A facade or report line's id names its photo, or is a key for a photo path too long for an id.
    std::string photo = mx::photos::photoOfLine(id);
    if (photo.empty())
        photo = id;
    if (!mx::platform::isExistingFile(photo))
    {
        popItemMenu(form);
        return true;
    }
    Facade1X = item.vertex1[0] + OC(0);
    Facade1Y = item.vertex1[1] + OC(1);
    Facade1Z = item.vertex1[2] + OC(2);
    Facade2X = item.vertex2[0] + OC(0);
    Facade2Y = item.vertex2[1] + OC(1);
    Facade2Z = item.vertex1[2] + OC(2);
    mx::measure::measureEvents().facadeLinePicked.notify(photo); // the photo window shows it
    return true;
}

// A picked billboard opens the menu; one that cannot be read leaves the message unhandled.
bool billboardPicked(TFormOv3& form, const mx::shell::EnginePick& pick)
{
    char id[80] = "";
    if (!Ov3d_Measure_Billboard_Get_ID(pick.index, id))
        return false; // the index of an earlier pick must not stand for this one
    GlobalSelectedIdx = pick.index;
    GlobalMeasureOrBilboard = kBillboard;
    BILLBOARD_DATA b;
    const bool read = Get_Billboard_Data(GlobalSelectedIdx, b) != 0;
    delete[] b.imagePtr;
    if (!read)
        return false;
    popItemMenu(form);
    return true;
}

bool sphereMarkerPicked(TFormOv3& form, const mx::shell::EnginePick& pick)
{
    char name[256] = "";
    if (!Ov3d_Sphere_Marker_Get_Name(pick.index, name))
        return true;
    GlobalSelectedIdx = pick.index;
    GlobalMeasureOrBilboard = 3;
    double diameter = 0, centre[3] = {};
    float rgb[3] = {}, rgb2[3] = {};
    int secondColour = 0, interval = 0, strobe = 0, visible = 0;
    Ov3d_Sphere_Marker_Get_Data(name, &diameter, centre, rgb, rgb2, &secondColour, &interval, &strobe,
                                &visible);
    popItemMenu(form);
    return true;
}

} // namespace

void TFormOv3::PopupMenu1Popup(QObject* /*Sender*/)
{
    const mx::measure::ItemMenuView view = mx::measure::itemMenuView(GlobalMeasureOrBilboard);
    MoveBillboard->menuAction()->setVisible(view.move);
    Hide1->menuAction()->setVisible(view.hide);
    Showwall1->setVisible(view.showAll);
}

void TFormOv3::MovethisoneClick(QObject* /*Sender*/)
{
    armMove(*this, 1);
}

void TFormOv3::MoveAllgroup1Click(QObject* /*Sender*/)
{
    armMove(*this, 2);
}

void TFormOv3::HideThisoneClick(QObject* /*Sender*/)
{
    if (mx::measure::hidePickedItem(GlobalMeasureOrBilboard, GlobalSelectedIdx))
        Ov3d_RenderOpenGLScene();
}

void TFormOv3::HidegroupClick(QObject* /*Sender*/)
{
    if (mx::measure::hidePickedGroup(GlobalMeasureOrBilboard, GlobalSelectedIdx))
        Ov3d_RenderOpenGLScene();
}

void TFormOv3::DeleteThisOneClick(QObject* /*Sender*/)
{
    mx::measure::deletePickedItem(GlobalMeasureOrBilboard, GlobalSelectedIdx);
    endSelection(*this);
    Ov3d_RenderOpenGLScene();
}

void TFormOv3::DeleteGroupClick(QObject* /*Sender*/)
{
    mx::measure::deletePickedGroup(GlobalMeasureOrBilboard, GlobalSelectedIdx);
    // After a billboard group the selection stays, so the next group can be picked.
    if (GlobalMeasureOrBilboard != kBillboard)
        endSelection(*this);
    Ov3d_RenderOpenGLScene();
}

void TFormOv3::Showwall1Click(QObject* /*Sender*/)
{
    Ov3d_Measure_Billboard_Set_Visible_All(1);
    Ov3d_RenderOpenGLScene();
}

void TFormOv3::Unselect1Click(QObject* /*Sender*/)
{
    endSelection(*this);
}

void TFormOv3::Assignlinks1Click(QObject* /*Sender*/)
{
    // The index of a picked measurement or sphere marker names no billboard.
    if (GlobalMeasureOrBilboard != kBillboard)
        return;
    BILLBOARD_DATA b;
    const bool read = Get_Billboard_Data(GlobalSelectedIdx, b) != 0;
    delete[] b.imagePtr;
    if (!read)
        return;
    mx::measure::editBillboardLinks(std::string(b.id, strnlen(b.id, sizeof b.id)));
}

void connectItemMenu(TFormOv3& form)
{
    bindCommand(form, form.PopupMenu1, &TFormOv3::PopupMenu1Popup);
    bindCommand(form, form.Movethisone, &TFormOv3::MovethisoneClick);
    bindCommand(form, form.MoveAllgroup1, &TFormOv3::MoveAllgroup1Click);
    bindCommand(form, form.HideThisone, &TFormOv3::HideThisoneClick);
    bindCommand(form, form.Hidegroup, &TFormOv3::HidegroupClick);
    bindCommand(form, form.DeleteThisOne, &TFormOv3::DeleteThisOneClick);
    bindCommand(form, form.DeleteGroup, &TFormOv3::DeleteGroupClick);
    bindCommand(form, form.Showwall1, &TFormOv3::Showwall1Click);
    bindCommand(form, form.Unselect1, &TFormOv3::Unselect1Click);
    bindCommand(form, form.Assignlinks1, &TFormOv3::Assignlinks1Click);
    auto& router = mx::shell::clickRouter();
    router.registerPickHandler(mx::shell::PickKind::MeasureItem, "measure",
                               [&form](const mx::shell::EnginePick& pick)
                               { return measureItemPicked(form, pick); });
    router.registerPickHandler(mx::shell::PickKind::Billboard, "measure",
                               [&form](const mx::shell::EnginePick& pick)
                               { return billboardPicked(form, pick); });
    router.registerPickHandler(mx::shell::PickKind::SphereMarker, "measure",
                               [&form](const mx::shell::EnginePick& pick)
                               { return sphereMarkerPicked(form, pick); });
}
