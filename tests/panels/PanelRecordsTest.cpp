// The panel records: building a placed panel, merging, finding and removing records.
#include "panels/PanelRecords.h"

#include "panels/PanelsTestSupport.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

using mx::core::fieldText;

// Carries one call's return value and both out-parameters, so a test can check the refusal text as
// well as the record.
struct Built
{
    bool ok;
    PANEL panel;
    std::string error;
};

// Each call that succeeds also adds to NumPanelsCreated, so a test that builds several panels
// gives them different names. The other arguments stay fixed.
Built build(const TGIS_Point3D (&corners)[4], const std::string& name = "1/5", float thickness = 0.035f)
{
    Built b{};
    b.ok = AddPanelToGlobalArray(corners, 4, name, true, thickness, 0x112233, 0x445566, 70, 25, 180, nullptr,
                                 nullptr, b.panel, b.error);
    return b;
}

// A level rectangle, 1 wide in X and 2 long in Y, at height 10. Its centre is (0.5, 1, 10), and a
// lift should change Z alone.
const TGIS_Point3D kFlat[4] = {{0, 0, 10, 0}, {0, 2, 10, 0}, {1, 2, 10, 0}, {1, 0, 10, 0}};

class PanelRecords : public ::testing::Test
{
protected:
    // The store is global, so it is reset before and after each test. The second reset runs while
    // the temporary folder still exists, because home is destroyed only after TearDown.
    void SetUp() override { paneltest::resetAll(home.makeFolder("m/PANELS")); }
    void TearDown() override { paneltest::resetAll(); }
    test::TempHome home;
};

TEST_F(PanelRecords, BuildsFromCornersAndTemplate)
{
    // Set to the opposite of what the built record must hold, so the checks below show that these
    // two fields are not taken from the template.
    GlobalPanel.Repeat = 0;
    GlobalPanel.Active = false;
    Built b = build(kFlat);
    ASSERT_TRUE(b.ok) << b.error;
    EXPECT_EQ(b.panel.Repeat, 1);
    EXPECT_TRUE(b.panel.Active);
    // The argument 0.035 is stored times 1000, as 35.
    EXPECT_EQ(b.panel.Thickness, 35);
    EXPECT_EQ(fieldText(b.panel.Filename), PANELSFOLDER + "Panel-1_5.dae");
    EXPECT_EQ(NumPanelsCreated, 1);
    EXPECT_EQ(b.panel.CenterPoint.X, 0.5);

    GlobalPanel.Thickness = 40; // a template thickness wins over the argument
    mx::core::copyToField(GlobalPanel.ModuleType, "??", mx::core::FieldFit::Refuse);
    b = build(kFlat, "2/5");
    EXPECT_EQ(b.panel.Thickness, 40);
    EXPECT_EQ(fieldText(b.panel.ModuleType), "");
    mx::core::copyToField(GlobalPanel.TextureName, "/any/where/PDEF.JPG", mx::core::FieldFit::Refuse);
    EXPECT_EQ(fieldText(build(kFlat, "3/5").panel.TextureName), "PDEF.JPG"); // stored bare
}

