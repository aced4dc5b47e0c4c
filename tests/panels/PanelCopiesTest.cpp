// Copies of a panel: the name of a copy, its file named after that name, the refusals that leave
// everything as it was, and a chain of copies each made from the one before it.
#include "panels/PanelCopies.h"

#include "collada/PanelFileReader.h"
#include "core/FixedText.h"
#include "panels/PanelNames.h"
#include "panels/PanelsTestSupport.h"
#include "platform/AtomicWrite.h"
#include "platform/FileLookup.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace
{

using mx::core::fieldText;
using paneltest::rectangle;
using paneltest::store;

constexpr double kW = 1.134, kH = 2.465;
constexpr double kX = 700000, kY = 6000000; // project coordinates

class PanelCopies : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = home.makeFolder("site");
        paneltest::resetAll(home.makeFolder("site/PANELS"));
        GlobalModelFileName = folder + "house.obj";
    }
    void TearDown() override
    {
        paneltest::resetAll();
        GlobalModelFileName.clear();
    }
    size_t panelFiles() const { return mx::platform::findFiles(PANELSFOLDER, "*", false).size(); }
    test::TempHome home;
    std::string folder;
};

TEST_F(PanelCopies, NameTakesTheNextNumberAndAShiftedGroup)
{
    store(rectangle(kX, kY, kW, kH, 0, "7/12"));
    store(rectangle(kX + 5, kY, kW, kH, 0, "40/3"));
    store(rectangle(kX + 10, kY, kW, kH, 0, "roof")); // no "/": counts as 0
    store(rectangle(kX + 15, kY, kW, kH, 0, "9/abc"));
    store(rectangle(kX + 20, kY, kW, kH, 0, "8/433"));
    struct Case
    {
        int source;
        const char* name;
    };
    const Case cases[] = {{0, "41/568"}, // (12 + 555) mod 988 + 1
                          {3, "41/556"}, // a group that is no number counts as 0
                          {4, "41/1"}};  // (433 + 555) mod 988 + 1 wraps to 1
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mx::panels::duplicateName(panels[c.source]), c.name);
    }
}

TEST_F(PanelCopies, CopyIsStoredAndItsFileNamedAfterItsOwnName)
{
    store(rectangle(kX, kY, kW, kH, 3, "7/12"));
    store(rectangle(kX + 5, kY, kW, kH, 3, "40/3"));
    const mx::panels::DuplicateResult copy = mx::panels::duplicatePanel(0, {kX + 1.7, kY + 1.2, 3.0, 0});
    ASSERT_FALSE(copy.file.empty()) << (copy.messages.empty() ? "" : copy.messages.front());
    EXPECT_EQ(copy.file, PANELSFOLDER + "Panel-41_568.dae");
    EXPECT_TRUE(test::fileExists(copy.file));
    ASSERT_EQ(NumPanelsCreated, 3);
    EXPECT_EQ(copy.index, 2);
    const PANEL& p = panels[2];
    EXPECT_EQ(fieldText(p.Name), "41/568");
    EXPECT_EQ(fieldText(p.Filename), copy.file);
    EXPECT_TRUE(p.Active);
    EXPECT_NEAR(p.CenterPoint.X, kX + 1.7, 1e-9);
    EXPECT_NEAR(p.Corners[0].X, kX + 1.7 - kW / 2, 1e-9);
    EXPECT_NEAR(p.Corners[2].Y, kY + 1.2 + kH / 2, 1e-9);
    EXPECT_EQ(panels[0].CenterPoint.X, kX + kW / 2); // the source stays
}

