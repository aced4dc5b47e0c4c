// The click and key router on its own, with fake tools and a recording engine-flag writer, and
// through the main window with the real engine.
#include "shell/ClickRouter.h"

#include "engine/ov3dx.h"
#include "shell/ShellState.h"
#include "shell/forms/Unit1.h"
#include "support/Fixtures.h"
#include "support/MainFormSession.h"
#include "support/QtApp.h"
#include "support/ViewInput.h"
#include "support/Wait.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace
{

using mx::shell::ClickContext;
using mx::shell::ClickRouter;
using mx::shell::ClickTool;
using mx::shell::EnginePick;
using mx::shell::Flow;
using mx::shell::KeyContext;
using mx::shell::PickKind;

// A router of its own whose engine flags land in a list.
struct RouterFixture : ::testing::Test
{
    // The router writes its modes into these globals, which outlive the fixture. They are reset
    // before and after each test, so no test sees the modes of another.
    RouterFixture()
    {
        DigiArmed = BILLBOARDMODE = false;
        MOVEBILLBOARD = 0;
        // Replaces the writer that would reach the engine, so the tests need no engine and can
        // check the order of the writes.
        router.setEngineFlagWriter([this](int flag, int value) { flags.emplace_back(flag, value); });
    }
    ~RouterFixture() override
    {
        DigiArmed = BILLBOARDMODE = false;
        MOVEBILLBOARD = 0;
    }

    // A step that records its name and returns flow.
    mx::shell::ClickStep step(const std::string& name, Flow flow = Flow::Continue)
    {
        // Name and flow are copied into the step, because it runs long after this call's arguments
        // are gone.
        return [this, name, flow](ClickContext&)
        {
            ran.push_back(name);
            return flow;
        };
    }
    // A tool that notes its click, its entering and its leaving in the same list as the steps, so
    // their order can be compared. It sets no modes and keeps the default rank; tests change these
    // where they need to.
    ClickTool tool(const std::string& name, Flow flow = Flow::Continue)
    {
        ClickTool t;
        t.name = name;
        t.click = step(name, flow);
        t.entered = [this, name] { ran.push_back("enter " + name); };
        t.left = [this, name] { ran.push_back("leave " + name); };
        return t;
    }

    ClickRouter router;
    std::vector<std::pair<int, int>> flags;
    std::vector<std::string> ran;
};

} // namespace

TEST(EnginePickCode, KindAndIndexOfEveryRange)
{
    struct Case
    {
        long long wParam;
        PickKind kind;
        int index;
    };
    // Codes from 1000, 2000 and 3000 carry the index as the distance from that start. Measure
    // items and billboards with an index of 1000 or more use 1000000 and 2000000 instead, so
    // 1001234 is measure item 1234. Code 3 and the unknown codes refer to no item and give -1.
    const Case cases[] = {
        {3, PickKind::RubberBandDone, -1},
        {1000, PickKind::MeasureItem, 0},
        {1999, PickKind::MeasureItem, 999},
        {1000000 + 1234, PickKind::MeasureItem, 1234},
        {2000, PickKind::Billboard, 0},
        {2999, PickKind::Billboard, 999},
        {2000000 + 1500, PickKind::Billboard, 1500},
        {3000, PickKind::SphereMarker, 0},
        {3042, PickKind::SphereMarker, 42},
        {0, PickKind::Other, -1},
        {999, PickKind::Other, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.wParam);
        const EnginePick pick = mx::shell::decodeEnginePick(c.wParam);
        EXPECT_EQ(pick.kind, c.kind);
        EXPECT_EQ(pick.index, c.index);
        EXPECT_EQ(pick.code, c.wParam);
    }
}

