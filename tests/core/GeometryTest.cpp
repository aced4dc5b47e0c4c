#include "core/Geometry.h"
#include "core/PointInPolygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace
{
// Double results are exact up to a few ulps of the inputs used here.
constexpr double kExact = 1e-9;
// Results computed in single precision, or through an angle rounded to single precision.
constexpr double kSingle = 1e-4;

std::string where(double a, double b)
{
    return std::to_string(a) + ", " + std::to_string(b);
}
} // namespace

// ---- Distances and azimuths ------------------------------------------------------------------

TEST(GeometryDistance, PlaneAndSpace)
{
    EXPECT_NEAR(distance(1.0, 2.0, 4.0, 6.0), 5.0, kExact);
    EXPECT_NEAR(distance(-1.0, -1.0, -1.0, -1.0), 0.0, kExact);
    EXPECT_NEAR(distance(1.0, 2.0, 3.0, 2.0, 4.0, 5.0), 3.0, kExact);
    EXPECT_NEAR(distance(700000.0, 3550000.0, 12.0, 700003.0, 3550004.0, 12.0), 5.0, kExact);
}

TEST(GeometryDistance, CoexistsWithStdDistanceOnIterators)
{
    // The global distance must not hide or clash with std::distance found by argument lookup.
    const std::vector<int> values{1, 2, 3};
    EXPECT_EQ(distance(values.begin(), values.end()), 3);
}

struct AzimuthCase
{
    double x1, y1, x2, y2, azimuth_deg;
};
const AzimuthCase kAzimuthCases[] = {
    {0, 0, 0, 1, 0},
    {0, 0, 1, 1, 45},
    {0, 0, 1, 0, 90},
    {0, 0, 1, -1, 135},
    {0, 0, 0, -1, 180},
    {0, 0, -1, -1, 225},
    {0, 0, -1, 0, 270},
    {0, 0, -1, 1, 315},
    {0, 0, 0, 0, 0},                       // the same point
    {10, 10, 10 + std::sqrt(3.0), 11, 60}, // off the origin
    {10, 10, 10 - std::sqrt(3.0), 9, 240}, // third quadrant
    {0, 0, -1e-20, 1, 0},                  // a hair west of north wraps to 0, never 360
};

TEST(GeometryAzimuth, AzimDQuadrantsAndWrap)
{
    for (const auto& c : kAzimuthCases)
    {
        SCOPED_TRACE(where(c.x2, c.y2));
        const double azimuth = azimD(c.x1, c.y1, c.x2, c.y2);
        EXPECT_GE(azimuth, 0.0);
        EXPECT_LT(azimuth, 360.0);
        EXPECT_NEAR(GetAngleBetweenAzimuths(float(azimuth), float(c.azimuth_deg)), 0.0, 1e-9);
    }
}

struct XyzAzimuthCase
{
    double xorg, yorg, zorg, X, Y, Z, azimuth_deg, incl_deg;
};
const XyzAzimuthCase kXyzAzimuthCases[] = {
    {0, 0, 0, -1, 1, 1, 315, 35.07430054058264}, // atan(1 / (sqrt 2 + 0.01))
    {0, 0, 0, 1, 1, 2, 45, 54.54507418752756},   // atan(2 / (sqrt 2 + 0.01))
    {0, 0, 0, 1, 0, 0, 90, 0},                   // dy = 0 goes through atan(inf)
    {0, 0, 0, 0, -2, 0, 180, 0},
    {0, 0, 0, -1, 0, -1, 270, -44.714948722416175}, // atan(-1 / 1.01)
    {1, 1, 0, 2, 0, 0, 135, 0},
    {3, 4, 0, 3, 4, 5, 0, 89.88540859376221}, // straight above: 0, and atan(5 / 0.01)
    // Project coordinates: the difference is taken before rounding to single precision.
    {700000.25, 3550000.5, 10, 700001.25, 3550001.5, 10, 45, 0},
};