TEST_F(PanelCopies, RefusedCopiesWriteAndStoreNothing)
{
    store(rectangle(kX, kY, kW, kH, 0, "7/12"));
    store(rectangle(kX + 5, kY, kW, kH, 0, "9999999/3")); // the copy's name would not fit
    struct Case
    {
        int source;
        const char* message;
    };
    const Case cases[] = {{2, "Invalid source panel index"},
                          {-1, "Invalid source panel index"},
                          {0, "is longer than a panel name may be"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        const mx::panels::DuplicateResult copy = mx::panels::duplicatePanel(c.source, {kX, kY, 0, 0});
        EXPECT_TRUE(copy.file.empty());
        ASSERT_EQ(copy.messages.size(), 1u);
        EXPECT_NE(copy.messages[0].find(c.message), std::string::npos) << copy.messages[0];
        EXPECT_EQ(NumPanelsCreated, 2);
        EXPECT_EQ(panelFiles(), 0u);
    }

    // A panel folder so deep that the copy's path does not fit the record's file field.
    const std::string deepFolder = PANELSFOLDER + std::string(250, 'p') + "/";
    const std::string keptFolder = PANELSFOLDER;
    paneltest::resetAll(deepFolder);
    store(rectangle(kX + 10, kY, kW, kH, 0, "2/3"));
    const mx::panels::DuplicateResult tooDeep = mx::panels::duplicatePanel(0, {kX, kY, 0, 0});
    EXPECT_TRUE(tooDeep.file.empty());
    ASSERT_EQ(tooDeep.messages.size(), 1u);
    EXPECT_NE(tooDeep.messages[0].find("longer than 255 bytes"), std::string::npos) << tooDeep.messages[0];
    EXPECT_EQ(NumPanelsCreated, 1);

    // A full store: the chain ends with both messages.
    paneltest::resetAll(keptFolder);
    for (int i = 0; i < MAX_PANELS; ++i)
        store(rectangle(kX + 3 * i, kY, kW, kH, 0, std::to_string(i + 1) + "/1"));
    const mx::panels::DuplicateChain chain = mx::panels::duplicateAlongRow(0, {{kX, kY + 5, 0, 0}}, {});
    EXPECT_TRUE(chain.files.empty());
    EXPECT_EQ(chain.messages,
              (std::vector<std::string>{"Cannot duplicate panel - maximum limit (500) reached",
                                        "Could not create duplicate panel"}));
    EXPECT_EQ(NumPanelsCreated, MAX_PANELS);
    EXPECT_EQ(panelFiles(), 0u);
}

TEST_F(PanelCopies, ChainCopiesEachCopyFromTheOneBefore)
{
    store(rectangle(kX, kY, kW, kH, 0, "7/12"));
    std::vector<std::string> added;
    const mx::panels::DuplicateChain chain = mx::panels::duplicateAlongRow(
        0, {{kX + 1.5 * kW, kY + kH / 2, 0, 0}, {kX + 2.5 * kW, kY + kH / 2, 0, 0}},
        [&added](const std::vector<std::string>& files)
        { added.insert(added.end(), files.begin(), files.end()); });
    EXPECT_TRUE(chain.messages.empty());
    // The second copy's group comes from the first copy's (568), not from the source's (12).
    const std::vector<std::string> expected = {PANELSFOLDER + "Panel-8_568.dae",
                                               PANELSFOLDER + "Panel-9_136.dae"};
    EXPECT_EQ(chain.files, expected);
    EXPECT_EQ(added, expected);
    ASSERT_EQ(NumPanelsCreated, 3);
    EXPECT_EQ(fieldText(panels[2].Name), "9/136");
    EXPECT_NEAR(panels[2].CenterPoint.X, kX + 2.5 * kW, 1e-9);
}

} // namespace

// A kill while a copy was made left its file empty for good (the name was taken with an empty
// file and filled afterwards). The copy's name now comes only with its whole file.
TEST_F(PanelCopies, KillDuringACopyLeavesNoPanelFileWithoutItsContent)
{
    store(rectangle(kX, kY, kW, kH, 3, "7/12"));
    for (int kill = 1; kill <= 3; ++kill)
    {
        SCOPED_TRACE("killed at sync " + std::to_string(kill));
        test::runKilledAtSync(kill, [] { mx::panels::duplicatePanel(0, {kX + 1.7, kY + 1.2, 3.0, 0}); });
        mx::platform::removeTemporariesOfEndedRuns(PANELSFOLDER);
        for (const std::string& file : mx::platform::findFiles(PANELSFOLDER, "*", false))
        {
            EXPECT_EQ(fieldText(ReadPanelDAE(file).Name), "8/568") << file;
            std::remove(file.c_str());
        }
    }
}