TEST_F(RouterFixture, ClickRunsPreStepsThenTheActiveToolThenFallbacksUntilOneIsDone)
{
    // The steps are added in the reverse of the order they run in, so the ranks decide and not the
    // order of the calls.
    router.addClickStep("fallback", mx::shell::kClickRankFallback, step("fallback"));
    router.addClickStep("pick", mx::shell::kClickRankPick, step("pick"));
    router.addClickStep("read-out", mx::shell::kClickRankReadout, step("read-out"));
    router.registerTool(tool("digitize"));
    ClickTool early = tool("move", Flow::Done);
    // A tool's click normally runs after the read-out. This rank puts it between the pick and the
    // read-out.
    early.clickRank = mx::shell::kClickRankPick + 1; // acts before the read-out and ends the click
    router.registerTool(early);

    ClickContext click;
    router.click(click);
    EXPECT_EQ(ran, (std::vector<std::string>{"pick", "read-out", "fallback"})); // no tool active

    ASSERT_TRUE(router.activate("digitize"));
    // Activating the tool has already noted "enter digitize", so the list is emptied before the
    // click.
    ran.clear();
    router.click(click);
    EXPECT_EQ(ran, (std::vector<std::string>{"pick", "read-out", "digitize", "fallback"}));

    router.activate("move");
    ran.clear();
    router.click(click);
    // Flow::Done from the tool ends the click, so neither the read-out nor the fallback runs. The
    // tool digitize is no longer active and is not asked.
    EXPECT_EQ(ran, (std::vector<std::string>{"pick", "move"}));

    // A step registered again under its name replaces the first.
    router.addClickStep("pick", mx::shell::kClickRankPick, step("pick again"));
    ran.clear();
    router.click(click);
    EXPECT_EQ(ran, (std::vector<std::string>{"pick again", "move"}));
}

TEST_F(RouterFixture, ToolsSetTheirModesOverTheIdleModesAndLeaveBeforeTheNextEnters)
{
    ClickTool roof = tool("roof");
    // Only the fields named here differ from their defaults, so this tool arms digitizing and sets
    // one engine flag.
    roof.enterModes = {.digiArmed = true, .engineFlags = {{OV3D_FLAG_MESH_LOCATION_MODE, 0}}};
    ClickTool measure = tool("measure");
    measure.enterModes = {.engineFlags = {{OV3D_FLAG_MESH_LOCATION_MODE, 1}}};
    measure.leaveModes = {.engineFlags = {{OV3D_FLAG_SELECTION_MODE, 0}}};
    router.registerTool(roof);
    router.registerTool(measure);

    ASSERT_TRUE(router.activate("roof"));
    EXPECT_TRUE(DigiArmed);
    EXPECT_EQ(router.activeTool(), "roof");

    // Drops what activating roof wrote, so the lists below hold the change of tool alone.
    flags.clear();
    ran.clear();
    ASSERT_TRUE(router.activate("measure"));
    EXPECT_FALSE(DigiArmed); // the idle modes come between the tools
    // The same flag is written twice: 0 by the idle modes, then 1 by the new tool. In the other
    // order the idle value would undo the tool's mode.
    EXPECT_EQ(flags, (std::vector<std::pair<int, int>>{{OV3D_FLAG_MESH_LOCATION_MODE, 0},
                                                       {OV3D_FLAG_MESH_LOCATION_MODE, 1}}));
    EXPECT_EQ(ran, (std::vector<std::string>{"leave roof", "enter measure"}));

    // Set by hand and not by a tool, to show that the idle modes clear it all the same.
    BILLBOARDMODE = true;
    flags.clear();
    router.deactivate();
    EXPECT_EQ(router.activeTool(), "");
    EXPECT_FALSE(BILLBOARDMODE);
    // The tool's own leave modes come first and the idle modes after them, so the idle state has
    // the last word.
    EXPECT_EQ(flags, (std::vector<std::pair<int, int>>{{OV3D_FLAG_SELECTION_MODE, 0},
                                                       {OV3D_FLAG_MESH_LOCATION_MODE, 0}}));

    // An unknown tool changes nothing.
    flags.clear();
    router.activate("roof");
    // The name is checked before anything is left, so a failed call neither leaves roof nor writes
    // the idle modes.
    EXPECT_FALSE(router.activate("no such tool"));
    EXPECT_EQ(router.activeTool(), "roof");
    EXPECT_TRUE(DigiArmed);

    // A change while the tool stays.
    router.applyModes({.moveBillboard = 2});
    EXPECT_EQ(MOVEBILLBOARD, 2);
    EXPECT_EQ(router.activeTool(), "roof");
}

TEST_F(RouterFixture, ToolThatFinishesInItsClickLetsTheLaterStepsRun)
{
    ClickTool shape = tool("shape");
    shape.enterModes = {.digiArmed = true};
    shape.click = [this](ClickContext& click)
    {
        ran.push_back("last vertex");
        click.eatPress = true;
        // The tool ends itself while its own click is running. The router must therefore not count
        // on an active tool once the step returns.
        router.deactivate();
        return Flow::Continue;
    };
    router.registerTool(shape);
    router.addClickStep("fallback", mx::shell::kClickRankFallback, step("fallback"));
    router.activate("shape");
    ran.clear();

    ClickContext click;
    router.click(click);
    // Leaving happens inside the click, so it is noted before the fallback. The fallback still
    // runs because the tool returned Continue.
    EXPECT_EQ(ran, (std::vector<std::string>{"last vertex", "leave shape", "fallback"}));
    EXPECT_TRUE(click.eatPress);
    EXPECT_FALSE(DigiArmed);
}