TEST(GeometryAzimuth, AzimuthFromXYZQuadrantsAndInclination)
{
    for (const auto& c : kXyzAzimuthCases)
    {
        SCOPED_TRACE(where(c.X, c.Y));
        double incl = -1000;
        const float azimuth = AzimuthFromXYZ(c.xorg, c.yorg, c.zorg, c.X, c.Y, c.Z, incl);
        EXPECT_NEAR(azimuth, c.azimuth_deg, kSingle);
        EXPECT_NEAR(incl, c.incl_deg, 1e-9);
    }
}

TEST(GeometryAzimuth, AzimuthFromXYZStaysBelow360)
{
    double incl = 0;
    const float azimuth = AzimuthFromXYZ(0, 0, 0, -1e-9, 1, 0, incl);
    EXPECT_GE(azimuth, 0.0f);
    EXPECT_LT(azimuth, 360.0f);
    EXPECT_NEAR(GetAngleBetweenAzimuths(azimuth, 0.0f), 0.0, kSingle);
}

struct OpkCase
{
    double omega_deg, phi_deg, kappa_deg, fpc;
    double X, Y, Z, length;
};
// Camera at (100, 200, 30); expected points relative to it.
const OpkCase kOpkCases[] = {
    {0, 0, 0, 1, 0, 0, 1, 1},                  // nadir image vector up the z axis
    {0, 0, 77, 1, 0, 0, 1, 1},                 // kappa spins about the axis only
    {0, 45, 0, 1, -1, 0, 1, std::sqrt(2.0)},   // phi tips the axis in x
    {45, 0, 0, 1, 0, 1, 1, std::sqrt(2.0)},    // omega tips it in y
    {0, 45, 0, 2.5, -1, 0, 1, std::sqrt(2.0)}, // the focal length scales out
    {135, 0, 0, 1, 0, 1, -1, std::sqrt(2.0)},  // vector pointing down: one unit below
    {180, 0, 0, 1, 0, 0, -1, 1},
    {90, 0, 0, 1, 0, 0, 0, 0}, // horizontal: the camera point and 0
    {0, -90, 0, 1, 0, 0, 0, 0},
};

TEST(GeometryOpk, XYZFromOPKAxisPointAtOneUnitOfHeight)
{
    for (const auto& c : kOpkCases)
    {
        SCOPED_TRACE(where(c.omega_deg, c.phi_deg));
        double X = 0, Y = 0, Z = 0;
        const double length = XYZFromOPK(100, 200, 30, c.omega_deg, c.phi_deg, c.kappa_deg, c.fpc, X, Y, Z);
        EXPECT_NEAR(X, 100 + c.X, kExact);
        EXPECT_NEAR(Y, 200 + c.Y, kExact);
        EXPECT_NEAR(Z, 30 + c.Z, kExact);
        EXPECT_NEAR(length, c.length, kExact);
    }
}

TEST(GeometryOpk, AzimuthFromOPKLooksAlongTheAxis)
{
    // With both horizontal offsets non-zero the azimuth is that of the axis point.
    const double angles[][2] = {{20, 30}, {-20, 30}, {-20, -30}, {20, -30}, {10, 60}};
    for (const auto& a : angles)
    {
        SCOPED_TRACE(where(a[0], a[1]));
        double X, Y, Z, inclXyz, inclOpk;
        XYZFromOPK(5, 6, 7, a[0], a[1], 0, 1, X, Y, Z);
        const float expected = AzimuthFromXYZ(5, 6, 7, X, Y, Z, inclXyz);
        EXPECT_NEAR(AzimuthFromOPK(5, 6, 7, a[0], a[1], 33, inclOpk), expected, kSingle);
        EXPECT_LT(inclOpk, 0.0); // looking down
    }
    // A nadir photo has no horizontal offset; both components count as 1.
    double incl;
    EXPECT_NEAR(AzimuthFromOPK(0, 0, 0, 0, 0, 0, incl), 45.0, kSingle);
    EXPECT_NEAR(incl, -std::atan(10 / (std::sqrt(2.0) + 0.01)) * 180 / std::numbers::pi, kSingle);
}

