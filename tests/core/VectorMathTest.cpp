#include "core/VectorMath.h"

#include <gtest/gtest.h>

#include <vector>

using mx::core::Matrix3;
using mx::core::Vector3;

namespace
{
// Exact inputs; results are exact up to a few ulps.
constexpr double kExact = 1e-9;

void expectNear(const Vector3& a, const Vector3& b, double tolerance)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
} // namespace

TEST(PolygonNormal, RoofPlaneAtProjectCoordinates)
{
    // The south roof plane of a house at UTM coordinates: rises 3 m over 4 m towards north.
    const double e = 512000.0, n = 5812000.0;
    const std::vector<Vector3> roof = {{e, n, 3}, {e + 10, n, 3}, {e + 10, n + 4, 6}, {e, n + 4, 6}};
    expectNear(mx::core::polygonNormal(roof), {0, -0.6, 0.8}, kExact);

    // The opposite order turns the normal over; a repeated closing vertex changes nothing.
    const std::vector<Vector3> reversed(roof.rbegin(), roof.rend());
    expectNear(mx::core::polygonNormal(reversed), {0, 0.6, -0.8}, kExact);
    std::vector<Vector3> closed = roof;
    closed.push_back(roof.front());
    expectNear(mx::core::polygonNormal(closed), {0, -0.6, 0.8}, kExact);
}

TEST(PolygonNormal, DegeneratePolygonsGiveZero)
{
    const std::vector<std::vector<Vector3>> cases = {
        {},
        {{1, 2, 3}, {4, 5, 6}},
        {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}},            // on a line
        {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}}, // a triangle given with its closing vertex is fine
    };
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(mx::core::polygonNormal(cases[i]), Vector3{}) << i;
    expectNear(mx::core::polygonNormal(cases[3]), {0, 0, 1}, kExact);
}

TEST(Matrix3, RotationAndSolve)
{
    // +90 degrees turns east into north (counter-clockwise seen from above).
    expectNear(Matrix3::rotationZ(90) * Vector3{1, 0, 0}, {0, 1, 0}, kExact);
    expectNear(transpose(Matrix3::rotationZ(30)) * (Matrix3::rotationZ(30) * Vector3{3, -2, 5}), {3, -2, 5},
               kExact);

    const Matrix3 a{{{2, 1, 0}, {1, 3, 1}, {0, 1, 4}}};
    const auto x = mx::core::solve(a, {3, 5, 5});
    ASSERT_TRUE(x);
    expectNear(*x, {1, 1, 1}, kExact);
    const Matrix3 singular{{{1, 2, 3}, {2, 4, 6}, {0, 1, 1}}};
    EXPECT_FALSE(mx::core::solve(singular, {1, 2, 3}));
}

TEST(LeastSquares, OverdeterminedFitKeepsAccuracyAtProjectCoordinates)
{
    // y = 2 x + 5 000 000 sampled at UTM-sized x, with residuals +-0.5 that cancel.
    std::vector<double> a, b;
    const double xs[] = {512000, 512010, 512020, 512030};
    const double noise[] = {0.5, -0.5, -0.5, 0.5};
    for (int i = 0; i < 4; ++i)
    {
        a.insert(a.end(), {xs[i], 1.0});
        b.push_back(2 * xs[i] + 5e6 + noise[i]);
    }
    const auto x = mx::core::solveLeastSquares(a, b, 2);
    ASSERT_TRUE(x);
    EXPECT_NEAR((*x)[0], 2.0, 1e-9);
    EXPECT_NEAR((*x)[1], 5e6, 1e-3); // the intercept is extrapolated 512 km: digits are lost there
}

TEST(LeastSquares, RefusesDependentOrTooFewRows)
{
    const std::vector<double> dependent = {1, 2, 2, 4, 3, 6};
    EXPECT_FALSE(mx::core::solveLeastSquares(dependent, std::vector<double>{1, 2, 3}, 2));
    const std::vector<double> wide = {1, 2, 3};
    EXPECT_FALSE(mx::core::solveLeastSquares(wide, std::vector<double>{1}, 3));
    const std::vector<double> zero = {0, 0, 0, 0};
    EXPECT_FALSE(mx::core::solveLeastSquares(zero, std::vector<double>{1, 2}, 2));
}