TEST_F(RouterFixture, EngineMessagesReachTheToolFirstThenTheStandingHandlerOfTheirKind)
{
    std::vector<std::string> got;
    // The return value tells the router whether the message was dealt with, and engineMessage
    // passes it on: index 7 gives false below.
    router.registerPickHandler(PickKind::Billboard, "menu",
                               [&](const EnginePick& pick)
                               {
                                   got.push_back("billboard " + std::to_string(pick.index));
                                   // A billboard that cannot be read leaves the message unhandled.
                                   return pick.index != 7;
                               });
    router.registerPickHandler(PickKind::RubberBandDone, "measure",
                               [&](const EnginePick&)
                               {
                                   got.push_back("band");
                                   return true;
                               });
    router.registerShiftRightClickHandler("marking",
                                          [&](int x, int y)
                                          {
                                              got.push_back("vertex menu at " + std::to_string(x) + "," +
                                                            std::to_string(y));
                                              return true;
                                          });

    // Message 1031 carries a pick code in its second argument, so 2003 is billboard 3. Message
    // 1033 carries the x and y of a Shift+right click. Another number, such as 1040, is not
    // handled.
    EXPECT_TRUE(router.engineMessage(1031, 2003, 1));
    EXPECT_FALSE(router.engineMessage(1031, 2007, 1));
    EXPECT_TRUE(router.engineMessage(1031, 3, 0));    // lParam 0: handled, nothing done
    EXPECT_TRUE(router.engineMessage(1031, 1005, 1)); // a kind nobody registered
    EXPECT_TRUE(router.engineMessage(1033, 640, 480));
    EXPECT_FALSE(router.engineMessage(1040, 1, 1));
    EXPECT_EQ(got, (std::vector<std::string>{"billboard 3", "billboard 7", "vertex menu at 640,480"}));

    ClickTool select = tool("select");
    // Takes billboards and declines the rest, so both ways through the router are covered.
    select.pick = [&](const EnginePick& pick)
    {
        got.push_back("tool " + std::to_string(pick.index));
        return pick.kind == PickKind::Billboard;
    };
    router.registerTool(select);
    router.activate("select");
    got.clear();
    router.engineMessage(1031, 2004, 1); // the tool takes it
    router.engineMessage(1031, 3, 1);    // the tool leaves it to the standing handler
    // The tool sees both messages. Its true for billboard 4 keeps the "menu" handler from running,
    // and its false for the rubber band, which has index -1, lets "band" follow.
    EXPECT_EQ(got, (std::vector<std::string>{"tool 4", "tool -1", "band"}));
}

// Each kind of engine pick and the Shift+right click has one owner: the owner's new window
// replaces its handler, another library's registration is refused and the first one stays.
TEST_F(RouterFixture, ASecondOwnerOfAPickKindIsRefusedAndTheFirstStays)
{
    std::vector<std::string> got;
    // Builds a handler that notes the given name, so got shows which registration is in force.
    auto handler = [&got](const std::string& name)
    {
        return [&got, name](const EnginePick&)
        {
            got.push_back(name);
            return true;
        };
    };
    EXPECT_TRUE(router.registerPickHandler(PickKind::RubberBandDone, "measure", handler("measure")));
    EXPECT_FALSE(router.registerPickHandler(PickKind::RubberBandDone, "clicks", handler("clicks")));
    // Registering again under the same owner succeeds and replaces the handler, as a window opened
    // anew needs.
    EXPECT_TRUE(router.registerPickHandler(PickKind::RubberBandDone, "measure", handler("measure again")));
    EXPECT_TRUE(router.registerShiftRightClickHandler("marking", [](int, int) { return true; }));
    EXPECT_FALSE(router.registerShiftRightClickHandler("menu", [](int, int) { return true; }));

    router.engineMessage(1031, 3, 1);
    EXPECT_EQ(got, std::vector<std::string>{"measure again"});
    EXPECT_EQ(router.pickHandlerOwner(PickKind::RubberBandDone), "measure");
    EXPECT_EQ(router.shiftRightClickOwner(), "marking");
    // Refusals are kept in the order they happened, each naming the refused owner and the one that
    // stands.
    EXPECT_EQ(router.refusedRegistrations(),
              (std::vector<std::string>{"finished rubber band: clicks refused, measure stands",
                                        "Shift+right click: menu refused, marking stands"}));
    router.clear();
    EXPECT_TRUE(router.refusedRegistrations().empty());
}

