// The rubber band on the sample house: distances, azimuth, slope and the first obstruction from
// the real engine, the status texts in metric and imperial units, and the depth test.
#include "MeasureSession.h"
#include "ScriptedMeasureUi.h"

#include "measure/MeasureTexts.h"
#include "measure/Rubberband.h"

#include <gtest/gtest.h>

using measuretest::project;

namespace
{

// Point 1 on the south roof plane (z = 3 + (y + 4) tan 35), point 2 on the middle of the shed's
// flat top (z = 6). The line of sight runs up and south-east and enters the shed through its
// west wall at x = 8 before it reaches the top: at 11 / 12.5 = 0.88 of its length.
const TGIS_Point3D kP1 = project(-3, -2, 3 + 2 * measuretest::kTan35);
const TGIS_Point3D kP2 = project(9.5, -7.5, 6);
const double kDx = 12.5, kDy = -5.5, kDz = 6 - (3 + 2 * measuretest::kTan35);
const double kDist2D = std::sqrt(kDx * kDx + kDy * kDy);             // 13.6565
const double kDist3D = std::sqrt(kDx * kDx + kDy * kDy + kDz * kDz); // 13.7499
const double kAzimuth = std::atan2(kDx, kDy) * 180 / M_PI;           // 113.75
const double kEastOfShedWall = measuretest::kEast + 8;
// Rays run in single precision near the engine's origin: 1e-4 m covers them.
constexpr double kRay_m = 1e-4;

} // namespace

TEST(Rubberband, TwoHousePointsGiveDistancesAzimuthSlopeAndTheShedWallAsObstruction)
{
    measuretest::Session s;
    std::vector<std::string> memo;
    measuretest::ScriptedMeasureUi ui;
    ui.details = [&memo](const std::vector<std::string>& lines) { memo = lines; };
    measuretest::setBand(kP1, kP2);

    mx::measure::displayRubberbandData(4); // both points changed

    EXPECT_NEAR(GlobalX1, kP1.X, 1e-6);
    EXPECT_NEAR(GlobalY1, kP1.Y, 1e-6);
    EXPECT_NEAR(GlobalZ2, 6.0, 1e-6);
    EXPECT_NEAR(Dist2D, kDist2D, 1e-6);
    EXPECT_NEAR(Dist3D, kDist3D, 1e-6);
    EXPECT_NEAR(DDZ, kDz, 1e-6);
    EXPECT_NEAR(AzimuthToTarget, kAzimuth, 1e-6);
    EXPECT_NEAR(LastObstructionDistance, 0.88 * kDist3D, kRay_m);
    EXPECT_EQ(hitFlagObstruction, 2);
    // The shed's west wall, where the line of sight first meets the mesh.
    EXPECT_NEAR(xyzArrayObstruction[0] + OC(0), kEastOfShedWall, kRay_m);
    EXPECT_NEAR(xyzArrayObstruction[1] + OC(1), kP1.Y + 0.88 * kDy, kRay_m);
    EXPECT_NEAR(xyzArrayObstruction[2] + OC(2), kP1.Z + 0.88 * kDz, kRay_m);
    EXPECT_EQ(s.panel(1), " X2: 700009.50 Y2: 3549992.50 Z2: 6.00");
    // Status panel 3 ends with the summary, its tabs shown as blanks.
    EXPECT_EQ(s.panel(3),
              " Distance 2D: 13.66m  3D: 13.75m   DZ: 1.60   Obstruction:  12.10  Slope 6.7\xC2\xB0  "
              "Azimuth 113.7 ");
    EXPECT_EQ(GlobalLayerName2, ""); // no pixel was clicked: the band came without screen positions

    EXPECT_EQ(measuretest::statusStrip(),
              " Distance 2D: 13.66m \t3D: 13.75m  \tDZ: 1.60   Obstruction:  12.10 "
              " Slope 6.7\xC2\xB0  Azimuth 113.7 ");
    const std::vector<std::string> metricMemo = {"          Details",
                                                 " ",
                                                 "Distance to target    13.75m ",
                                                 "Distance on ground    13.66m ",
                                                 "Elevation difference   1.60m ",
                                                 " Slope 6.7\xC2\xB0  Azimuth 113.7 "};
    EXPECT_EQ(memo, metricMemo);

    IMPERIAL = true;
    DisplayDistancesInOv3W("");
    IMPERIAL = false;
    EXPECT_EQ(
        measuretest::statusStrip(),
        "Dist 2D:44' 10\"   3D:45' 1\"\t DZ: 5' 3\"   Obstruction:39' 8\" Slope 6.7\xC2\xB0  Azimuth 113.7 ");
    ASSERT_EQ(memo.size(), 6u);
    EXPECT_EQ(memo[2], "45' 1\" To target distance");
}

