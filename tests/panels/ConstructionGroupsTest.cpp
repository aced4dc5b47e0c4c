// Construction groups: touching panels form groups A to Z with rows of side-by-side panels, the
// same at project coordinates of millions of metres as near the origin.
#include "panels/ConstructionGroups.h"

#include "panels/PanelsTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using paneltest::rectangle;
using paneltest::store;

// Added to every coordinate of a layout, so one set of panels can be stored at both places and the
// results compared.
struct Origin
{
    double x, y;
};
// Near the origin, and at a UTM position where a float step is 0.5 m.
const Origin kOrigins[] = {{0, 0}, {700000.0, 6000000.0}};

// Panel width and height in metres. Panels set at steps of kW + 0.02 = 1.154 m therefore lie 2 cm
// apart.
constexpr double kW = 1.134, kH = 2.465;

// The panels and their groups are globals, so they are reset on both sides of each test. Tests
// that loop over cases reset again inside the loop, or the second case would no longer find its
// panels at 0 and 1.
class ConstructionGroups : public ::testing::Test
{
protected:
    void SetUp() override { paneltest::resetAll(); }
    void TearDown() override { paneltest::resetAll(); }
};

TEST_F(ConstructionGroups, EdgeGapDecidesAdjacencyAtAnyCoordinates)
{
    struct Case
    {
        double gap;
        bool adjacent;
    };
    // The limit itself still counts as touching. At x = 700000 floats are 0.0625 m apart: the
    // first panel's right edge would round to 1.125 past the origin and the second's left edge to
    // 1.25 in all three cases, so only double arithmetic tells 0.10 from 0.11.
    const Case cases[] = {{0.09, true}, {0.1, true}, {0.11, false}};
    for (const Origin& o : kOrigins)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(o.y) + " gap " + std::to_string(c.gap));
            paneltest::resetAll();
            store(rectangle(o.x, o.y, kW, kH));
            store(rectangle(o.x + kW + c.gap, o.y, kW, kH));
            EXPECT_EQ(AreAdjacent(0, 1, mx::panels::kAdjacency_m, nullptr), c.adjacent);
            EXPECT_EQ(PerformAdjacencyGrouping(groups), c.adjacent ? 1 : 2);
        }
}

TEST_F(ConstructionGroups, CentresMoreThanFiveMetresApartNeverTouch)
{
    store(rectangle(0, 0, 12, 1));
    store(rectangle(12.05, 0, 12, 1)); // ends 5 cm apart, centres 12.05 m
    // The 5 cm edge gap alone would pass the adjacency limit; the distance between the centres is
    // what rejects this pair.
    EXPECT_FALSE(AreAdjacent(0, 1, mx::panels::kAdjacency_m, nullptr));
}

// Two rows of portrait panels, one above the other (4 below, 3 above, 2 cm gaps all round), a
// pair 3 m to the east and one panel on its own.
void storeLayout(const Origin& o)
{
    // The order of storing fixes the indices the expected text relies on: 0 to 3 below, 4 to 6
    // above, 7 and 8 the pair, 9 the single panel.
    for (int i = 0; i < 4; ++i)
        store(rectangle(o.x + i * (kW + 0.02), o.y, kW, kH, 5.0));
    for (int i = 0; i < 3; ++i)
        store(rectangle(o.x + i * (kW + 0.02), o.y + kH + 0.02, kW, kH, 5.0));
    store(rectangle(o.x + 8, o.y, kW, kH, 5.0));
    store(rectangle(o.x + 8 + kW + 0.02, o.y, kW, kH, 5.0));
    store(rectangle(o.x + 20, o.y + 20, kW, kH, 5.0));
}

TEST_F(ConstructionGroups, LayoutAtProjectCoordinatesGroupsAsNearOrigin)
{
    std::vector<std::string> results;
    for (const Origin& o : kOrigins)
    {
        paneltest::resetAll();
        storeLayout(o);
        ASSERT_EQ(PerformAdjacencyGrouping(groups), 3);
        // Letter and row of each panel, then the three member counts, go into one string, so a
        // difference anywhere shows when the two origins are compared.
        std::string text;
        for (int i = 0; i < NumPanelsCreated; ++i)
            text += std::string(1, panels[i].GroupingName) + std::to_string(panels[i].Row) + " ";
        for (int k = 0; k < 3; ++k)
            text += "|" + std::to_string(groups[k].panelCount);
        results.push_back(text);
    }
    EXPECT_EQ(results[0], "A1 A1 A1 A1 A2 A2 A2 B1 B1 C1 |7|2|1");
    EXPECT_EQ(results[1], results[0]);
    EXPECT_EQ(groups[0].panelIndices[0], 0); // member order is join order: the seed first
}