// The input block of a dialog is set for the dialog's life and lifted after it, the keys held
// off with it when asked.
TEST(InputBlock, SetWhileTheDialogIsOpenAndLiftedAfterIt)
{
    auto& router = mx::shell::clickRouter();
    std::vector<std::pair<int, int>> flags;
    router.setEngineFlagWriter([&flags](int flag, int value) { flags.emplace_back(flag, value); });
    {
        // The argument asks for the keys to be held off as well. The end of the block destroys the
        // object, and this lifts the block again.
        const mx::shell::InputBlockedWhileDialog blocked(true);
        EXPECT_TRUE(STOPKEYACTIVITY);
    }
    EXPECT_FALSE(STOPKEYACTIVITY);
    {
        const mx::shell::InputBlockedWhileDialog blocked;
        EXPECT_FALSE(STOPKEYACTIVITY);
    }
    // The router is shared by the whole program and its writer refers to the local list, so the
    // real writer must be back before this test ends.
    router.setEngineFlagWriter(Ov3d_WriteFlag);
    // Each of the two blocks writes 1 when it begins and 0 when it ends, with or without the keys.
    EXPECT_EQ(flags, (std::vector<std::pair<int, int>>{{295, 1}, {295, 0}, {295, 1}, {295, 0}}));
}

TEST_F(RouterFixture, KeysGoToTheActiveToolThenTheStandingStepsUntilOneIsDone)
{
    router.addKeyStep("camera",
                      [this](KeyContext& key)
                      {
                          ran.push_back("camera " + std::to_string(key.virtualKey));
                          return Flow::Done;
                      });
    // Stands behind a step that returns Done, so its name must not appear in the list.
    router.addKeyStep("never",
                      [this](KeyContext&)
                      {
                          ran.push_back("never");
                          return Flow::Continue;
                      });
    ClickTool path = tool("path");
    // Takes key 87 only and passes on the others, so both outcomes can be seen.
    path.key = [this](KeyContext& key)
    {
        ran.push_back("path " + std::to_string(key.virtualKey));
        key.eatKey = key.virtualKey == 87;
        return key.eatKey ? Flow::Done : Flow::Continue;
    };
    router.registerTool(path);

    KeyContext left{.virtualKey = 37};
    router.key(left);
    router.activate("path");
    KeyContext w{.virtualKey = 87};
    router.key(w);
    router.key(left);
    // With no tool active, key 37 goes straight to the camera step. With the tool active, 87 ends
    // there, while 37 passes through the tool and still reaches the camera.
    EXPECT_EQ(ran, (std::vector<std::string>{"camera 37", "enter path", "path 87", "path 37", "camera 37"}));
    EXPECT_TRUE(w.eatKey);
    EXPECT_FALSE(left.eatKey);
}

// ---- Through the main window and the real engine ---------------------------------------------

namespace
{

// The main window on the sample house, with the router's registrations of this test.
struct WindowRouter : ::testing::Test
{
    // The sample house is copied into the home before the program starts, and it is opened once
    // the window is there.
    WindowRouter()
        : session({.beforeStart = [](const std::string& home)
                   { GlobalARGVforDebug = test::copySampleHouse(home + "house/"); },
                   .startupOpen = [](TFormOv3& form) { form.ReadModelBtnClick(nullptr); }})
    {
        // The opened model's view is up once the engine's window stands at its size.
        test::waitUntil([this]
                        { return engineView() && engineView()->isVisible() && engineView()->width() > 1; });
    }
    // This runs before the session member is destroyed, so the engine is cleared while the main
    // window still stands.
    ~WindowRouter() override { Ov3d_Clear(); }

    // Gives null while the panel has no child widget, so the callers check it before use.
    QWidget* engineView() { return session.form().ViewPanel->findChild<QWidget*>(); }

    test::MainFormSession session;
};

} // namespace

