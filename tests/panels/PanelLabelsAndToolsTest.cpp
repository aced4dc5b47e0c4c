// Label texts and colours by group rank, and the mode the panel tools dialog takes for what was
// picked last.
#include "panels/PanelLabels.h"
#include "panels/PanelTools.h"

#include "panels/PanelsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using paneltest::named;

// The label keeps the part of the name before the slash and appends the group letter. A name
// without a slash is kept whole, so "roof" with C gives "roofC", and a zero letter adds nothing,
// so "3/1" gives "3".
TEST(PanelLabels, TextIsNumberAndGroupLetter)
{
    struct Case
    {
        const char* name;
        char letter;
        const char* text;
    };
    const Case cases[] = {
        {"7/12", 'A', "7A"}, {"12/345", 'B', "12B"}, {"roof", 'C', "roofC"}, {"3/1", 0, "3"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PANEL p = named(c.name);
        p.GroupingName = c.letter;
        EXPECT_EQ(mx::panels::panelLabelText(p), c.text);
    }
}

TEST(PanelLabels, ColourFollowsTheRankOfTheLettersPresent)
{
    const auto rgb = [](const mx::panels::LabelColour& c) {
        return std::vector<int>{c.red, c.green, c.blue};
    };
    // The colour depends on a letter's position in this list, not on the letter itself: yellow,
    // green and red for the first three, and yellow again at position eight.
    const std::vector<char> abc = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
    EXPECT_EQ(rgb(mx::panels::labelColourFor('A', abc)), (std::vector<int>{255, 255, 0}));
    EXPECT_EQ(rgb(mx::panels::labelColourFor('B', abc)), (std::vector<int>{0, 255, 0}));
    EXPECT_EQ(rgb(mx::panels::labelColourFor('C', abc)), (std::vector<int>{255, 0, 0}));
    EXPECT_EQ(rgb(mx::panels::labelColourFor('H', abc)), (std::vector<int>{255, 255, 0})); // the eighth

    // A and C without B: C takes the second colour.
    paneltest::resetAll();
    // The lower-case letter is stored first and A twice, so the result {'A', 'c'} shows that
    // duplicates collapse, case is kept and the order is sorted rather than that of the store.
    for (const char letter : {'c', 'A', 'A'})
    {
        PANEL p = named("1/1");
        p.GroupingName = letter;
        paneltest::store(p);
    }
    const std::vector<char> present = mx::panels::distinctGroupLetters();
    EXPECT_EQ(present, (std::vector<char>{'A', 'c'}));
    EXPECT_EQ(rgb(mx::panels::labelColourFor('c', present)), (std::vector<int>{0, 255, 0}));
    paneltest::resetAll();
}

TEST(PanelTools, ModeCaptionAndButtonsFollowThePick)
{
    paneltest::resetAll();
    struct Case
    {
        const char* layer;
        bool billboard;
        double area;
        mx::panels::ToolMode mode;
        const char* caption;
        bool deleteAndLift;
    };
    // Billboard mode wins over a measured area, as its row carries 12.34 too. The area is shown
    // with one decimal, and the two escaped bytes are the UTF-8 superscript two.
    const Case cases[] = {
        {"", false, 0.0, mx::panels::ToolMode::Measuring, "Measuring", false},
        {"", false, 0.1, mx::panels::ToolMode::Measuring, "Measuring", false}, // needs more than 0.1
        {"", false, 12.34, mx::panels::ToolMode::Measuring, "Measuring. Last measured area is 12.3m\xC2\xB2",
         false},
        {"model_mesh", true, 12.34, mx::panels::ToolMode::Billboard, "Billboard", false},
        {"R1_roof_polygon_geometry", false, 0.0, mx::panels::ToolMode::RoofPolygon, "Roof polygon ", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.caption);
        mx::panels::PanelToolsInput input;
        input.pick.layerName = c.layer;
        input.billboardMode = c.billboard;
        input.lastMeasuredArea_m2 = c.area;
        // Starts from a non-zero value so that the check for 0 below proves the call itself resets
        // this global.
        PanelOrGroup = 2;
        const mx::panels::ToolView view = mx::panels::activatePanelTools(input);
        EXPECT_EQ(view.mode, c.mode);
        // Searching backwards from position 0 can only match at the start, so the caption is
        // compared as a prefix and what follows "Roof polygon " stays open.
        EXPECT_EQ(view.caption.rfind(c.caption, 0), 0u) << view.caption;
        EXPECT_FALSE(view.panelButtons);
        EXPECT_FALSE(view.duplicate);
        EXPECT_EQ(view.deleteAndLift, c.deleteAndLift);
        EXPECT_EQ(PanelOrGroup, 0);
    }
}

TEST(PanelTools, UnreadableLiftIsHalfAMetre)
{
    struct Case
    {
        const char* text;
        double lift;
    };
    // Leading blanks, a sign and a trailing unit are accepted. Text without a number, the empty
    // one included, falls back to 0.5.
    const Case cases[] = {{"0.25", 0.25}, {" -0.3 m", -0.3}, {"+1", 1.0}, {"abc", 0.5}, {"", 0.5}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(mx::panels::liftFromText(c.text), c.lift);
    }
}

} // namespace