TEST_F(ConstructionGroups, RowsJoinOnlyPanelsStrictlyCloserThanFiveCentimetres)
{
    struct Case
    {
        double gap;
        int secondRow;
    };
    // The limit is exclusive here, unlike the one for adjacency: at 0.05 both panels still share a
    // group but the second starts row 2. Doubles near 700000 are about 1.2e-10 apart, so the
    // computed gap may miss 0.05 slightly, and a changed comparison must still give row 2.
    const Case cases[] = {{0.049, 1}, {0.05, 2}, {0.06, 2}};
    for (const Origin& o : kOrigins)
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::to_string(o.y) + " gap " + std::to_string(c.gap));
            paneltest::resetAll();
            store(rectangle(o.x, o.y, kW, kH));
            store(rectangle(o.x + kW + c.gap, o.y, kW, kH));
            ASSERT_EQ(PerformAdjacencyGrouping(groups), 1);
            EXPECT_EQ(panels[0].Row, 1);
            EXPECT_EQ(panels[1].Row, c.secondRow);
        }
}

TEST_F(ConstructionGroups, TwentySeventhIsolatedPanelStaysOutside)
{
    // At 10 m steps each panel is a group of its own, and the letters A to Z serve 26 of them.
    for (int i = 0; i < 27; ++i)
        store(rectangle(i * 10.0, 0, kW, kH));
    // A marker value: it shows below that grouping does not write to a panel it could not place.
    panels[26].Row = 7;
    EXPECT_EQ(PerformAdjacencyGrouping(groups), 26);
    for (int i = 0; i < 26; ++i)
    {
        EXPECT_EQ(panels[i].GroupingName, 'A' + i);
        EXPECT_EQ(panels[i].Row, 1);
    }
    EXPECT_EQ(panels[26].GroupingName, 0);
    EXPECT_EQ(panels[26].Row, 7); // a panel outside every group keeps its row
}

TEST_F(ConstructionGroups, FullGroupLeavesTheLastPanelForTheNext)
{
    // The chain has 2 cm gaps and would be one group but for the size limit. Panel 150 touches
    // panel 149 and still has to open group B.
    for (int i = 0; i < 151; ++i)
        store(rectangle(i * (kW + 0.02), 0, kW, kH));
    ASSERT_EQ(PerformAdjacencyGrouping(groups), 2);
    EXPECT_EQ(groups[0].panelCount, MAX_PER_GROUP);
    EXPECT_EQ(groups[0].panelIndices[0], 0);
    EXPECT_EQ(groups[1].panelCount, 1);
    EXPECT_EQ(groups[1].panelIndices[0], 150);
    EXPECT_EQ(panels[150].GroupingName, 'B');
}

TEST_F(ConstructionGroups, NoPanelsChangesNothing)
{
    // Also a marker: with no panels the old groups stay as they were, so callers must go by the
    // returned count, not by panelCount.
    groups[0].panelCount = 42;
    EXPECT_EQ(PerformAdjacencyGrouping(groups), 0);
    EXPECT_EQ(groups[0].panelCount, 42);
}

TEST_F(ConstructionGroups, NeighbourTestMatchesFacingCornersWithinTwentyCentimetres)
{
    // This test takes the panels themselves, not indices, so nothing is stored first.
    const PANEL a = rectangle(700000, 6000000, kW, kH);
    EXPECT_TRUE(ArePanelsNeighbours(a, rectangle(700000 + kW + 0.2, 6000000, kW, kH)));
    EXPECT_TRUE(ArePanelsNeighbours(rectangle(700000 + kW + 0.15, 6000000, kW, kH), a)); // left side
    EXPECT_FALSE(ArePanelsNeighbours(a, rectangle(700000 + kW + 0.21, 6000000, kW, kH)));
}

} // namespace