TEST_F(WindowRouter, PressesOverTheViewReachTheToolAndAnEatenPressNeverReachesTheEngine)
{
    auto& router = mx::shell::clickRouter();
    std::vector<ClickContext> clicks;
    bool eat = true;
    ClickTool measure;
    measure.name = "measure";
    measure.enterModes = {.engineFlags = {{OV3D_FLAG_MESH_LOCATION_MODE, 1}}};
    measure.click = [&](ClickContext& click)
    {
        // Set before the copy is stored. The lambda refers to eat itself, so changing the variable
        // later changes how the next presses are treated.
        click.eatPress = eat;
        clicks.push_back(click);
        return Flow::Done;
    };
    int bands = 0;
    measure.pick = [&](const EnginePick& pick)
    {
        // Adds 1 for a finished rubber band and 0 for another pick.
        bands += pick.kind == PickKind::RubberBandDone;
        return true;
    };
    router.registerTool(measure);
    ASSERT_TRUE(router.activate("measure"));
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_MESH_LOCATION_MODE), 1);

    QWidget* view = engineView();
    ASSERT_NE(view, nullptr);
    const QPoint middle(view->width() / 2, view->height() / 2);
    const QPoint beside = middle + QPoint(20, 0);
    // Eaten: the engine's rubber band never starts.
    test::mouseClick(view, middle, Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier);
    test::mouseClick(view, beside);
    EXPECT_TRUE(test::waitUntil([&] { return clicks.size() == 2u; }));
    EXPECT_EQ(bands, 0);
    // Stops here if a press was lost, because the lines below read the first click.
    ASSERT_EQ(clicks.size(), 2u);
    // The press is given in the coordinates of the engine's widget, but the router reports places
    // in the panel around it.
    const QPoint inPanel = view->mapTo(session.form().ViewPanel, middle);
    EXPECT_EQ(clicks[0].x, inPanel.x());
    EXPECT_EQ(clicks[0].y, inPanel.y());
    // The strip above the picture is 30 pixels high. The engine counts from below it, so the
    // lookup further down takes the same reduced y.
    EXPECT_EQ(clicks[0].yBelowStrip, inPanel.y() - 30);
    EXPECT_TRUE(clicks[0].shift && clicks[0].ctrl && !clicks[0].alt);
    EXPECT_EQ(clicks[0].button, mx::shell::MouseButton::Left);
    // The view's pick step handed the tool the model point under the press.
    int hit = 0;
    double local[3];
    char layer[256], item[256];
    float rgb[3];
    ASSERT_NE(Ov3d_Get_Mesh_Location_At_Point(inPanel.x(), inPanel.y() - 30, &hit, local, layer, item, rgb),
              0);
    EXPECT_TRUE(clicks[0].pointFound);
    // The same lookup at the same point must give the very same numbers, so they are compared
    // without a tolerance.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(clicks[0].point[i], local[i]) << i;

    // Passed on: two clicks finish the band and the engine's 1031 comes back through the router.
    eat = false;
    test::mouseClick(view, middle);
    test::mouseClick(view, beside);
    EXPECT_TRUE(test::waitUntil([&] { return bands == 1; }));

    // "Display Mesh Locations: Off" ends the tool: mesh-location mode 0.
    session.form().Locations_Off->setChecked(true);
    // Checking a radio button from code does not send its clicked signal, so the handler is called
    // directly.
    session.form().Locations_OffClick(session.form().Locations_Off);
    EXPECT_EQ(router.activeTool(), "");
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_MESH_LOCATION_MODE), 0);
}

TEST_F(WindowRouter, KeysArriveAsVirtualKeyCodesOnce)
{
    std::vector<int> keys;
    // Returns Continue, so recording the key does not keep later steps from seeing it.
    mx::shell::clickRouter().addKeyStep("record",
                                        [&](KeyContext& key)
                                        {
                                            keys.push_back(key.virtualKey);
                                            return Flow::Continue;
                                        });
    struct Case
    {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        int virtualKey;
    };
    // The keypad modifier belongs to the plus and minus cases, which stand for the keypad's own
    // codes 107 and 109. A letter has the code of its capital, so W is 87.
    const Case cases[] = {
        {Qt::Key_Escape, Qt::NoModifier, 27},    {Qt::Key_PageUp, Qt::NoModifier, 33},
        {Qt::Key_Left, Qt::NoModifier, 37},      {Qt::Key_Down, Qt::NoModifier, 40},
        {Qt::Key_Plus, Qt::KeypadModifier, 107}, {Qt::Key_Minus, Qt::KeypadModifier, 109},
        {Qt::Key_W, Qt::NoModifier, 87},         {Qt::Key_F8, Qt::NoModifier, 119},
    };
    // Sent to a child of the window: the press passed on to its parents counts once.
    QWidget* receiver = session.form().LabelForHelp;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.virtualKey);
        keys.clear();
        test::keyPress(receiver, c.qtKey, c.modifiers);
        // The list must hold exactly one code, so a press counted again at a parent widget would
        // fail. The braces make a list of one value; parentheses would make a list of that length.
        EXPECT_EQ(keys, std::vector<int>{c.virtualKey});
    }
}
