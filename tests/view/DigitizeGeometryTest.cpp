/*
 * Checks the geometry behind digitizing and view dragging with plain numbers, without an engine or
 * a window. Surfaces are passed in as small functions that return a height or nothing, so each
 * test decides where ground exists.
 */
#include "view/DigitizeGeometry.h"
#include "view/ViewInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace
{

TEST(DigitizeStations, LongSegmentIsSplitEvery222Metres)
{
    struct Case
    {
        double length_m;
        bool area;
        int pieces;
    };
    // A line gets one piece more than the whole number of times 222 fits into it: 500 gives 2 + 1
    // = 3, 222 gives 1 + 1 = 2, and 0 gives 1. An area's edge stays in one piece at 500.
    const Case cases[] = {{500, false, 3}, {200, false, 1}, {222, false, 2}, {500, true, 1}, {0, false, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.length_m) + (c.area ? " area" : " line"));
        // The factors 0.6 and 0.8 form a unit vector, so the segment is exactly as long as the
        // case says, up to rounding, while both coordinates change.
        const WAYPOINT p0{10, 20, 5}, p1{10 + c.length_m * 0.6, 20 + c.length_m * 0.8, 11};
        const auto stations = mx::view::segmentStations(p0, p1, c.area, 0.0f);
        ASSERT_EQ(static_cast<int>(stations.size()), c.pieces);
        EXPECT_EQ(stations.back().X, p1.X); // the last station is the clicked vertex itself
        EXPECT_EQ(stations.back().Y, p1.Y);
    }
    // 500 m: stations at a third and two thirds (single-precision steps: mm tolerance).
    const auto three = mx::view::segmentStations({0, 0, 0}, {500, 0, 30}, false, 0.2f);
    EXPECT_NEAR(three[0].X, 500.0 / 3, 1e-3);
    EXPECT_NEAR(three[1].X, 1000.0 / 3, 1e-3);
    // A third of the climb from 0 to 30 is 10, and the lift of 0.2 comes on top; the last vertex
    // is lifted as well.
    EXPECT_NEAR(three[0].Z, 10.2, 1e-3); // raised by the digitizing lift
    EXPECT_NEAR(three[2].Z, 30.2, 1e-3);
}

TEST(DigitizeStations, DrapedStationsNeverTakeTheNoSurfaceHeight)
{
    // Surface at z = 3 for x < 250, none beyond.
    const mx::view::SurfaceHeight surface = [](double x, double) -> std::optional<double>
    {
        if (x < 250)
            return 3.0;
        return std::nullopt;
    };
    // The stations lie at x = 166.7, 333.3 and 500, so only the first is over the surface. The
    // second takes two thirds of the climb from 10 to 40, which is 30.
    const auto stations = mx::view::drapedStations({0, 0, 10}, {500, 0, 40}, surface);
    ASSERT_EQ(stations.size(), 3u);
    EXPECT_NEAR(stations[0].Z, 3.0, 1e-9);         // draped on the surface
    EXPECT_NEAR(stations[1].Z, 10.0 + 20.0, 1e-3); // no surface: stays on the straight line
    EXPECT_EQ(stations[2].Z, 40.0);                // the closing vertex keeps its height
    for (const WAYPOINT& s : stations)
        EXPECT_GT(s.Z, -9990.0);
}

TEST(DigitizeStations, TwoPointPolygonBecomesClosedCircleOf36)
{
    const mx::view::SurfaceHeight flat = [](double, double) -> std::optional<double> { return 2.5; };
    // The first point is the centre and the distance to the second is the radius, here 110 - 100 =
    // 10. Each of the 36 segments spans 10 degrees and ends where the circle goes on, the last one
    // at the start of the first.
    const auto circle = mx::view::circleSegments({100, 50, 0}, {110, 50, 0}, flat);
    ASSERT_EQ(circle.size(), 36u);
    for (const auto& [a, b] : circle)
    {
        EXPECT_NEAR(std::hypot(a.X - 100, a.Y - 50), 10.0, 1e-4);
        EXPECT_EQ(a.Z, 2.5);
    }
    EXPECT_NEAR(circle.front().first.X, circle.back().second.X, 1e-4); // closed
    EXPECT_NEAR(circle.front().first.Y, circle.back().second.Y, 1e-4);
    // Without a surface function the circle lies at a fixed height of 0.1.
    const auto noSurface = mx::view::circleSegments({0, 0, 0}, {0, 5, 0}, nullptr);
    EXPECT_EQ(noSurface[7].second.Z, 0.1);
}

TEST(PolygonNumbers, UniqueWithinTheRunEvenInOneSecond)
{
    mx::view::PolygonNumbers numbers;
    // A number is the given second or one more than the last number, whichever is larger. So 3600
    // asked twice gives 3601, the earlier 3599 gives 3602, and 7200 is far enough ahead to be used
    // as it is.
    const int a = numbers.next(3600), b = numbers.next(3600), c = numbers.next(3599), d = numbers.next(7200);
    EXPECT_EQ(a, 3600);
    EXPECT_EQ(b, 3601);
    EXPECT_EQ(c, 3602);
    EXPECT_EQ(d, 7200);
}

TEST(DragInput, DirectionAndClampedTilt)
{
    // The larger of the two distances decides the direction, and a negative y is up, as in widget
    // pixels.
    EXPECT_EQ(mx::view::dragDirection(3, -3), 'U'); // a tie is vertical
    EXPECT_EQ(mx::view::dragDirection(-4, 3), 'L');
    EXPECT_EQ(mx::view::dragDirection(0, 1), 'D');
    // Dragging up lowers the tilt by the step: 2 - 5 would be -3 and is held at 0. Dragging down
    // raises it: 88 + 5 would be 93 and is held at 90.
    EXPECT_EQ(mx::view::dragAngles(2, 10, 5, 'U', false).tilt_deg, 0.0);
    EXPECT_EQ(mx::view::dragAngles(88, 10, 5, 'D', false).tilt_deg, 90.0);
    EXPECT_FALSE(mx::view::dragAngles(40, 10, 5, 'D', true).changed);           // look-at keeps the tilt
    EXPECT_EQ(mx::view::dragAngles(40, 358, 5, 'R', false).azimuth_deg, 363.0); // no wrap
    // The keys are refused where a drag would be clamped, as 2 - 5 is below 0 and 88 + 5 above 90;
    // the last argument set to true lifts both limits.
    EXPECT_FALSE(mx::view::orbitUpKeyAllowed(2, 5, false));
    EXPECT_TRUE(mx::view::orbitUpKeyAllowed(2, 5, true));
    EXPECT_FALSE(mx::view::orbitDownKeyAllowed(88, 5, false));
    EXPECT_TRUE(mx::view::orbitDownKeyAllowed(88, 5, true));
}

TEST(DragInput, ReadoutText)
{
    const double clicked[3] = {100, 200, 10}, point[3] = {103, 204, 10};
    // The point lies 3 east and 4 north of the click, so the distance is 5 and the azimuth atan(3
    // / 4), about 36.9 degrees, shown as 37. AzS is 90 more.
    EXPECT_EQ(mx::view::dragReadoutText(7, true, point, clicked),
              " 7 103.00 204.00 10.00 D: 5.00 Az: 37 AzS: 127  ");
    EXPECT_EQ(mx::view::dragReadoutText(8, false, point, clicked), " 8  No XYZ location found at click.");
}

} // namespace
