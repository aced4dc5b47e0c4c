// Group chain files: one file per construction group beside the model, its rows as chains of
// store indices from left to right.
#include "panels/GroupChainFiles.h"

#include "panels/ConstructionExport.h"
#include "panels/ConstructionGroups.h"
#include "panels/PanelsTestSupport.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace
{

using paneltest::rectangle;
using paneltest::store;

constexpr double kW = 1.134, kH = 2.465;
constexpr double kX = 700000, kY = 6000000; // project coordinates

// The stored panels, the groups and the model's file name are globals, so they are reset before
// and after each test; otherwise store indices would not start at 0. The folder ends in a
// separator, which lets file names be appended to it directly.
class GroupChainFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        paneltest::resetAll();
        folder = home.makeFolder("site");
        GlobalModelFileName = folder + "house.obj";
    }
    void TearDown() override
    {
        paneltest::resetAll();
        GlobalModelFileName.clear();
    }
    // Writes the chain files and also checks, for every caller, that no problem was reported.
    // EXPECT is used because ASSERT cannot stand in a function that returns a value.
    std::vector<std::string> generate()
    {
        std::vector<std::string> problems;
        std::vector<std::string> files = GenerateConstructionCSVs(&problems);
        EXPECT_TRUE(problems.empty());
        return files;
    }
    test::TempHome home;
    std::string folder;
};

TEST_F(GroupChainFiles, ChainStartsAtThePanelWithoutLeftNeighbour)
{
    // Store indices 2, 0, 1 from left to right.
    store(rectangle(kX + 1 * (kW + 0.02), kY, kW, kH, 3.0, "1/7"));
    store(rectangle(kX + 2 * (kW + 0.02), kY, kW, kH, 3.0, "2/7"));
    store(rectangle(kX, kY, kW, kH, 3.0, "3/7"));
    const std::vector<std::string> files = generate();
    ASSERT_EQ(files.size(), 1u);
    // The name is made of the model name, the group letter, P for portrait and the panel count in
    // parentheses.
    EXPECT_EQ(files[0], folder + "house_GroupA_P(3).csv");
    // Index 2 stands at kX with nothing to its left, so the chain starts there and goes on to 0 at
    // the second place and 1 at the third.
    EXPECT_EQ(test::readFile(files[0]), "2,0,1\r\n");
    EXPECT_EQ(groups[0].rowCount, 1);
}

TEST_F(GroupChainFiles, ChainEdgeToleranceIsThirtyCentimetres)
{
    // 0.30 m itself still continues the chain; 0.31 m ends it, near the origin as at UTM
    // coordinates (a group of the two, as a chain sees it).
    for (const double x : {0.0, kX})
        for (const double gap : {0.29, 0.30, 0.31})
        {
            SCOPED_TRACE(std::to_string(x) + " gap " + std::to_string(gap));
            // Both panels must have indices 0 and 1 in each pass, so the store is emptied first.
            paneltest::resetAll();
            store(rectangle(x, kY, kW, kH));
            store(rectangle(x + kW + gap, kY, kW, kH));
            // The group is filled by hand so that the chain functions are tested alone, without
            // adjacency grouping deciding first whether the two panels belong together.
            CONSTRUCTION_GROUP g{};
            g.panelCount = 2;
            g.panelIndices[0] = 0;
            g.panelIndices[1] = 1;
            const std::vector<char> used(2, 0);
            // 0.305 lies between the tested gaps, so the expectation does not hang on an exact
            // comparison with 0.30. At 700000 m neighbouring doubles are about 1e-10 m apart, so a
            // gap of 0.30 worked out from the corners can come out slightly larger and must still
            // count as within the tolerance.
            EXPECT_EQ(FindNextPanel(0, &g, used, nullptr), gap < 0.305 ? 1 : -1);
            EXPECT_EQ(HasLeftNeighbor(1, &g, nullptr), gap < 0.305);
        }
}

TEST_F(GroupChainFiles, HeightSpreadAboveFifteenCentimetresMakesTwoRows)
{
    for (const double rise : {0.14, 0.16})
    {
        SCOPED_TRACE(rise);
        paneltest::resetAll();
        store(rectangle(kX, kY, kW, kH, 10.0));
        store(rectangle(kX, kY + kH + 0.02, kW, kH, 10.0 + rise));
        // Grouping has to run first, because it fills the group that is analysed next. The 0.02 m
        // gap keeps both panels in one group at either rise, so only the height spread changes the
        // row count: 0.14 m gives one row, 0.16 m two.
        ASSERT_EQ(PerformAdjacencyGrouping(groups), 1);
        AnalyzeGroupProperties(&groups[0], nullptr);
        EXPECT_EQ(groups[0].rowCount, rise > 0.15 ? 2 : 1);
    }
}