TEST(GeometryAzimuth, DAzimWalksAlongTheAzimuth)
{
    struct
    {
        float azimuth_deg;
        double xx, yy;
    } const cases[] = {
        {0, 10, 25},   {90, 15, 20}, {180, 10, 15}, {270, 5, 20}, {30, 12.5, 20 + 2.5 * std::sqrt(3.0)},
        {360, 10, 25},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.azimuth_deg);
        double xx = 0, yy = 0;
        DAzim(10, 20, 5.0f, c.azimuth_deg, xx, yy);
        EXPECT_NEAR(xx, c.xx, kSingle); // the angle is rounded to single precision
        EXPECT_NEAR(yy, c.yy, kSingle);
    }
}

// ---- Points on and beside a line -----------------------------------------------------------------

struct LineCase
{
    double x1, y1, z1, x2, y2, z2, dd;
    bool found;
    double x0, y0, z0;
};

TEST(GeometryLine, Interpolate2DGoesBeyondTheEnd)
{
    const LineCase cases[] = {
        {0, 0, 0, 10, 0, 0, 4, true, 4, 0, 0},
        {0, 0, 0, 10, 0, 0, 15, true, 15, 0, 0}, // past P2
        {0, 0, 0, 10, 0, 0, -5, true, -5, 0, 0}, // before P1
        {1, 1, 0, 4, 5, 0, 10, true, 7, 9, 0},
        {2, 3, 0, 2, 3, 0, 1, false, -7, -7, 0}, // degenerate: outputs untouched
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dd);
        double x0 = -7, y0 = -7;
        EXPECT_EQ(interpolate(c.x1, c.y1, c.x2, c.y2, c.dd, x0, y0), c.found);
        EXPECT_NEAR(x0, c.x0, kExact);
        EXPECT_NEAR(y0, c.y0, kExact);
    }
}

TEST(GeometryLine, Interpolate3DStopsAtTheEnd)
{
    const LineCase cases[] = {
        {0, 0, 0, 0, 3, 4, 2.5, true, 0, 1.5, 2},   {0, 0, 0, 0, 3, 4, 5, true, 0, 3, 4}, // exactly P2
        {0, 0, 0, 0, 3, 4, -5, true, 0, -3, -4},                                          // before P1
        {0, 0, 0, 10, 0, 0, 15, false, -7, -7, -7}, {1, 1, 1, 1, 1, 1, 0, false, -7, -7, -7},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dd);
        double x0 = -7, y0 = -7, z0 = -7;
        EXPECT_EQ(interpolate(c.x1, c.y1, c.z1, c.x2, c.y2, c.z2, c.dd, x0, y0, z0), c.found);
        EXPECT_NEAR(x0, c.x0, kExact);
        EXPECT_NEAR(y0, c.y0, kExact);
        EXPECT_NEAR(z0, c.z0, kExact);
    }
}

TEST(GeometryLine, ExtrapolatePastTheSecondPoint)
{
    const LineCase cases[] = {
        {0, 0, 0, 10, 0, 0, 5, true, 15, 0, 0},
        {0, 0, 0, 10, 0, 0, -4, true, 6, 0, 0},
        {0, 0, 0, 0, 3, 4, 5, true, 0, 6, 8},
        {4, 4, 4, 4, 4, 4, 1, false, -7, -7, -7},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(where(c.y2, c.dd));
        double x0 = -7, y0 = -7, z0 = -7;
        EXPECT_EQ(extrapolate(c.x1, c.y1, c.z1, c.x2, c.y2, c.z2, c.dd, x0, y0, z0), c.found);
        EXPECT_NEAR(x0, c.x0, kExact);
        EXPECT_NEAR(y0, c.y0, kExact);
        EXPECT_NEAR(z0, c.z0, kExact);
        if (c.z1 == 0 && c.z2 == 0)
        {
            double px = -7, py = -7;
            EXPECT_EQ(extrapolate(c.x1, c.y1, c.x2, c.y2, c.dd, px, py), c.found);
            EXPECT_NEAR(px, c.x0, kExact);
            EXPECT_NEAR(py, c.y0, kExact);
        }
    }
    double px = -7, py = -7;
    EXPECT_FALSE(extrapolate(2, 2, 2, 2, 1, px, py));
    EXPECT_EQ(px, -7);
}

