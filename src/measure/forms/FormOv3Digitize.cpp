// The digitize tool button, its drop-down items, and the digitizing tool of the click router:
// while a mode is armed, the view's click dispatcher adds a vertex at each left or right press.
#include "measure/forms/FormOv3Measure.h"

#include "measure/DigitizeClicks.h"
#include "measure/DigitizeModes.h"
#include "measure/MeasureState.h"
#include "shell/ClickRouter.h"
#include "shell/ShellState.h"
#include "shell/forms/BindCommand.h"
#include "shell/forms/Unit1.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QToolButton>

void TFormOv3::DigitizeBtnClick(QObject* /*Sender*/)
{
    mx::measure::digitizeButtonPressed();
    // A dismissed drop-down leaves no mode armed; a chosen item arms its mode after it closes.
    mx::measure::digitizeMenuClosed();
    DigitizeDropdownMnu->popup(QCursor::pos() + QPoint(0, 30));
}

void TFormOv3::DigitizeDropdownMnuPopup(QObject* /*Sender*/)
{
    mx::measure::resetDigitizeMode();
    for (QAction* item : {Line1, PolygonMnu, Polygonwiththickness1, FlytrroughDigitize, AreaMnu, BlockMenu,
                          N1, Facade1, Abortpopup})
        if (item)
            item->setVisible(!ConfiguredForSolar);
}

void TFormOv3::Roofs1Click(QObject* /*Sender*/)
{
    mx::measure::armRoofs();
}

void TFormOv3::Line1Click(QObject* /*Sender*/)
{
    mx::measure::armLine();
}

void TFormOv3::Eelevatedpolygon1Click(QObject* /*Sender*/)
{
    mx::measure::armElevatedPolygon();
}

void TFormOv3::PolygonMnuClick(QObject* /*Sender*/)
{
    mx::measure::armPolygon();
}

void TFormOv3::Polygonwiththickness1Click(QObject* /*Sender*/)
{
    mx::measure::armPolygonWithThickness();
}

void TFormOv3::FlytrroughDigitizeClick(QObject* /*Sender*/)
{
    mx::measure::armFlytrough();
}

void TFormOv3::AreaMnuClick(QObject* /*Sender*/)
{
    mx::measure::armArea();
}

void TFormOv3::BlockMenuClick(QObject* /*Sender*/)
{
    mx::measure::armBlock();
}

void TFormOv3::Facade1Click(QObject* /*Sender*/)
{
    mx::measure::armFacade();
}

void TFormOv3::AbortpopupClick(QObject* /*Sender*/)
{
    mx::measure::abortDigitizing();
}

namespace
{

// The digitizing tool: armed by the drop-down's items, left when the shape is finished or the
// mode aborted. While it is active each press adds a vertex at the point the view's read-out
// picked; the end of a shape ends the click and keeps the press from the engine.
void registerDigitizeTool()
{
    mx::shell::ClickTool tool;
    tool.name = mx::measure::kDigitizeToolName;
    tool.enterModes = {.digiArmed = true};
    tool.leaveModes = {.digiArmed = false};
    tool.click = [](mx::shell::ClickContext& click)
    {
        using mx::measure::DigitizeButton;
        const DigitizeButton button = click.button == mx::shell::MouseButton::Left ? DigitizeButton::Left
                                      : click.button == mx::shell::MouseButton::Right
                                          ? DigitizeButton::Right
                                          : DigitizeButton::Middle;
        const mx::measure::DigitizeStep step = mx::measure::digitizeClick(button, click.point);
        click.eatPress = click.eatPress || step.eatPress;
        return step.endClick ? mx::shell::Flow::Done : mx::shell::Flow::Continue;
    };
    mx::shell::clickRouter().registerTool(std::move(tool));
}

} // namespace

void connectDigitizeCommands(TFormOv3& form)
{
    bindCommand(form, form.DigitizeBtn, &TFormOv3::DigitizeBtnClick);
    bindCommand(form, form.DigitizeDropdownMnu, &TFormOv3::DigitizeDropdownMnuPopup);
    // Opening the marking menu of a Shift+right click resets the digitizing kind as well.
    bindCommand(form, form.ShiftRightClickPopupmenu, &TFormOv3::DigitizeDropdownMnuPopup);
    bindCommand(form, form.Roofs1, &TFormOv3::Roofs1Click);
    bindCommand(form, form.Line1, &TFormOv3::Line1Click);
    bindCommand(form, form.Eelevatedpolygon1, &TFormOv3::Eelevatedpolygon1Click);
    bindCommand(form, form.PolygonMnu, &TFormOv3::PolygonMnuClick);
    bindCommand(form, form.Polygonwiththickness1, &TFormOv3::Polygonwiththickness1Click);
    bindCommand(form, form.FlytrroughDigitize, &TFormOv3::FlytrroughDigitizeClick);
    bindCommand(form, form.AreaMnu, &TFormOv3::AreaMnuClick);
    bindCommand(form, form.BlockMenu, &TFormOv3::BlockMenuClick);
    bindCommand(form, form.Facade1, &TFormOv3::Facade1Click);
    bindCommand(form, form.Abortpopup, &TFormOv3::AbortpopupClick);
    registerDigitizeTool();
}
