// The program as connectAllCommands assembles it: every menu item and tool button runs a command
// or waits, hidden, for its command to land; every call a library makes upward is answered (the
// windows' interfaces joined, the hooks set, the observer lists joined); and the click router
// holds each library's steps and handlers, none refused.
#include "measure/MeasureEvents.h"
#include "measure/MeasureState.h"
#include "measure/MeasureUi.h"
#include "models/ModelEvents.h"
#include "panels/PanelLabels.h"
#include "shell/ClickRouter.h"
#include "shell/ShellEvents.h"
#include "shell/ShellHooks.h"
#include "shell/forms/BindCommand.h"
#include "shell/forms/ControlsAwaitingCommands.h"
#include "shell/forms/Unit1.h"
#include "view/ViewEvents.h"
#include "view/ViewUi.h"

#include "support/MainFormSession.h"
#include "support/ScriptedDialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A menu item or tool bar control with the name a failure shows.
struct Control
{
    std::string name;
    QObject* object = nullptr;
    bool visible = false;
};

void collectMenu(const QMenu* menu, bool shown, std::vector<Control>& found)
{
    for (QAction* item : menu->actions())
    {
        if (item->isSeparator())
            continue;
        const bool visible = shown && item->isVisible();
        if (item->menu()) // a sub-menu's item opens it: its own items run the commands
            collectMenu(item->menu(), visible, found);
        else
            found.push_back({item->objectName().toStdString(), item, visible});
        if (item->menu() && mx::shell::awaitsItsCommand(item))
            found.push_back({item->objectName().toStdString(), item, visible});
    }
}

// Every item of the menu bar and the pop-up menus, and every button of the tool bar.
std::vector<Control> controlsOf(TFormOv3& form)
{
    std::vector<Control> found;
    for (QAction* menu : form.MainMenu1->actions())
        if (menu->menu())
            collectMenu(menu->menu(), menu->isVisible(), found);
    for (const QMenu* popup : {form.PopupMenu1, form.DigitizeDropdownMnu, form.ShiftRightClickPopupmenu})
        collectMenu(popup, true, found);
    for (QAction* slot : form.ToolBar1->actions())
    {
        QWidget* widget = form.ToolBar1->widgetForAction(slot);
        if (!widget)
            continue;
        std::vector<QWidget*> parts{widget};
        if (!qobject_cast<QAbstractButton*>(widget)) // a spin button's arrows
            for (QAbstractButton* button : widget->findChildren<QAbstractButton*>())
                parts.push_back(button);
        for (QWidget* part : parts)
            if (qobject_cast<QAbstractButton*>(part) || mx::shell::awaitsItsCommand(part))
                found.push_back({part->objectName().toStdString(), part, slot->isVisible()});
    }
    return found;
}

// The items the menus list with their hints though they have no action: shown disabled, so that
// nothing pretends to work.
bool listedWithoutAction(const Control& c)
{
    return c.name == "Cleanfacades1";
}

// Every control runs a command, unless it waits for its command: then it is hidden; or it is
// listed without an action: then it is disabled and runs nothing.
void expectEveryControlBoundOrHidden(TFormOv3& form, const char* state)
{
    SCOPED_TRACE(state);
    const std::vector<Control> controls = controlsOf(form);
    ASSERT_GT(controls.size(), 100u);
    for (const Control& c : controls)
    {
        SCOPED_TRACE(c.name);
        if (listedWithoutAction(c))
        {
            const auto* item = qobject_cast<const QAction*>(c.object);
            ASSERT_NE(item, nullptr);
            EXPECT_FALSE(item->isEnabled()) << "has no action but is enabled";
            EXPECT_FALSE(isBoundToCommand(c.object)) << "is listed without an action but runs one";
        }
        else if (mx::shell::awaitsItsCommand(c.object))
            EXPECT_FALSE(c.visible) << "waits for its command but is shown";
        else
            EXPECT_TRUE(isBoundToCommand(c.object)) << "runs no command";
    }
}

} // namespace

