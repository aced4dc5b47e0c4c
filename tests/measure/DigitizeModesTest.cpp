// The digitizing modes the drop-down items arm.
#include "ScriptedMeasureUi.h"

#include "core/PanelStore.h"
#include "engine/ov3dx.h"
#include "measure/DigitizeModes.h"
#include "measure/MeasureState.h"
#include "shell/ShellState.h"

#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

struct ModeCase
{
    const char* item;
    std::function<void()> arm;
    int lineOrPolygon;
    bool line;
    int polygon;
    bool facade, flytrough, measuring;
    double blockDepth;
    float raise;
};

// The modes at a glance, each armed after the drop-down's reset.
const ModeCase kModes[] = {
    {"Roofs", mx::measure::armRoofs, 2, false, 1, false, false, false, 0.1, 0.0f},
    {"Line", mx::measure::armLine, 1, true, 0, false, false, false, 0.0, 0.0f},
    {"Elevated  polygon", mx::measure::armElevatedPolygon, 2, false, 1, false, false, false, 0.0, 0.2f},
    {"Polygon ", mx::measure::armPolygon, 2, false, 1, false, false, false, 0.0, 0.0f},
    {"Polygon with thickness", mx::measure::armPolygonWithThickness, 2, false, 2, false, false, false, 0.0,
     0.0f},
    {"Fly trrough", mx::measure::armFlytrough, 1, false, 0, false, true, false, 0.0, 0.0f},
    {"3D Area/Block", mx::measure::armArea, 0, false, 0, false, false, true, 0.0, 0.0f},
    {"Block", [] { mx::measure::armBlock(); }, 2, false, 0, false, false, false, -2.5, 0.0f},
    {"Facade", mx::measure::armFacade, 1, true, 0, true, false, false, 0.0, 0.0f},
};

struct StateReset
{
    StateReset() { mx::measure::resetMeasureState(); }
    ~StateReset() { mx::measure::resetMeasureState(); }
};

} // namespace

TEST(DigitizeModes, EachItemArmsItsMode)
{
    StateReset reset;
    test::DialogScriptGuard dialogs;
    for (const auto& m : kModes)
    {
        SCOPED_TRACE(m.item);
        const std::string item = m.item;
        if (item == "Fly trrough")
            test::expectInput("Fly above model", "100");
        if (item == "Block")
            test::expectInput("Block creating", "-2.5"); // the sign does not matter
        if (item == "Facade")
        {
            test::expectInput("Distance from the facade", "12.5");
            test::expectMessageBox("Click upper left, two points on the facade and lower right", test::kIdOk);
        }
        mx::measure::setDigiArmed(false);
        mx::measure::resetDigitizeMode();
        NWPS = NWPW = 3;
        m.arm();
        EXPECT_TRUE(mx::measure::digiArmed());
        EXPECT_EQ(DIGITIZELINEORPOLYGON, m.lineOrPolygon);
        EXPECT_EQ(IsLine, m.line);
        EXPECT_EQ(IsPolygon, m.polygon);
        EXPECT_EQ(IsFacade, m.facade);
        EXPECT_EQ(IsFlytrough, m.flytrough);
        EXPECT_EQ(DigitizeForMeasuring, m.measuring);
        EXPECT_EQ(BlockDepth, m.blockDepth);
        EXPECT_EQ(GLOBALZUZ4DIGITIZING, m.raise);
        EXPECT_EQ(NWPS + NWPW, 0);
    }
    EXPECT_EQ(FlytroughAlt, 0.0f); // the reset before "Facade" cleared the fly height
    EXPECT_EQ(DistToFacade, 12.5f);
}