TEST(GeometryLine, X3y3ddFootOfThePerpendicular)
{
    struct
    {
        double x1, y1, x2, y2, x3, y3, x0, y0, d;
    } const cases[] = {
        {0, 0, 10, 0, 5, 5, 5, 0, 5},
        {0, 0, 4, 4, 0, 4, 2, 2, std::sqrt(8.0)}, // slanted line
        {2, 0, 2, 10, 5, 3, 2, 3, 3},             // vertical line
        {0, 0, 1, 0, 5, -3, 5, 0, 3},             // foot beyond the segment
        {0, 0, 4, 4, 1, 1, 1, 1, 0},              // P3 on the line
        {1, 1, 1, 1, 5, 5, 1, 1, -99999.0},       // degenerate line: P1
        {1, 1, 1.0001, 1, 5, 5, 1, 1, -99999.0},  // shorter than the 1e-7 guard
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(where(c.x2, c.y2) + " / " + where(c.x3, c.y3));
        double x0 = 0, y0 = 0;
        EXPECT_NEAR(x3y3dd(c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, x0, y0), c.d, kExact);
        EXPECT_NEAR(x0, c.x0, kExact);
        EXPECT_NEAR(y0, c.y0, kExact);
    }
}

TEST(GeometryLine, X3y3dDoubleRightHandSide)
{
    struct
    {
        double x1, y1, x2, y2, d, x3, y3;
    } const cases[] = {
        {0, 0, 0, 10, 2, 2, 10},   // east of a northward line
        {0, 0, 0, 10, -2, -2, 10}, // negative: west
        {0, 0, 10, 0, 2, 10, -2},  // south of an eastward line
        {1, 1, 4, 5, 5, 8, 2},     // 3-4-5 direction
        {3, 4, 3, 4, 2, 3, 4},     // degenerate: P1
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(where(c.x2, c.y2) + " d " + std::to_string(c.d));
        double x3 = 0, y3 = 0;
        x3y3dDouble(c.x1, c.y1, c.x2, c.y2, c.d, x3, y3);
        EXPECT_NEAR(x3, c.x3, kExact);
        EXPECT_NEAR(y3, c.y3, kExact);
    }
}

TEST(GeometryLine, LimitBoundsInEitherOrder)
{
    struct
    {
        double r1, rr, r2;
        int result;
    } const cases[] = {
        {5, 3, 1, 0},    {1, 0.5, 5, -1}, {1, 5, 5, 0}, {1, 1, 5, 0},     {1, 6, 5, 1},
        {5, 0.5, 1, -1}, {5, 6, 1, 1},    {2, 2, 2, 0}, {-3, -4, -1, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.r1) + " " + std::to_string(c.rr) + " " + std::to_string(c.r2));
        EXPECT_EQ(limit(c.r1, c.rr, c.r2), c.result);
    }
}

// ---- Angles -----------------------------------------------------------------------------------------

TEST(GeometryAngle, AngleBetweenAzimuthsIsOrderFree)
{
    struct
    {
        float a, b, angle;
    } const cases[] = {
        {10, 350, 20}, {0, 180, 180}, {90, 90, 0}, {0, 359.5f, 0.5f}, {45, 200, 155}, {270, 80, 170},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(where(c.a, c.b));
        EXPECT_FLOAT_EQ(GetAngleBetweenAzimuths(c.a, c.b), c.angle);
        EXPECT_FLOAT_EQ(GetAngleBetweenAzimuths(c.b, c.a), c.angle);
    }
}

TEST(GeometryAngle, PolarAngleCounterClockwiseFromEast)
{
    // Degrees are taken as 180 / 3.1415926 per radian: 45 comes out as 45.00000077.
    constexpr double kFactor = 57.295780490442965 / (180 / std::numbers::pi);
    struct
    {
        double x, y, angle;
    } const cases[] = {
        {1, 0, 0},
        {0, 1, 90},
        {-1, 0, 180},
        {0, -1, 270},
        {1, 1, 45 * kFactor},
        {-1, 1, 180 - 45 * kFactor},
        {-1, -1, 180 + 45 * kFactor},
        {1, -1, 360 - 45 * kFactor},
        {0, 0, -1}, // no direction
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(where(c.x, c.y));
        EXPECT_NEAR(polaranglej(c.x, c.y), c.angle, kExact);
    }
}

