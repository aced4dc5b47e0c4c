/*
 * Feeds three-point roof planes to CalculateOrientation and compares the tilt and downhill azimuth
 * it writes back, both in degrees.
 */
#include "core/RoofOrientation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

struct OrientationCase
{
    const char* what;
    TGIS_Point3D p[3];
    double tilt_deg, azimuth_deg;
};

const double kTan30 = std::tan(30.0 * 3.14159265358979323846 / 180.0);

// Azimuth runs clockwise from north (y), so a fall towards +x is 90. Without a slope the first
// edge decides: north gives 0 + 90 = 90. Points that span no plane must give 90 and 0.
const OrientationCase kCases[] = {
    {"roof falling north", {{0, 0, 0}, {10, 0, 0}, {0, 10, -10}}, 45.0, 0.0},
    {"10 m square falling east at 30 deg",
     {{0, 0, 10 * kTan30}, {0, 10, 10 * kTan30}, {10, 10, 0}},
     30.0,
     90.0},
    {"the same clicked the other way round",
     {{10, 10, 0}, {0, 10, 10 * kTan30}, {0, 0, 10 * kTan30}},
     30.0,
     90.0},
    {"flat roof, first edge north", {{0, 0, 5}, {0, 10, 5}, {10, 10, 5}}, 0.0, 90.0},
    {"flat roof, first edge west: 270 + 90 wraps to 0", {{0, 0, 5}, {-10, 0, 5}, {-10, 10, 5}}, 0.0, 0.0},
    {"collinear points", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}}, 90.0, 0.0},
    {"coincident points", {{3, 3, 3}, {3, 3, 3}, {3, 3, 3}}, 90.0, 0.0},
};

} // namespace

TEST(RoofOrientation, TiltAndFacingAzimuth)
{
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.what);
        // No case expects -1, so an output left unwritten fails.
        double tilt = -1, azimuth = -1;
        CalculateOrientation(c.p, tilt, azimuth);
        EXPECT_NEAR(tilt, c.tilt_deg, 1e-9); // exact geometry: only rounding differs
        // Plain difference without wrapping: 360 would fail where 0 is expected.
        EXPECT_NEAR(azimuth, c.azimuth_deg, 1e-9);
    }
}