TEST(AssembledProgram, EveryMenuItemAndToolButtonRunsACommandOrWaitsHiddenForIt)
{
    test::DialogScriptGuard dialogs;
    test::MainFormSession session;
    TFormOv3& form = session.form();
    expectEveryControlBoundOrHidden(form, "at start");

    // The solar-planning configuration hides and shows again a set of them; opening the File
    // menu decides on a few more.
    form.CofigireforSolarPlanning1->trigger();
    expectEveryControlBoundOrHidden(form, "configured for solar planning");
    form.CofigireforSolarPlanning1->trigger();
    Q_EMIT form.Files1->aboutToShow();
    Q_EMIT form.DigitizeDropdownMnu->aboutToShow();
    expectEveryControlBoundOrHidden(form, "configured for everything, menus opened");
}

// File > "Facade photos" lists "Clean facades" with its hint after its two commands; it has no
// action, so it is shown disabled.
TEST(AssembledProgram, CleanFacadesIsListedDisabledWithItsHint)
{
    test::DialogScriptGuard dialogs;
    test::MainFormSession session;
    TFormOv3& form = session.form();
    const QList<QAction*> items = form.AddFacacephotos1Menu->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0], form.CreateFacadeContainer);
    EXPECT_EQ(items[1], form.ShowHideFacadeImageLocation);
    QAction* clean = items[2];
    EXPECT_EQ(clean, form.Cleanfacades1);
    EXPECT_EQ(clean->text().toStdString(), "Clean facades");
    EXPECT_EQ(clean->statusTip().toStdString(), "Delete  all images tooo close or too far");
    EXPECT_TRUE(clean->isVisible());
    EXPECT_FALSE(clean->isEnabled());
}

TEST(AssembledProgram, EveryCallUpwardIsAnsweredAndEveryClickStepRegistered)
{
    test::DialogScriptGuard dialogs;
    test::MainFormSession session;

    // The windows' answers to measuring and the view.
    EXPECT_NE(mx::measure::joinedMeasureUi(), nullptr);
    EXPECT_NE(mx::view::viewUi(), nullptr);
    // The hooks of the shell.
    const mx::shell::ShellHooks& hooks = mx::shell::hooks();
    EXPECT_TRUE(hooks.exitProcess);
    EXPECT_TRUE(hooks.openStartupModel);
    EXPECT_TRUE(hooks.appMessage);
    EXPECT_TRUE(hooks.showListing);
    EXPECT_TRUE(mx::panels::labelTickObserverSet());
    // The observer lists the lower libraries notify.
    const auto& model = mx::models::modelEvents();
    EXPECT_FALSE(model.sceneCleared.empty());
    EXPECT_FALSE(model.colladaModelRead.empty());
    EXPECT_FALSE(model.modelPlaced.empty());
    EXPECT_FALSE(model.modelOpened.empty());
    EXPECT_FALSE(model.colladaWritten.empty());
    EXPECT_FALSE(mx::shell::shellEvents().formSetUp.empty());
    EXPECT_FALSE(mx::shell::shellEvents().filesMenuOpening.empty());
    EXPECT_FALSE(mx::view::viewEvents().observerElevationChanged.empty());
    EXPECT_FALSE(mx::measure::measureEvents().facadeLinePicked.empty());

    // The click router: each library's steps in their order, one owner for each engine pick.
    const auto& router = mx::shell::clickRouter();
    EXPECT_EQ(router.clickStepNames(),
              (std::vector<std::string>{"drag start", "view pick", "billboard move", "view read-out",
                                        "photo look-up", "billboard place", "exchange point"}));
    for (const auto kind : {mx::shell::PickKind::RubberBandDone, mx::shell::PickKind::MeasureItem,
                            mx::shell::PickKind::Billboard, mx::shell::PickKind::SphereMarker})
        EXPECT_EQ(router.pickHandlerOwner(kind), "measure") << static_cast<int>(kind);
    EXPECT_EQ(router.shiftRightClickOwner(), "models");
    EXPECT_TRUE(router.refusedRegistrations().empty()) << router.refusedRegistrations().front();
}

// Code that shows or removes the panel labels (a construction export, a panel move) ticks
// "Show labels" as the user's own choice does.
TEST(AssembledProgram, LabelsShownByCodeTickShowLabels)
{
    test::DialogScriptGuard dialogs;
    test::MainFormSession session;
    AddNamesToPanels(1);
    EXPECT_TRUE(session.form().ShowpanelsNamesMnu->isChecked());
    AddNamesToPanels(0);
    EXPECT_FALSE(session.form().ShowpanelsNamesMnu->isChecked());
}