TEST(GeometryAngle, SignedAngleFromOrgToDest)
{
    struct
    {
        double orgx, orgy, destx, desty, angle;
    } const cases[] = {
        {1, 0, 0, 1, 90},                                          // counter-clockwise is positive
        {1, 0, 0, -1, -90}, {0, 1, 1, 0, -90},  {1, -1, 1, 1, 90}, // across the 0/360 seam
        {1, 1, 1, -1, -90}, {1, 0, -1, 0, 180},                    // opposite: always +180
        {-1, 0, 1, 0, 180}, {0, 0, 1, 0, 180},                     // org on A
        {1, 0, 0, 0, 180},                                         // dest on A
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(where(c.orgx, c.orgy) + " -> " + where(c.destx, c.desty));
        EXPECT_NEAR(signedanglej(0, 0, c.orgx, c.orgy, c.destx, c.desty), c.angle, 1e-5);
    }
    EXPECT_NEAR(signedanglej(10, 20, 11, 20, 10, 21), 90, 1e-5); // A off the origin
}

TEST(GeometryAngle, Anglev1v2AngleAndCrossProduct)
{
    struct
    {
        double v1[3], v2[3];
        float angle;
        double cross[3];
    } const cases[] = {
        {{1, 0, 0}, {0, 1, 0}, 90, {0, 0, 1}},
        {{0, 1, 0}, {1, 0, 0}, 90, {0, 0, -1}},
        {{2, 0, 0}, {1, 1, 0}, 45, {0, 0, std::numbers::sqrt2 / 2}},
        {{1, 0, 0}, {-2, 0, 0}, 180, {0, 0, 0}},
        {{1, 1, 1}, {3, 3, 3}, 0, {0, 0, 0}}, // parallel: no NaN from a cosine past 1
        {{0, 0, 3}, {0, 4, 0}, 90, {-1, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(where(c.v2[0], c.v2[1]));
        double cross[3] = {7, 7, 7};
        EXPECT_NEAR(anglev1v2(c.v1, c.v2, cross), c.angle, 1e-3); // single-precision acos
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(cross[i], c.cross[i], 1e-12);
    }
}

TEST(GeometryAngle, Anglev1v2VectorsOfVeryDifferentLengthGiveTheirAngle)
{
    const double v1[3] = {1, 0, 0}, v2[3] = {0, 20, 0};
    double cross[3] = {7, 7, 7};
    EXPECT_NEAR(anglev1v2(v1, v2, cross), 90.0f, 1e-3);
    EXPECT_NEAR(cross[2], 1.0, 1e-12); // scaled by both lengths: 20 / 20
    const double tiny[3] = {0, 0, 0.001}, long_[3] = {500, 0, 0};
    EXPECT_NEAR(anglev1v2(tiny, long_, cross), 90.0f, 1e-3);
}

TEST(GeometryAngle, Anglev1v2RefusesNearZeroVectors)
{
    const double zero[3] = {0, 0, 0}, tiny[3] = {1e-8, 0, 0}, unit[3] = {1, 0, 0};
    double cross[3] = {7, 7, 7};
    EXPECT_EQ(anglev1v2(zero, unit, cross), 0.0f);
    EXPECT_EQ(anglev1v2(unit, tiny, cross), 0.0f);
    EXPECT_EQ(cross[0], 7.0); // untouched
    EXPECT_EQ(cross[1], 7.0);
    EXPECT_EQ(cross[2], 7.0);
}

TEST(GeometryAngle, Angle3DAtA)
{
    struct
    {
        double org[3], dest[3], angle;
    } const cases[] = {
        {{2, 1, 1}, {1, 3, 1}, 90},   {{2, 2, 1}, {2, 1, 1}, 45},
        {{2, 1, 1}, {0, 1, 1}, 180},  // opposite: no NaN
        {{1, 1, 2}, {1, 1, 5}, 0},    // same direction
        {{1.05, 1, 1}, {1, 3, 1}, 0}, // a leg shorter than 0.1
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(where(c.org[0], c.dest[1]));
        EXPECT_NEAR(Angle3D(1, 1, 1, c.org[0], c.org[1], c.org[2], c.dest[0], c.dest[1], c.dest[2]), c.angle,
                    1e-6);
    }
}

TEST(GeometryAngle, Zx3y3THeightOnThePlane)
{
    // The plane z = 1 + 2x + 3y through three of its points.
    EXPECT_NEAR(zx3y3T(0, 0, 1, 1, 0, 3, 0, 1, 4, 2, 2), 11.0, kExact);
    EXPECT_NEAR(zx3y3T(0, 0, 1, 1, 0, 3, 0, 1, 4, 0.5, 0.25), 2.75, kExact);
    EXPECT_NEAR(zx3y3T(5, 5, 1, 6, 5, 3, 5, 6, 4, 5, 5), 1.0, kExact); // at a corner
    EXPECT_EQ(zx3y3T(0, 0, 1, 1, 1, 2, 2, 2, 3, 0.5, 0.5), -9999.0);   // collinear in plan
}

// ---- Winding test ------------------------------------------------------------------------------------

struct InPolygonCase
{
    double x, y;
    int result; // 0 inside, 1 outside, -1 on the boundary
};

namespace
{
void expectInPolygon(const std::vector<double>& xs, const std::vector<double>& ys,
                     std::initializer_list<InPolygonCase> cases)
{
    for (const auto& c : cases)
    {
        SCOPED_TRACE(where(c.x, c.y));
        EXPECT_EQ(inpolygon(xs.data(), ys.data(), int(xs.size()), c.x, c.y), c.result);
        // The crossing test for many points gives the same answers.
        EXPECT_EQ(mx::core::PointInPolygon(xs.data(), ys.data(), int(xs.size())).locate(c.x, c.y), c.result);
    }
}
} // namespace

TEST(GeometryInPolygon, UnitSquareBothWindings)
{
    const std::initializer_list<InPolygonCase> cases = {
        {0.5, 0.5, 0}, {0.01, 0.99, 0}, {2, 2, 1},  {-0.5, 0.5, 1}, {0.5, 1.0001, 1},
        {0.5, 0, -1},  {1, 0.3, -1},    {1, 1, -1}, {0, 0, -1},
    };
    {
        SCOPED_TRACE("counter-clockwise");
        expectInPolygon({0, 1, 1, 0, 0}, {0, 0, 1, 1, 0}, cases);
    }
    {
        SCOPED_TRACE("clockwise");
        expectInPolygon({0, 0, 1, 1, 0}, {0, 1, 1, 0, 0}, cases);
    }
}

TEST(GeometryInPolygon, PointOnSlantedEdgeIsOnTheBoundary)
{
    // On the hypotenuse the two ends are seen at -179.99999999999997 degrees, not +180.
    expectInPolygon({0, 4, 0, 0}, {0, 0, 4, 0},
                    {{1, 1, 0}, {2, 2, -1}, {1.3, 2.7, -1}, {3, 3, 1}, {2.01, 2.01, 1}, {1.99, 1.99, 0}});
}

TEST(GeometryInPolygon, ConcaveNotchIsOutside)
{
    // An L: the square (1..2, 1..2) is cut out of (0..2, 0..2).
    expectInPolygon({0, 2, 2, 1, 1, 0, 0}, {0, 0, 1, 1, 2, 2, 0},
                    {{1.5, 1.5, 1}, {0.5, 1.5, 0}, {1.5, 0.5, 0}, {1.5, 1, -1}, {1, 1, -1}, {3, 0.5, 1}});
}

TEST(GeometryInPolygon, StarCountsItsCentreInsideAsTheAngleSumDoes)
{
    // A pentagram winds twice round its centre: inside for the angle sum (an even-odd crossing
    // count would call it outside); its points are once round, and a point beyond is outside.
    std::vector<double> xs, ys;
    for (int k = 0; k <= 5; ++k)
    {
        const double a = std::numbers::pi / 2 + 4 * std::numbers::pi * k / 5;
        xs.push_back(10 * std::cos(a));
        ys.push_back(10 * std::sin(a));
    }
    expectInPolygon(xs, ys, {{0, 0, 0}, {0, 8, 0}, {0, 11, 1}, {xs[1], ys[1], -1}});
}

TEST(GeometryInPolygon, CrossingTestAgreesWithAngleSumEverywhere)
{
    // Random points, and points within a hair of the edges and on them, against a concave
    // polygon and a self-crossing one at model coordinates: the two tests never differ.
    const std::vector<std::vector<double>> polygons[] = {
        {{0, 7, 7, 3.3, 3, 0, 0}, {0, 0.5, 6, 2.2, 6, 5, 0}},
        {{-2, 9, 9, -2, 4, -2}, {0, 6, 0, 6, -3, 0}},
    };
    std::mt19937 random(17);
    std::uniform_real_distribution<double> place(-3, 10), along(0, 1), hair(-1e-7, 1e-7);
    for (const auto& polygon : polygons)
    {
        const std::vector<double>& xs = polygon[0];
        const std::vector<double>& ys = polygon[1];
        const int n = static_cast<int>(xs.size());
        const mx::core::PointInPolygon test(xs.data(), ys.data(), n);
        int onEdge = 0;
        for (int k = 0; k < 20000; ++k)
        {
            double x = place(random), y = place(random);
            if (k % 2 == 1)
            {
                // Near or on edge i: a point of it moved by up to a ten-millionth of a metre.
                const int i = k / 2 % (n - 1);
                const double t = along(random), d = k % 4 == 1 ? 0.0 : hair(random);
                x = xs[i] + t * (xs[i + 1] - xs[i]) + d;
                y = ys[i] + t * (ys[i + 1] - ys[i]) - d;
            }
            const int expected = inpolygon(xs.data(), ys.data(), n, x, y);
            onEdge += expected == -1;
            ASSERT_EQ(test.locate(x, y), expected) << where(x, y);
        }
        EXPECT_GT(onEdge, 0); // the boundary was met
    }
}

// ---- Polygons -----------------------------------------------------------------------------------------

TEST(GeometryPolygon, IsLeftAndTriangles)
{
    const MyPoint p0{0, 0, 0}, p1{2, 0, 0};
    struct
    {
        MyPoint p2;
        double isLeft;
    } const cases[] = {
        {{0, 1, 9}, 2},   // left of the eastward line
        {{1, -3, 0}, -6}, // right
        {{5, 0, 0}, 0},   // on it, beyond P1
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(where(c.p2.x, c.p2.y));
        EXPECT_NEAR(isLeft(p0, p1, c.p2), c.isLeft, kExact);
        EXPECT_NEAR(orientation2D_Triangle(p0, p1, c.p2), c.isLeft, kExact);
        EXPECT_NEAR(area2D_Triangle(p0, p1, c.p2), c.isLeft / 2, kExact);
    }
}

struct PolygonCase
{
    const char* name;
    std::vector<MyPoint> vertices; // without the closing copy
    double area;
    int orientation; // sign: 1 counter-clockwise, -1 clockwise
};

const PolygonCase kPolygonCases[] = {
    {"unit square ccw", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 1, 1},
    {"unit square cw", {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}, 1, -1},
    {"right triangle", {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}}, 6, 1},
    {"lowest vertex first", {{0, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, 2, 1},
    {"lowest vertex last, cw", {{-1, 1, 0}, {1, 1, 0}, {0, -1, 0}}, 2, -1},
    {"L shape ccw", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}}, 3, 1},
    {"off the origin", {{700000, 3550000, 0}, {700010, 3550000, 0}, {700010, 3550005, 0}}, 25, 1},
};

TEST(GeometryPolygon, Area2DAndOrientation)
{
    for (const auto& c : kPolygonCases)
    {
        SCOPED_TRACE(c.name);
        std::vector<MyPoint> v = c.vertices;
        const int n = int(v.size());
        v.push_back({5, -5, -5}); // room for the closing copy, not yet filled
        const double orientation = orientation2D_Polygon(n, v.data());
        EXPECT_EQ(orientation > 0 ? 1 : (orientation < 0 ? -1 : 0), c.orientation);
        EXPECT_NEAR(area2D_Polygon(n, v.data()), c.area, kExact);
        EXPECT_EQ(v[n].x, v[0].x); // closed by the call
        EXPECT_EQ(v[n].y, v[0].y);
    }
}

TEST(GeometryPolygon, TooFewVerticesHaveNoArea)
{
    MyPoint v[3] = {{0, 0, 0}, {1, 1, 1}, {}};
    EXPECT_EQ(area2D_Polygon(2, v), 0.0);
    EXPECT_EQ(area3D_Polygon(2, v), 0.0);
}

TEST(GeometryPolygon, Area3DInAnyPlane)
{
    const PolygonCase cases[] = {
        {"unit square in x = 0", {{0, 0, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}}, 1, 0},
        {"2 x 3 in y = 5", {{0, 5, 0}, {2, 5, 0}, {2, 5, 3}, {0, 5, 3}}, 6, 0},
        {"unit square in z = 7, cw", {{0, 0, 7}, {0, 1, 7}, {1, 1, 7}, {1, 0, 7}}, 1, 0},
        {"roof pitched 45 degrees", {{0, 0, 0}, {4, 0, 0}, {4, 3, 3}, {0, 3, 3}}, 4 * std::sqrt(18.0), 0},
        {"triangle across the axes", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, std::sqrt(3.0) / 2, 0},
        {"L shape in x = 2", {{2, 0, 0}, {2, 2, 0}, {2, 2, 1}, {2, 1, 1}, {2, 1, 2}, {2, 0, 2}}, 3, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<MyPoint> v = c.vertices;
        const int n = int(v.size());
        v.push_back({});
        EXPECT_NEAR(area3D_Polygon(n, v.data()), c.area, kExact);
        EXPECT_EQ(v[n].z, v[0].z);
    }
}

TEST(GeometryPolygon, Area3DWithCollinearFirstVertices)
{
    // A wall digitized with a point in the middle of its bottom edge: the first three vertices
    // give no normal.
    std::vector<MyPoint> wall = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 0, 1}, {0, 0, 1}, {}};
    EXPECT_NEAR(area3D_Polygon(5, wall.data()), 2.0, kExact);
    std::vector<MyPoint> roof = {{0, 0, 0}, {0.1, 0.1, 0.1}, {0.3, 0.3, 0.3}, {0.3, 1.3, 0.3}, {0, 1, 0}, {}};
    EXPECT_NEAR(area3D_Polygon(5, roof.data()), 0.3 * std::sqrt(2.0), kExact);
}

