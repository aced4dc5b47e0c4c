// The model shift, latitude and longitude through the model's coordinate system, and surface
// heights found through the real engine on the house fixture over a ground plane.
#include "shell/Geodesy.h"

#include "engine/ov3dx.h"
#include "shell/ModelState.h"

#include "support/Fixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace
{

class Geodesy : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mx::shell::resetModelState();
        // OC = (1005, 2000, 50).
        OriginalobjectCenter[0] = 1000;
        OriginalobjectCenter[1] = 2000;
        OriginalobjectCenter[2] = 50;
        Offset[0] = 5;
    }
    void TearDown() override
    {
        Ov3d_Clear();
        mx::shell::resetModelState();
    }
    // The house (x 0..10, y 0..8, eaves z 3, ridge y 4 z 6) over a ground square z 0, both in
    // the local frame.
    void loadHouseOnGround()
    {
        Ov3d_Clear();
        const std::string house = test::writeHouseObj(home.path());
        const std::string ground = home.writeFile(
            "ground.obj", "v -20 -20 0\nv 20 -20 0\nv 20 20 0\nv -20 20 0\nf 1 2 3\nf 1 3 4\n");
        ASSERT_NE(Ov3d_Mesh_Static_Read_And_Add(OV3D_READ_OBJ, house.c_str(), 1.0, 1, nullptr, "H"), 0);
        ASSERT_NE(Ov3d_Mesh_Static_Read_And_Add(OV3D_READ_OBJ, ground.c_str(), 1.0, 1, nullptr, "G"), 0);
    }
    test::TempHome home;
};

// Hits are refined in double on the triangle (engine), far below a millimetre.
constexpr double kHeightTolerance_m = 1e-6;

} // namespace

TEST_F(Geodesy, ShiftIsCentrePlusOffsetPerAxis)
{
    EXPECT_EQ(OC(0), 1005.0);
    EXPECT_EQ(OC(1), 2000.0);
    EXPECT_EQ(OC(2), 50.0);
    EXPECT_EQ(OC(3), 0.0); // no such axis
    EXPECT_EQ(OC(-1), 0.0);
}

TEST_F(Geodesy, HighestSurfaceInProjectAndLowestInLocalCoordinates)
{
    loadHouseOnGround();
    // Local (5, 2) lies under the south roof plane, which rises 3 m over 4 m from the eaves:
    // z = 3 + 2 * 3 / 4 = 4.5.
    EXPECT_NEAR(GetZFromXY(5 + OC(0), 2 + OC(1)), 4.5 + OC(2), kHeightTolerance_m);
    EXPECT_NEAR(GetZFromXYLocal(5, 2), 0.0, kHeightTolerance_m); // the ground below the roof
    // Beside the house only the ground is met.
    EXPECT_NEAR(GetZFromXY(15 + OC(0), 2 + OC(1)), OC(2), kHeightTolerance_m);
    // Beside everything: the fixed value, without the shift.
    EXPECT_EQ(GetZFromXY(50 + OC(0), 2 + OC(1)), kNoSurfaceZ);
    EXPECT_EQ(GetZFromXYLocal(50, 2), kNoSurfaceZ);
}

// Reference: echo "700000 3550000" | cs2cs -f "%.9f" EPSG:32636 EPSG:4326
//            -> 32.068568931 35.118768869
TEST_F(Geodesy, LatLonThroughTheModelsCoordinateSystem)
{
    std::string error;
    GlobalCS = mx::gis::CoordinateSystem::fromEpsg(32636, error);
    ASSERT_TRUE(GlobalCS) << error;
    double lat = 0, lon = 0;
    GPSEastNorth2LatLon(700000, 3550000, lat, lon);
    EXPECT_NEAR(lat, 32.068568931, 1e-8); // cs2cs printed nine decimals (~1 mm)
    EXPECT_NEAR(lon, 35.118768869, 1e-8);

    double east = 0, north = 0;
    GPSLatLon2EastNorth(lat, lon, east, north);
    EXPECT_NEAR(east, 700000, 1e-6); // transverse Mercator round trip: micrometres
    EXPECT_NEAR(north, 3550000, 1e-6);

    EXPECT_EQ(EastNorth2String(700000, 3550000), "32\xC2\xB0"
                                                 "04'06.85\"N 35\xC2\xB0"
                                                 "07'07.57\"E");
}

TEST_F(Geodesy, NoCoordinateSystemGivesZeros)
{
    double lat = 1, lon = 1, east = 1, north = 1;
    GPSEastNorth2LatLon(700000, 3550000, lat, lon);
    GPSLatLon2EastNorth(32, 35, east, north);
    EXPECT_EQ(lat, 0.0);
    EXPECT_EQ(lon, 0.0);
    EXPECT_EQ(east, 0.0);
    EXPECT_EQ(north, 0.0);
    EXPECT_EQ(EastNorth2String(700000, 3550000), "0\xC2\xB0"
                                                 "00'00.00\"N 0\xC2\xB0"
                                                 "00'00.00\"E");
}