TEST(DigitizeModes, RoofsHelpColourAndWhatTheResetKeeps)
{
    StateReset reset;
    test::DialogScriptGuard dialogs;
    std::string help;
    measuretest::ScriptedMeasureUi ui;
    ui.help = [&help](const std::string& text) { help = text; };
    GlobalPanel.DTilt = 25;
    mx::measure::armArea();
    mx::measure::armRoofs();
    EXPECT_EQ(help,
              " \t Click to start 4+ points for flat plane or 3 points for panels. Rightclick to finish.");
    EXPECT_EQ(LabelForHelpCaption, help);
    EXPECT_EQ(GlobalColor, 0x0000FF); // red
    EXPECT_EQ(GlobalPanel.DTilt, 0.0);
    EXPECT_FALSE(DigitizeForMeasuring);
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_MESH_LOCATION_MODE), 0);

    // Choosing "Line" after "Polygon ": the reset clears the earlier kind.
    mx::measure::resetDigitizeMode();
    mx::measure::armPolygon();
    mx::measure::resetDigitizeMode();
    mx::measure::armLine();
    EXPECT_EQ(IsPolygon, 0);
    EXPECT_EQ(DIGITIZELINEORPOLYGON, 1);
    EXPECT_EQ(help, "\tClick to digitize. Rightclick to finish.");
    EXPECT_EQ(GlobalColor, 0x0000FF); // stays red until "Block" chooses another

    // "3D Area/Block" survives the reset; the colour of a confirmed block is the chosen one.
    mx::measure::armArea();
    mx::measure::resetDigitizeMode();
    EXPECT_TRUE(DigitizeForMeasuring);
    ui.blockColour = [](TColor) { return std::optional<TColor>(0x00FF00); };
    test::expectInput("Block creating", "3");
    ASSERT_TRUE(mx::measure::armBlock());
    EXPECT_EQ(GlobalColor, 0x00FF00);
    EXPECT_EQ(BlockDepth, -3.0);
    EXPECT_FALSE(DigitizeForMeasuring);
}

TEST(DigitizeModes, CancelledQueriesLeaveNoHalfArmedMode)
{
    StateReset reset;
    test::DialogScriptGuard dialogs;
    // A cancelled "Block" arms nothing: a positive depth would read as the roof mode.
    test::expectInput("Block creating", "", false);
    EXPECT_FALSE(mx::measure::armBlock());
    EXPECT_EQ(BlockDepth, 0.0);
    EXPECT_FALSE(mx::measure::digiArmed());

    // A cancelled fly height ends the arming there: the counts and the help stay.
    NWPW = 4;
    test::expectInput("Fly above model", "", false);
    mx::measure::resetDigitizeMode();
    mx::measure::armFlytrough();
    EXPECT_TRUE(mx::measure::digiArmed());
    EXPECT_EQ(FlytroughAlt, 0.0f);
    EXPECT_EQ(NWPW, 4);
    EXPECT_EQ(DIGITIZELINEORPOLYGON, 1);

    // The digitize button clears the counts, the roof kind and the template's length; a menu
    // closed without a choice leaves nothing armed.
    ROOF = 2;
    GlobalPanel.Length = 1722;
    mx::measure::digitizeButtonPressed();
    mx::measure::digitizeMenuClosed();
    EXPECT_EQ(ROOF, 0);
    EXPECT_EQ(NWPW, 0);
    EXPECT_EQ(GlobalPanel.Length, 0);
    EXPECT_FALSE(mx::measure::digiArmed());
}

TEST(DigitizeModes, PointListsRefuseThe501stPoint)
{
    StateReset reset;
    test::DialogScriptGuard dialogs;
    for (int i = 0; i < MAX_WAYPOINTS; ++i)
        ASSERT_TRUE(mx::measure::appendWaypoint(WaypointS, NWPS, {double(i), 0, 0}));
    test::expectMessageBox("at most 500 points", test::kIdOk);
    EXPECT_FALSE(mx::measure::appendWaypoint(WaypointS, NWPS, {1e6, 0, 0}));
    EXPECT_EQ(NWPS, MAX_WAYPOINTS);
    EXPECT_EQ(WaypointS[MAX_WAYPOINTS - 1].X, 499.0);
}