// ---- Vectors and frames -------------------------------------------------------------------------------

TEST(GeometryVector, NormalizeAndCrossProduct)
{
    double v[3] = {3, 0, -4};
    normalize3D(v);
    EXPECT_NEAR(v[0], 0.6, kExact);
    EXPECT_NEAR(v[2], -0.8, kExact);
    double zero[3] = {0, 0, 0};
    normalize3D(zero);
    EXPECT_EQ(zero[2], 1.0);

    struct
    {
        double a[3], b[3], out[3];
    } const cases[] = {
        {{2, 0, 0}, {0, 3, 0}, {0, 0, 1}},
        {{0, 3, 0}, {2, 0, 0}, {0, 0, -1}}, // standard sign: order matters
        {{0, 5, 0}, {0, 0, 2}, {1, 0, 0}},
        {{1, 1, 0}, {2, 2, 0}, {0, 0, 1}}, // parallel: the zero vector's (0, 0, 1)
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(where(c.a[0], c.b[0]));
        double out[3];
        normcrossprod3D(c.a, c.b, out);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], c.out[i], kExact);
    }
}

TEST(GeometryVector, FrameConversionsRoundTrip)
{
    double X, Y, Z;
    OGL2DLL(1, 2, 3, X, Y, Z); // y up -> z up
    EXPECT_EQ(X, 1);
    EXPECT_EQ(Y, -3);
    EXPECT_EQ(Z, 2);
    double x, y, z;
    DLL2OGL(X, Y, Z, x, y, z);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(z, 3);
}
