// The observer placed by hand, and the sphere markers' footprint centre and caption.
#include "gis/VectorLayer.h"
#include "gis/CoordinateSystem.h"
#include "support/TempHome.h"
#include "view/Observer.h"
#include "view/SphereMarkers.h"

#include <gtest/gtest.h>

namespace
{

// The sum of current height and step is cut off at ground level: 0.3 with a step of -0.5 would
// give -0.2 and yields 0. The other sums, such as 2.0 - 0.5 = 1.5, are exact in single precision,
// so plain equality is enough.
TEST(Observer, ElevationNeverGoesBelowZero)
{
    struct Case
    {
        float current, step, expected;
    } const cases[] = {{0.0f, -0.5f, 0.0f},
                       {0.0f, 0.5f, 0.5f},
                       {1200.0f, -1200.0f, 0.0f},
                       {0.3f, -0.5f, 0.0f},
                       {2.0f, -0.5f, 1.5f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.current) + " + " + std::to_string(c.step));
        EXPECT_EQ(mx::view::observerElevationAfter(c.current, c.step), c.expected);
    }
    // A leading blank is skipped rather than making the text invalid.
    EXPECT_EQ(mx::view::parseObserverElevation(" 3.5"), 3.5f);
    EXPECT_EQ(mx::view::parseObserverElevation("high"), 0.0f); // text that is no number counts as 0
}

TEST(Observer, AnswerTakesCommasAndDefaultsEyeHeightAndDirection)
{
    auto a = mx::view::parseObserverAnswer("32.1, 34.8, 1.7, 90");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->x, 32.1);
    EXPECT_EQ(a->y, 34.8);
    EXPECT_EQ(a->eyeHeight_m, 1.7f);
    EXPECT_EQ(a->azimuth_deg, 90.0f);

    // Blanks separate as well as commas. With only the two coordinates given, the eye height
    // becomes 2 m and the direction 0, which is north.
    a = mx::view::parseObserverAnswer("100 200");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->eyeHeight_m, 2.0f);
    EXPECT_EQ(a->azimuth_deg, 0.0f);

    // Both coordinates are required, so one number, no text or a word gives no answer at all
    // instead of a half-filled one.
    EXPECT_FALSE(mx::view::parseObserverAnswer("100"));
    EXPECT_FALSE(mx::view::parseObserverAnswer(""));
    EXPECT_FALSE(mx::view::parseObserverAnswer("here"));
}

TEST(Observer, TargetLies100mAlongTheDirectionAtEyeHeight)
{
    // The eye is the ground height plus the eye height, 12.0 + 1.7 = 13.7, and azimuth 90 adds the
    // 100 m to X alone.
    const auto east = mx::view::observerView(700000, 3550000, 12.0, 1.7f, 90.0f);
    EXPECT_NEAR(east.eye[2], 13.7, 1e-6);
    EXPECT_NEAR(east.target[0], 700100, 1e-3); // the direction is single precision
    EXPECT_NEAR(east.target[1], 3550000, 1e-3);
    // The line of sight is level, so the two heights must be identical, not merely close.
    EXPECT_EQ(east.target[2], east.eye[2]);
    const auto north = mx::view::observerView(0, 0, 0, 2.0f, 0.0f);
    EXPECT_NEAR(north.target[1], 100, 1e-6);
}

// A caption that already ends in a count gets it replaced, so repeated updates do not pile up
// suffixes.
TEST(SphereMarkers, CaptionKeepsOneMarkerCount)
{
    struct Case
    {
        const char* caption;
        int count;
        const char* expected;
    } const cases[] = {
        {"house.obj", 1, "house.obj! 1 Spheres and Cranes"},
        {"house.obj! 1 Spheres and Cranes", 2, "house.obj! 2 Spheres and Cranes"},
        {"a!b! 3 Spheres and Cranes", 4, "a!b! 4 Spheres and Cranes"}, // from the last "!"
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(mx::view::markerCountCaption(c.caption, c.count), c.expected);
    }
}

TEST(SphereMarkers, FootprintCentreIsTheMiddleOfItsExtent)
{
    test::TempHome home;
    mx::gis::VectorLayer hull;
    hull.type = mx::gis::ShapeType::Polygon;
    mx::gis::VectorShape ring;
    // The triangle is lopsided on purpose: its extent has the middle (700020, 3550010), while the
    // mean of its corners would be about (700023.3, 3550006.7) and fail the checks below.
    ring.parts = {{{700000, 3550000, 0, 0}, {700040, 3550000, 0, 0}, {700030, 3550020, 0, 0}}};
    hull.shapes.push_back(ring);
    std::string error;
    const std::string file = home.path() + "cams_convexhull.shp";
    ASSERT_TRUE(mx::gis::writeVectorLayer(file, hull, mx::gis::CoordinateSystem{}, error)) << error;
    const auto centre = mx::view::footprintCentre(file, error);
    ASSERT_TRUE(centre) << error;
    EXPECT_DOUBLE_EQ(centre->X, 700020);
    EXPECT_DOUBLE_EQ(centre->Y, 3550010);
    // A file that cannot be read gives an empty result, not a centre at the origin.
    EXPECT_FALSE(mx::view::footprintCentre(home.path() + "missing.shp", error));
}

} // namespace