TEST(Rubberband, ObstructionSearchRunsWithDepthTestAndRestoresTheUsersSetting)
{
    measuretest::Session s;
    auto& look = mx::engine::instance().meshLocationLook;
    for (int setting : {0, 1})
    {
        SCOPED_TRACE(setting);
        depthTestFlag = setting;
        // Free line of sight: from the south roof to the ground patch south of the house.
        measuretest::setBand(kP1, project(-3, -15, 0));
        CheckObstruction();
        EXPECT_EQ(hitFlagObstruction, 0);
        EXPECT_EQ(s.panel(3), "No obstruction point");
        EXPECT_EQ(depthTestFlag, setting);
        EXPECT_EQ(look.depthTest, setting);
    }
    // Without a band the engine reports an error.
    mx::engine::instance().overlay().rubberBand.clear();
    CheckObstruction();
    EXPECT_EQ(s.panel(3), "Error");
    EXPECT_EQ(look.depthTest, 1);
    depthTestFlag = 0;
}

TEST(Rubberband, ObserverReplacesPointOneAndUnknownCodesChangeNothing)
{
    measuretest::Session s;
    measuretest::setBand(kP1, kP2);
    double up[3] = {0, 0, 2.0};
    Ov3d_Add_Mesh_Location_Observer(up);
    haveObserverFlag = 1;
    mx::measure::displayRubberbandData(4);
    EXPECT_EQ(hitFlagObserver, 2);
    EXPECT_NEAR(GlobalZ1, kP1.Z + 2.0, 1e-6);
    EXPECT_NEAR(DDZ, kDz - 2.0, 1e-6);
    EXPECT_NEAR(Dist3D, std::sqrt(kDist2D * kDist2D + (kDz - 2) * (kDz - 2)), 1e-6);

    const double before = Dist3D;
    for (int code : {0, 1, 2, 8, 99})
        mx::measure::displayRubberbandData(code);
    EXPECT_EQ(Dist3D, before);
    Ov3d_Cancel_Mesh_Location_Observer();
}

struct ImperialCase
{
    double value;
    bool area;
    const char* text;
};
const ImperialCase kImperial[] = {
    {1.0, false, "3' 3\""},     // 39.37 inches
    {0.2, false, "7.9\""},      // under a foot: inches with one decimal
    {-1.0, false, "-(3' 3\")"}, //
    {-0.2, false, "-7.9\""},    //
    {0.6, false, "2' 0\""},     // 23.62 inches round to 24 before the split, never 1' 12"
    {0.3048, false, "1' 0\""},  // exactly a foot
    {10.0, true, "107.6ft\xC2\xB2"},
};

TEST(MeasureTexts, ImperialRoundsToWholeInchesBeforeSplitting)
{
    for (const auto& c : kImperial)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Imperial(c.value, c.area), c.text);
    }
}

TEST(MeasureTexts, AreaTextOnceAndVerticalMeasurementLeavesTheTexts)
{
    measuretest::Session s;
    Dist2D = 3;
    Dist3D = 5;
    DDZ = 4;
    AzimuthToTarget = 90;
    const std::string areaText = "The 3D  area is 12.0 m\xC2\xB2";
    GlobalAreaText = areaText;
    DisplayDistancesInOv3W("");
    EXPECT_EQ(measuretest::statusStrip(), areaText);
    EXPECT_TRUE(GlobalAreaText.empty());
    DisplayDistancesInOv3W("");
    EXPECT_EQ(measuretest::statusStrip().rfind(" Distance 2D: 3.00m", 0), 0u);

    Dist2D = 0.0005; // a vertical measurement
    DisplayDistancesInOv3W("");
    EXPECT_EQ(measuretest::statusStrip().rfind(" Distance 2D: 3.00m", 0), 0u);

    // A picked area item shows its area only.
    MEASURE_DATA area{};
    std::snprintf(area.id, sizeof area.id, "AREA_3");
    area.distance = 12.345;
    Display_Measure_Data(0, &area);
    EXPECT_EQ(measuretest::statusStrip(), "Area: 12.35m\xC2\xB2");
    EXPECT_EQ(SelectedName, "AREA_3");
    EXPECT_EQ(SelectedIDX, -1);
}
