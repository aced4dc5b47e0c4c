// The clicks of an armed digitizing mode on the sample house: vertices, drawn segments, and what
// the finishing click does with a line, an area, a circle and a roof that is too small.
#include "measure/DigitizeClicks.h"
#include "measure/DigitizeModes.h"

#include "MeasureSession.h"

#include <filesystem>

namespace
{

using measuretest::measureIds;
using mx::measure::DigitizeButton;
using mx::measure::DigitizeOutcome;

DigitizeOutcome click(DigitizeButton button, double x, double y, double z = 0)
{
    const double point[3] = {x, y, z};
    return mx::measure::digitizeClick(button, point);
}

size_t idsWith(const std::string &part)
{
    size_t n = 0;
    for (const std::string &id : measureIds())
        n += id.find(part) != std::string::npos;
    return n;
}

} // namespace

TEST(DigitizeClicks, LongSegmentInPiecesAndACancelledSaveLeavesNothing)
{
    measuretest::Session s;
    mx::measure::armLine();
    // A first click with the right button adds the vertex and leaves digitizing armed; a middle
    // click adds none.
    EXPECT_EQ(click(DigitizeButton::Right, 0, 0), DigitizeOutcome::TooFew);
    EXPECT_EQ(click(DigitizeButton::Middle, 50, 0), DigitizeOutcome::Added);
    EXPECT_TRUE(mx::measure::digiArmed());
    EXPECT_EQ(NWPS, 1);

    // 500 m in plan: three pieces, stations at a third and two thirds.
    EXPECT_EQ(click(DigitizeButton::Left, 500, 0), DigitizeOutcome::Added);
    EXPECT_EQ(idsWith("POL_"), 3u);
    ASSERT_EQ(NWPW, 4);
    EXPECT_NEAR(WaypointW[1].X, 500.0 / 3, 1e-3); // the step is taken in single precision
    EXPECT_NEAR(WaypointW[2].X, 1000.0 / 3, 1e-3);

    test::expectCancel(mx::platform::DialogKind::SaveFile, "Open the Line  file (output)");
    EXPECT_EQ(click(DigitizeButton::Right, 500, 100), DigitizeOutcome::Finished);
    EXPECT_FALSE(mx::measure::digiArmed());
    EXPECT_EQ(idsWith("POL_"), 0u); // the shape's segments left the view
    EXPECT_EQ(Ov3d_ReadFlag(295), 0);
}

TEST(DigitizeClicks, AreaOfASquareAndItsVolume)
{
    measuretest::Session s;
    mx::measure::armArea();
    const double corners[3][2] = {{0, 0}, {10, 0}, {10, 10}};
    for (const auto &p : corners)
        EXPECT_NE(click(DigitizeButton::Left, p[0], p[1]), DigitizeOutcome::Finished);
    test::expectInput("Factor to calculate volume", "3");
    EXPECT_EQ(click(DigitizeButton::Right, 0, 10), DigitizeOutcome::Finished);
    const std::string strip = measuretest::statusStrip();
    EXPECT_NE(strip.find("The 3D  area is 100.0 m"), std::string::npos) << strip;
    EXPECT_NE(strip.find("The volume is  300.00 m"), std::string::npos) << strip;
    EXPECT_NE(strip.find("(With  factor= 3.00)"), std::string::npos) << strip;
    EXPECT_EQ(idsWith("AREA_"), 4u); // one piece per side, however long: three clicked and the closing one
}

TEST(DigitizeClicks, TwoVertexPolygonBecomesACircleThatIsSaved)
{
    measuretest::Session s;
    mx::measure::armPolygon();
    EXPECT_EQ(click(DigitizeButton::Left, 0, 0), DigitizeOutcome::TooFew);
    const std::string file = s.modelFolder() + "circle.POL";
    test::expectSaveFile("Open the polygon  file (output)", file);
    EXPECT_EQ(click(DigitizeButton::Right, 5, 0), DigitizeOutcome::Finished);
    EXPECT_EQ(idsWith("POL_"), 36u);
    EXPECT_TRUE(std::filesystem::exists(file));
}

TEST(DigitizeClicks, RoofOfTwoVerticesIsRefused)
{
    measuretest::Session s;
    mx::measure::armRoofs();
    click(DigitizeButton::Left, 0, 0);
    test::expectMessageBox("At least 3 point needed", test::kIdOk);
    EXPECT_EQ(click(DigitizeButton::Right, 5, 0), DigitizeOutcome::Finished);
    EXPECT_FALSE(mx::measure::digiArmed());
    std::error_code ec;
    EXPECT_TRUE(std::filesystem::is_empty(MEASUREMENTSFOLDER, ec) || ec);
}
