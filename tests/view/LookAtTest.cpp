#include "view/LookAt.h"

#include <gtest/gtest.h>

namespace
{

TEST(LookAt, RestartingFromTheSameBandAddsNoOffsetAgain)
{
    const double p1[3] = {1, 2, 3}, p2[3] = {11, 2, 3};
    const auto first = mx::view::lookAtPoints(nullptr, nullptr, true, p1, p2, 1.5);
    const auto again = mx::view::lookAtPoints(nullptr, nullptr, true, p1, p2, 1.5);
    ASSERT_TRUE(first && again);
    EXPECT_EQ(first->observer[2], 4.5);
    EXPECT_EQ(again->observer[2], 4.5);
    EXPECT_EQ(again->target[0], 11.1);
    EXPECT_EQ(p1[2], 3); // the band's points are left as they were

    const double s1[3] = {5, 5, 5}, s2[3] = {6, 6, 6};
    EXPECT_EQ(mx::view::lookAtPoints(s1, s2, false, p1, p2, 0)->observer[0], 5); // the item wins
    EXPECT_FALSE(mx::view::lookAtPoints(nullptr, nullptr, false, p1, p2, 0));
}

TEST(LookAt, ObserverDegreesOnlyWithACoordinateSystem)
{
    const double centre[2] = {700000, 3550000};
    double x = 34.8, y = 32.1;
    mx::view::observerPosition(x, y, centre, nullptr); // no coordinate system: nothing guessed
    EXPECT_EQ(x, 34.8);
    EXPECT_EQ(y, 32.1);

    // A stand-in system where (lat 32.1, lon 34.8) lies 500 m from the centre.
    const mx::view::LatLonToProject toProject = [](double lat, double lon, double& e, double& n)
    {
        e = 700000 + (lon - 34.8) * 1e5 + 500;
        n = 3550000 + (lat - 32.1) * 1e5;
        return true;
    };
    mx::view::observerPosition(x, y, centre, toProject);
    EXPECT_NEAR(x, 700500, 1e-6);
    EXPECT_NEAR(y, 3550000, 1e-6);
    double far = 100, farY = 200;
    mx::view::observerPosition(far, farY, centre, toProject);
    EXPECT_EQ(far, 100); // neither order lies near the model
}

} // namespace
