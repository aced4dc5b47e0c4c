// The row layout: the row plan of each pairing mode and modules laid out on roofs.
#include "panels/PanelNames.h"
#include "panels/RowLayout.h"
#include "panels/RowPlan.h"

#include "panels/PanelsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{

using mx::core::fieldText;
using mx::panels::LayoutRequest;
using mx::panels::planRows;
using mx::panels::RowPlanInput;

constexpr double kPi = 3.14159265358979323846;

RowPlanInput flatRoof(int pairing, double depth)
{
    RowPlanInput in;
    in.pairing = pairing;
    in.depth_m = depth;
    in.Lm = 1.722;
    in.Wm = 1.134;
    in.gapPP_m = 1.5;
    in.gap_m = 0.02;
    in.baselineLength_m = 10;
    in.repeat = 5;
    return in;
}

TEST(RowPlan, RowsOfEachPairingMode)
{
    // Single rows on a flat roof: floor(11.5 / 3.222) = 3 portrait rows, 1.834 m left for a landscape row.
    auto plan = planRows(flatRoof(1, 10));
    ASSERT_EQ(plan.rows.size(), 4u);
    EXPECT_NEAR(plan.rows[2].offset_m, 2 * 3.242, 1e-9);
    EXPECT_TRUE(plan.rows[3].landscape);
    EXPECT_EQ(plan.rows[3].panelCount, 5); // floor(10.02 / 1.742) = 5 fit, at most 5
    EXPECT_EQ(plan.plannedModules, 20);

    // Double rows: two pairs (floor(13 / 6.444)), nothing left for a tail.
    plan = planRows(flatRoof(2, 10));
    ASSERT_EQ(plan.rows.size(), 4u);
    EXPECT_TRUE(plan.rows[1].raised);
    EXPECT_NEAR(plan.rows[1].offset_m, 1.742, 1e-9);
    EXPECT_NEAR(plan.rows[2].offset_m, 3.444 + 3.0 + 0.02, 1e-9);

    // No full pair on a 3 m roof: a portrait row and, flush with its end, a landscape row of 3.
    plan = planRows(flatRoof(2, 3.0));
    ASSERT_EQ(plan.rows.size(), 2u);
    EXPECT_EQ(plan.rows[1].panelCount, 3);
    EXPECT_NEAR(plan.rows[1].shift_m, 5.75 - 5.206, 1e-9);

    // A tilted roof packs rows tightly in every mode but "Single".
    RowPlanInput tilted = flatRoof(1, 5);
    tilted.tilted = true;
    plan = planRows(tilted);
    ASSERT_EQ(plan.rows.size(), 3u);
    EXPECT_NEAR(plan.rows[1].offset_m, 1.742, 1e-9);
    EXPECT_TRUE(plan.rows[2].landscape);
    tilted.pairing = 0;
    tilted.templateLandscape = true;
    plan = planRows(tilted);
    ASSERT_EQ(plan.rows.size(), 1u);
    EXPECT_TRUE(plan.rows[0].landscape);
    EXPECT_EQ(mx::panels::computeSecondRowCap(5, 1.134, 1.722, 0.02), 3);
    EXPECT_EQ(mx::panels::computeSecondRowCap(1, 1.134, 1.722, 0.02), 1);
}

// A roof facing south with the given tilt: baseline along x at z 5, the third point up the roof.
std::vector<TGIS_Point3D> southRoof(double tilt_deg, double width = 6, double depth = 5, double rise_m = 0)
{
    const double t = tilt_deg * kPi / 180;
    return {{700000, 3550000, 5, 0},
            {700000 + width, 3550000, 5 + rise_m, 0},
            {700000, 3550000 + depth * std::cos(t), 5 + depth * std::sin(t), 0}};
}

class RowLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        paneltest::resetAll("/model/PANELS/");
        paneltest::setTemplateModule();
        GlobalPanelGroup = 101;
    }
    void TearDown() override { paneltest::resetAll(); }
    mx::panels::LayoutResult lay(std::vector<TGIS_Point3D> roof, double tilt, int repeat = 3, int pairing = 1)
    {
        LayoutRequest r;
        r.roof = std::move(roof);
        r.thickness_m = 0.035f;
        r.tilt_deg = tilt;
        r.repeat = repeat;
        r.gap_m = 0.02f;
        r.rowPairing = pairing;
        r.rowsGap_m = 1.0f;
        r.dialogTilt_deg = tilt;
        r.askSkew = [this](const std::string& caption)
        {
            questions.push_back(caption);
            return skewAnswer;
        };
        return mx::panels::layoutRows(r);
    }
    std::vector<std::string> questions;
    int skewAnswer = 3;
};