TEST_F(PanelRecords, LiftMovesAlongTheUpwardNormalWhateverTheCornerOrder)
{
    GlobalPanel.Lift = 0.2;
    const TGIS_Point3D clockwise[4] = {kFlat[3], kFlat[2], kFlat[1], kFlat[0]};
    // Corners 0, 1 and 3 lie on one line here, and all four coincide in the next array, so the
    // edges at corner 0 span no plane. The lift must still go straight up.
    const TGIS_Point3D collinear[4] = {{0, 0, 10, 0}, {1, 0, 10, 0}, {1, 1, 10, 0}, {2, 0, 10, 0}};
    const TGIS_Point3D point[4] = {{5, 5, 10, 0}, {5, 5, 10, 0}, {5, 5, 10, 0}, {5, 5, 10, 0}};
    // Rises 1 over 1 towards +Y, a 45 degree slope whose upward unit normal is (0, -0.707, 0.707).
    // A lift of 0.2 therefore adds about -0.141 to Y and 0.141 to Z.
    const TGIS_Point3D tilted[4] = {{0, 0, 0, 0}, {0, 1, 1, 0}, {1, 1, 1, 0}, {1, 0, 0, 0}};
    int n = 0;
    for (const auto* corners : {&kFlat, &clockwise, &collinear, &point})
    {
        const Built b = build(*corners, std::to_string(++n) + "/1");
        for (const TGIS_Point3D& c : b.panel.Corners)
            EXPECT_NEAR(c.Z, 10.2, 1e-12);
        EXPECT_NEAR(b.panel.CenterPoint.Z, 10.2, 1e-12); // the centre of the lifted corners
    }
    const Built b = build(tilted, "9/1");
    EXPECT_NEAR(b.panel.Corners[0].Z, 0.2 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(b.panel.Corners[0].Y, -0.2 / std::sqrt(2.0), 1e-12); // leans down-slope, never down
}

TEST_F(PanelRecords, RefusesAFullStoreAndTextsThatDoNotFit)
{
    // Only the counter is set to full; the refusal must leave it unchanged.
    NumPanelsCreated = MAX_PANELS;
    Built b = build(kFlat);
    EXPECT_FALSE(b.ok);
    EXPECT_NE(b.error.find("full"), std::string::npos);
    EXPECT_EQ(NumPanelsCreated, MAX_PANELS);

    NumPanelsCreated = 0;
    EXPECT_FALSE(build(kFlat, "1234567/99").ok); // ten bytes: the name is refused, not cut
    // The folder has 1 + 240 + 8 = 249 characters, and "Panel-1_5.dae" adds 13. That makes 262,
    // over the limit of 255 that the error must mention.
    PANELSFOLDER = "/" + std::string(240, 'd') + "/PANELS/";
    b = build(kFlat);
    EXPECT_FALSE(b.ok);
    EXPECT_NE(b.error.find("255"), std::string::npos);
    EXPECT_EQ(NumPanelsCreated, 0);
}

TEST_F(PanelRecords, MergeSkipsDuplicatesEmptyNamesAndStopsAtCapacity)
{
    panels[NumPanelsCreated++] = paneltest::named("3/5");
    panelsT[NumPanelsCreatedT++] = paneltest::named("3/5");
    // Differs from the stored name only by surrounding spaces, and is still not added.
    panelsT[NumPanelsCreatedT++] = paneltest::named(" 3/5 ");
    panelsT[NumPanelsCreatedT++] = paneltest::named("");
    EXPECT_EQ(AddPanelsT(), 0);
    EXPECT_EQ(NumPanelsCreatedT, 0);

    // From 498, two of the five waiting records fit before the store reaches 500. The other three
    // are dropped, since the waiting count ends at 0.
    NumPanelsCreated = 498;
    for (int i = 0; i < 5; ++i)
        panelsT[NumPanelsCreatedT++] = paneltest::named(std::to_string(600 + i) + "/1");
    EXPECT_EQ(AddPanelsT(), 2);
    EXPECT_EQ(NumPanelsCreated, MAX_PANELS);
    EXPECT_EQ(NumPanelsCreatedT, 0);
}

TEST_F(PanelRecords, DeleteRenamesOnlyTheOwnFileOfTheFirstRecord)
{
    // This file matches the panel's name, while the records' Filename points to the other one.
    // Deleting must go by the name and leave the foreign file alone.
    const std::string own = home.writeFile("m/PANELS/Panel-12_7.dae", "x");
    const std::string foreign = home.writeFile("elsewhere.dae", "y");
    for (int i = 0; i < 2; ++i)
    {
        PANEL p = paneltest::named("12/7");
        mx::core::copyToField(p.Filename, foreign, mx::core::FieldFit::Refuse);
        // Row tells the two records of the same name apart: finding 1 at index 0 afterwards proves
        // that the first was removed and the second moved down.
        p.Row = i;
        panels[NumPanelsCreated++] = p;
    }
    DeletePanelByName("12/7");
    EXPECT_EQ(NumPanelsCreated, 1);
    EXPECT_EQ(panels[0].Row, 1);
    EXPECT_FALSE(test::fileExists(own));
    EXPECT_TRUE(test::fileExists(PANELSFOLDER + "Panel-12_7.DA-"));
    EXPECT_TRUE(test::fileExists(foreign));
    DeletePanelByName("99/9");
    EXPECT_EQ(NumPanelsCreated, 1);
}

TEST_F(PanelRecords, GroupsNamesAndOrientation)
{
    const PANEL p = paneltest::named("12/345");
    EXPECT_EQ(GetGroup(p), "345");
    EXPECT_EQ(GetPanelGroup(p), 345);
    // Without a slash the whole name serves as the group text, but the numeric group is -1.
    EXPECT_EQ(GetGroup(paneltest::named("PANEL")), "PANEL");
    EXPECT_EQ(GetPanelGroup(paneltest::named("PANEL")), -1);
    EXPECT_EQ(GetPanelIndexFromName("x"), -1);

    PANEL south{};
    // The plane climbs 45 degrees towards +Y, so it faces -Y, which is azimuth 180. The call also
    // stores the tilt in the panel's DTilt.
    const TGIS_Point3D corners[4] = {{0, 0, 0, 0}, {0, 1, 1, 0}, {1, 1, 1, 0}, {1, 0, 0, 0}};
    std::copy(corners, corners + 4, south.Corners);
    double azimuth = 0, tilt = 0;
    CalculatePanelOrientation(south, azimuth, tilt);
    EXPECT_NEAR(tilt, 45, 1e-9);
    EXPECT_NEAR(azimuth, 180, 1e-9);
    EXPECT_NEAR(south.DTilt, 45, 1e-9);

    PANEL_LIST list;
    for (const char* name : {"a12", "b3", "c"})
        list.list[list.count++] = paneltest::named(name);
    SortPanelList(list);
    EXPECT_EQ(fieldText(list.list[0].Name), "c");
    EXPECT_EQ(fieldText(list.list[2].Name), "a12");
    // The list holds "b3", so the match ignores case.
    DeletePanelFromListByName(list, "B3");
    EXPECT_EQ(list.count, 2);
    // Index 5 is past the two remaining entries and yields a record with an empty name.
    EXPECT_EQ(fieldText(GetPanel(list, 5).Name), "");
}

} // namespace
