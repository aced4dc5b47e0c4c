#include "measure/forms/FormOv3Clicks.h"

#include "measure/BillboardClicks.h"
#include "measure/MeasureState.h"
#include "measure/ViewClicks.h"
#include "measure/forms/FormOv3LookAt.h"
#include "measure/forms/FormOv3Place.h"
#include "view/Billboards.h"
#include "measure/forms/FormOv3Place.h"
#include "view/Billboards.h"
#include "shell/KorvelMessages.h"
#include "shell/ShellGlobals.h"
#include "shell/ShellHooks.h"
#include "shell/forms/Unit1.h"

#include <QApplication>
#include <QClipboard>
#include <QMouseEvent>
#include <QToolButton>

namespace
{

mx::measure::ViewClick::Button buttonOf(Qt::MouseButton button)
{
    if (button == Qt::RightButton)
        return mx::measure::ViewClick::Button::Right;
    if (button == Qt::MiddleButton)
        return mx::measure::ViewClick::Button::Middle;
    return mx::measure::ViewClick::Button::Left;
}

} // namespace

void connectViewClicks(TFormOv3 &form)
{
    auto &hooks = mx::measure::viewClickHooks();
    hooks.setClipboard = [](const std::string &text)
    { QApplication::clipboard()->setText(QString::fromStdString(text)); };
    hooks.raiseMainWindow = [&form]
    {
        form.raise();
        form.activateWindow();
    };
    hooks.moveBillboard = [](const double local[3])
    {
        mx::measure::moveBillboards(GlobalSelectedIdx, mx::measure::moveBillboard(), local);
        COUNT += 10;
        mx::measure::setMoveBillboard(0);
    };
    hooks.placeBillboard = [](const double local[3]) { return mx::measure::placeBillboardAt(local); };
    auto &labels = mx::measure::billboardClickHooks();
    if (!labels.askLabel)
        labels.askLabel = []
        {
            mx::measure::LabelChoice choice;
            choice.ok = MyInputQuery("Billboard", "Label text", choice.name);
            return choice;
        };
    connectPlaceCommands(form);
    if (!mx::measure::measureHooks().makeBillboard)
        mx::measure::measureHooks().makeBillboard = [](const double position[3], const double pivot[3],
                                                       const std::string &name, const float rgb[3],
                                                       bool measuring, bool icon)
        { return MakeBillboard(position, pivot, name, rgb, measuring, icon); };
    if (form.LookAtBtn)
        QObject::connect(form.LookAtBtn, &QToolButton::clicked, &form, [&form] { LookAtBtnClick(form); });
    mx::measure::measureHooks().lookAt = [&form]
    {
        form.LookAtBtn->setChecked(true);
        LookAtBtnClick(form);
    };
    auto next = mx::shell::hooks().appMessage;
    mx::shell::hooks().appMessage = [next](TFormOv3 &main, QObject *watched, QEvent *event)
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::MouseButtonPress && widget && main.ViewPanel &&
            main.ViewPanel->isAncestorOf(widget))
        {
            const bool used = next && next(main, watched, event);
            const auto *press = static_cast<QMouseEvent *>(event);
            const QPoint at = widget->mapTo(main.ViewPanel, press->position().toPoint());
            mx::measure::ViewClick click;
            click.button = buttonOf(press->button());
            click.shift = press->modifiers() & Qt::ShiftModifier;
            click.alt = press->modifiers() & Qt::AltModifier;
            click.ctrl = press->modifiers() & Qt::ControlModifier;
            click.x = at.x();
            click.y = at.y();
            click.yBelowStrip = at.y() - 30;
            mx::measure::viewPanelMouseActivate(click);
            return used || click.eatPress;
        }
        return next && next(main, watched, event);
    };
}
