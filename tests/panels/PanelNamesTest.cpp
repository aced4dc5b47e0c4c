/*
 * Checks how a new panel gets its "number/group" name, how a layer name leads back to a stored
 * panel, and how panels are sorted and listed. The next number is one more than the largest found
 * in the store or among the panel files on disk. The tests fill the global panel array directly
 * and raise its count by hand, so each one resets the store before it starts and again when it
 * ends.
 */
#include "panels/PanelNames.h"

#include "collada/PanelFiles.h"
#include "panels/PanelsTestSupport.h"
#include "platform/AtomicWrite.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

using mx::core::fieldText;

TEST(PanelNames, NewNameFollowsTheLargestNumberAndClampsTheGroup)
{
    paneltest::resetAll();
    // Group 0 lies below the range and becomes 1; an empty store starts the numbers at 1.
    GlobalPanelGroup = 0;
    EXPECT_EQ(GetNewPanelname(), "1/1");
    // The largest number, 9, is not in the last entry, and the larger groups 12 and 40 do not
    // count. "PANEL" has no number and adds nothing, so the next number is 10.
    for (const char* name : {"3/12", "9/12", "5/40", "PANEL"})
        panels[NumPanelsCreated++] = paneltest::named(name);
    // Groups are held within 1 to 990: 995 becomes 990, -999 becomes 1, and 17 passes unchanged.
    const std::pair<int, const char*> groups[] = {{995, "10/990"}, {-999, "10/1"}, {17, "10/17"}};
    for (const auto& [group, expected] : groups)
    {
        GlobalPanelGroup = group;
        EXPECT_EQ(GetNewPanelname(), expected);
    }
    paneltest::resetAll();
}

// Panel numbers restarted at 1 in every session, so a later session (or a second program on the
// same model) chose "Panel-N_G.dae" again and replaced an earlier panel's file. The numbers on
// disk count as well as those in the store.
TEST(PanelNames, NewNameFollowsTheNumbersOfThePanelFilesOnDisk)
{
    test::TempHome home;
    paneltest::resetAll(home.makeFolder("site/PANELS"));
    GlobalPanelGroup = 4;
    // The expected 12 comes from a name with a lower-case prefix and the extension .DA-, so both
    // count. 30 is passed over for lack of a group part, and 99 for its other prefix.
    for (const char* file : {"Panel-7_3.dae", "panel-12_1.DA-", "Panel-30.dae", "Panel-x_1.dae",
                             "Other-99_1.dae", "Panel-5_2.dae.new"})
        home.writeFile(std::string("site/PANELS/") + file, "");
    EXPECT_EQ(mx::collada::highestPanelFileNumber(PANELSFOLDER), 12);
    EXPECT_EQ(GetNewPanelname(), "13/4");
    panels[NumPanelsCreated++] = paneltest::named("20/4");
    EXPECT_EQ(GetNewPanelname(), "21/4"); // the store's numbers still count
    // A folder that does not exist gives 0, the same as one without panel files.
    EXPECT_EQ(mx::collada::highestPanelFileNumber(home.file("none/")), 0);

    // A new file's name is taken exclusively: an existing file (or a link) is never replaced.
    const std::string taken = home.writeFile("site/PANELS/Panel-7_3.dae", "earlier panel");
    std::string error;
    EXPECT_FALSE(mx::platform::createAtomically(taken, "", error));
    EXPECT_NE(error.find("already exists"), std::string::npos);
    EXPECT_EQ(test::readFile(taken), "earlier panel");
    const std::string link = PANELSFOLDER + "Panel-8_3.dae";
    // The link's target does not exist, so writing through the link would create it; the check
    // after the refusal shows that it did not appear.
    std::filesystem::create_symlink(home.file("elsewhere.dae"), link);
    EXPECT_FALSE(mx::platform::createAtomically(link, "", error));
    EXPECT_FALSE(std::filesystem::exists(home.file("elsewhere.dae")));
    EXPECT_TRUE(mx::platform::createAtomically(PANELSFOLDER + "Panel-13_4.dae", "", error)) << error;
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
    // The name is what stands between the "P17_" part and "_geometry", with its underscore turned
    // into a slash. Index -1 means the layer gave a name that no stored panel has, as with 8/9;
    // -1000 means no panel name could be read from it. Upper and lower case matter at both ends.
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
    // Number and then group are compared as numbers, so 2/7 comes before 10/2, which plain text
    // order would reverse. The name without a number goes last.
    SortPanels();
    EXPECT_EQ(mx::panels::panelListText(), "Panels sorted:\n2/3\n2/7\n10/2\nPANEL\n");
    paneltest::resetAll();
}

} // namespace