TEST_F(GroupChainFiles, TwoRowGroupWritesOneLinePerHeightLowestFirst)
{
    // Upper row (landscape) first in the store, lower row (portrait) given right to left.
    for (int i = 0; i < 3; ++i)
    {
        PANEL p = rectangle(kX + i * (kW + 0.02), kY + kH + 0.02, kW, kH, 11.0);
        p.Landscape = true;
        store(p);
    }
    // Counting down gives index 3 to the right panel, 4 to the middle one and 5 to the left one.
    // From left to right the lower row is therefore 5,4,3.
    for (int i = 2; i >= 0; --i)
        store(rectangle(kX + i * (kW + 0.02), kY, kW, kH, 10.0));
    const std::vector<std::string> files = generate();
    ASSERT_EQ(files.size(), 1u);
    // The first member (index 0) is landscape, so the code starts with L.
    EXPECT_EQ(files[0], folder + "house_GroupA_L-L(6).csv");
    // The row at 10 m comes before the one at 11 m although its panels were stored later.
    EXPECT_EQ(test::readFile(files[0]), "5,4,3\r\n0,1,2\r\n");
}

TEST_F(GroupChainFiles, SecondRunDeletesOnlyThisModelsChainFiles)
{
    // The second name shows that the match ignores case. Neither group is written again by this
    // run, so both files must be gone afterwards.
    const char* stale[] = {"house_GroupZ_P(4).csv", "HOUSE_GROUPB_L-L(2).CSV"};
    // Each name misses the pattern in one way: no panel count, no group marker, another model, a
    // count that is no number, another extension, or nothing after the marker.
    const char* kept[] = {"house_GroupA_notes.csv", "house_Groupies.csv", "house2_GroupA_P(1).csv",
                          "house_GroupA_P(x).csv",  "house.obj",          "house_Group.csv"};
    for (const char* name : stale)
        home.writeFile(std::string("site/") + name, "1\r\n");
    for (const char* name : kept)
        home.writeFile(std::string("site/") + name, "keep");
    store(rectangle(kX, kY, kW, kH));
    const std::vector<std::string> files = generate();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], folder + "house_GroupA_P(1).csv");
    EXPECT_EQ(test::readFile(files[0]), "0\r\n");
    for (const char* name : stale)
        EXPECT_FALSE(test::fileExists(folder + name)) << name;
    for (const char* name : kept)
        EXPECT_EQ(test::readFile(folder + name), "keep") << name;
}

TEST_F(GroupChainFiles, EditedChainFileWithUnknownPanelIsRefused)
{
    store(rectangle(kX, kY, kW, kH));
    store(rectangle(kX + kW + 0.02, kY, kW, kH));
    struct Case
    {
        const char* content;
        bool accepted;
    };
    // With two panels stored only indices 0 and 1 exist. One bad entry refuses the whole file,
    // even when an earlier line is good, as in the case with 1 and then 7; a file without any
    // entry is refused too.
    const Case cases[] = {{"0,1\r\n", true},  {"0,2\r\n", false},    {"0,-1\r\n", false},
                          {"0,x\r\n", false}, {"1\r\n7\r\n", false}, {"", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.content);
        const std::string path = home.writeFile("site/house_GroupA_P(2).csv", c.content);
        std::string message;
        const auto summary = mx::panels::readGroupChainFile(path, message);
        EXPECT_EQ(summary.has_value(), c.accepted);
        if (c.accepted)
        {
            EXPECT_EQ(summary->constructionName, "A_P(2)");
            EXPECT_EQ(summary->panelsInRow1, 2);
            EXPECT_EQ(summary->firstRowPanel, 1);
        }
        else
            EXPECT_NE(message.find("A_P(2)"), std::string::npos) << message;
    }
}

TEST_F(GroupChainFiles, ConstructionNameComesAfterTheLastGroupMarker)
{
    // The model's own name may hold the marker, as "my_Group1" does here, so the last one counts.
    // The extension is dropped.
    EXPECT_EQ(mx::panels::constructionNameOf("/m/my_Group1_GroupC_P-L(12).csv"), "C_P-L(12)");
}

} // namespace

namespace
{

TEST_F(GroupChainFiles, LongModelPathsKeepTheirWholeName)
{
    // A path of over 400 bytes: three long folders and a long model name.
    const std::string deep =
        std::string(100, 'd') + "/" + std::string(100, 'e') + "/" + std::string(100, 'f');
    // The folders come to 302 bytes with their separators, and the name adds 120. Each single part
    // stays well below the usual limit of 255 bytes for a file name, so only the whole path is
    // long.
    const std::string model = std::string(120, 'm');
    const std::string longFolder = home.makeFolder("site/" + deep);
    // Replaces the model name given by SetUp; the chain file must follow it into the long folder.
    GlobalModelFileName = longFolder + model + ".obj";
    store(rectangle(kX, kY, kW, kH));
    store(rectangle(kX + kW + 0.02, kY, kW, kH));
    const std::vector<std::string> files = generate();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], longFolder + model + "_GroupA_P(2).csv");
    EXPECT_EQ(test::readFile(files[0]), "0,1\r\n");
    EXPECT_EQ(mx::panels::constructionNameOf(files[0]), "A_P(2)");
}

} // namespace
