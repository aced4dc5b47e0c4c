#include "panels/PanelNames.h"

#include "panels/PanelsTestSupport.h"

#include <gtest/gtest.h>

namespace
{

using mx::core::fieldText;

TEST(PanelNames, NewNameFollowsTheLargestNumberAndClampsTheGroup)
{
    paneltest::resetAll();
    GlobalPanelGroup = 0;
    EXPECT_EQ(GetNewPanelname(), "1/1");
    for (const char* name : {"3/12", "9/12", "5/40", "PANEL"})
        panels[NumPanelsCreated++] = paneltest::named(name);
    const std::pair<int, const char*> groups[] = {{995, "10/990"}, {-999, "10/1"}, {17, "10/17"}};
    for (const auto& [group, expected] : groups)
    {
        GlobalPanelGroup = group;
        EXPECT_EQ(GetNewPanelname(), expected);
    }
    paneltest::resetAll();
}

TEST(PanelNames, LayerNamesMapToPanels)
{
    paneltest::resetAll();
    panels[NumPanelsCreated++] = paneltest::named("1/1");
    panels[NumPanelsCreated++] = paneltest::named("12/345");
    struct Case
    {
        const char *layer, *name;
        int index;
    };
    const Case cases[] = {
        {"P17_12_345_geometry", "12/345", 1},
        {"P17_12_345_Geometry", "", -1000},
        {"p17_12_345_geometry", "UNKNOWN", -1000},
        {"P17_345_geometry", "UNKNOWN", -1000},
        {"P3_8_9_geometry", "8/9", -1},
        {"", "UNKNOWN", -1000},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.layer);
        EXPECT_EQ(GetPanelNameFromLayer(c.layer), c.name);
        EXPECT_EQ(GetPanelIndexFromLayer(c.layer), c.index);
    }
    paneltest::resetAll();
}

TEST(PanelNames, SortIsNumericAndTheListKeepsStoreOrder)
{
    paneltest::resetAll();
    EXPECT_EQ(mx::panels::panelListText(), "Panels sorted:\n");
    for (const char* name : {"10/2", "PANEL", "2/7", "2/3"})
        panels[NumPanelsCreated++] = paneltest::named(name);
    EXPECT_EQ(mx::panels::panelListText(), "Panels sorted:\n10/2\nPANEL\n2/7\n2/3\n");
    SortPanels();
    EXPECT_EQ(mx::panels::panelListText(), "Panels sorted:\n2/3\n2/7\n10/2\nPANEL\n");
    paneltest::resetAll();
}

} // namespace