TEST_F(RowLayout, ModuleTiltIsTheWantedOneWhicheverWayTheBaselineWasClicked)
{
    GlobalPanel.RoofType = 1; // flat-roof rules: no baseline correction
    for (const bool reversed : {false, true})
    {
        SCOPED_TRACE(reversed ? "baseline clicked right to left" : "left to right");
        paneltest::resetAll("/model/PANELS/");
        paneltest::setTemplateModule();
        GlobalPanel.RoofType = 1;
        std::vector<TGIS_Point3D> roof = southRoof(20, 6, 5);
        if (reversed)
        {
            std::swap(roof[0], roof[1]);
            roof[2].X += 6;
        }
        const auto result = lay(roof, 25);
        ASSERT_GT(result.placed, 0);
        EXPECT_EQ(result.corners.size(), static_cast<size_t>(result.placed) * 4);
        for (int i = 0; i < NumPanelsCreated; ++i)
        {
            EXPECT_NEAR(panels[i].DTilt, 25, 1e-4);
            EXPECT_NEAR(panels[i].DAzimuth, 180, 1e-4);
            // Corners run counter-clockwise seen from above: LL, LR, UR, UL turn left.
            const TGIS_Point3D &ll = panels[i].Corners[0], &lr = panels[i].Corners[3],
                               &ul = panels[i].Corners[1];
            EXPECT_GT((lr.X - ll.X) * (ul.Y - ll.Y) - (lr.Y - ll.Y) * (ul.X - ll.X), 0);
        }
    }
}

TEST_F(RowLayout, ModulesFollowATiltedRoofAndLiftAlongItsUpwardNormal)
{
    GlobalPanel.RoofType = 1;
    GlobalPanel.Lift = 0.2;
    // 6.2 m of roof: two rows of 2.465 m modules, then 1.27 m for a landscape row of the two that
    // fit along the 6 m baseline.
    const auto result = lay(southRoof(25, 6, 6.2), 25);
    ASSERT_EQ(result.placed, 3 * 2 + 2);
    const double n[3] = {0, -std::sin(25 * kPi / 180), std::cos(25 * kPi / 180)}; // roof's upward normal
    for (int i = 0; i < NumPanelsCreated; ++i)
    {
        EXPECT_NEAR(panels[i].DTilt, 25, 1e-4);
        for (const TGIS_Point3D& c : panels[i].Corners)
            EXPECT_NEAR((c.X - 700000) * n[0] + (c.Y - 3550000) * n[1] + (c.Z - 5) * n[2], 0.2, 1e-9);
        const TGIS_Point3D& c = panels[i].CenterPoint; // from the stored, lifted corners
        EXPECT_NEAR(c.Z, (panels[i].Corners[0].Z + panels[i].Corners[2].Z) / 2, 1e-9);
    }
    EXPECT_TRUE(panels[NumPanelsCreated - 1].Landscape);
    EXPECT_EQ(GlobalPanel.Corners[0].X, panels[0].Corners[0].X); // the template keeps the first module
}

TEST_F(RowLayout, TiledRoofBaselineIsLevelledRaisedOrQuestioned)
{
    // 1.5 cm over 6 m: levelled to the higher point without a question, then raised by 2 cm.
    auto result = lay(southRoof(30, 6, 5, 0.015), 30, 1, 0);
    EXPECT_TRUE(questions.empty());
    ASSERT_EQ(result.placed, 1);
    EXPECT_NEAR(panels[0].Corners[0].Z, 5.035, 1e-9);
    EXPECT_NEAR(panels[0].Corners[3].Z, 5.035, 1e-9);

    // 3 cm over 2 m asks what to fix; closing the question places nothing.
    skewAnswer = 0;
    const int before = NumPanelsCreated;
    result = lay(southRoof(30, 2, 5, 0.03), 30, 1, 0);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_NE(questions[0].find("Height diff: 3.0cm  Tilt/m: 1.50cm"), std::string::npos);
    EXPECT_EQ(result.result, -999);
    EXPECT_EQ(NumPanelsCreated, before);
    EXPECT_EQ(lay({southRoof(30)[0], southRoof(30)[1]}, 30).error,
              "At least 3 points needed to create geometry");
}

TEST_F(RowLayout, RowGroupsNamesAndTheFullStore)
{
    GlobalPanel.RoofType = 1;
    GlobalPanelGroup = 995;
    const auto result = lay(southRoof(25, 3, 10), 25, 1);
    ASSERT_EQ(result.placed, 4);
    std::set<std::string> names;
    for (int i = 0; i < NumPanelsCreated; ++i)
        names.insert(fieldText(panels[i].Name));
    EXPECT_EQ(names, (std::set<std::string>{"1/990", "2/6", "3/16", "4/26"}));
    EXPECT_EQ(GlobalPanelGroup, 995);

    paneltest::resetAll("/model/PANELS/");
    paneltest::setTemplateModule();
    GlobalPanel.RoofType = 1;
    NumPanelsCreated = 498;
    for (int i = 0; i < 498; ++i)
        panels[i] = paneltest::named(std::to_string(i + 1) + "/1");
    const auto full = lay(southRoof(25, 12, 5), 25, 5);
    EXPECT_EQ(full.placed, 2);
    EXPECT_EQ(full.corners.size(), 8u);
    EXPECT_EQ(NumPanelsCreated, MAX_PANELS);
    ASSERT_EQ(full.notices.size(), 1u);
    EXPECT_NE(full.notices[0].find("full"), std::string::npos);
}

} // namespace
