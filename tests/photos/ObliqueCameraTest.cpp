// The camera model of oblique photos against photos the engine itself renders from known cameras
// at UTM coordinates, and the model's arithmetic on hand-made records.
#include "photos/ObliqueCamera.h"

#include "photos/ObliqueScene.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using test::kShiftEast_m;
using test::kShiftNorth_m;

// A camera 120 m south-west of the red plate and 80 m above it, looking at it.
test::PhotoCamera southWestCamera()
{
    return {{kShiftEast_m - 70, kShiftNorth_m - 100, 80}, {kShiftEast_m, kShiftNorth_m, 0}, 40.0, 640, 480};
}

// The colour a channel dominates: 0 red, 1 green, 2 blue, -1 grey.
int dominant(QColor c)
{
    const int r = c.red(), g = c.green(), b = c.blue();
    if (r > g + 40 && r > b + 40)
        return 0;
    if (g > r + 40 && g > b + 40)
        return 1;
    if (b > r + 40 && b > g + 40)
        return 2;
    return -1;
}

// A camera looking straight down from 1000 m over the origin, one pixel per millimetre of its
// 1000 x 800 sensor, principal distance 1000 mm: a ground point (a, b, 0) projects to pixel
// (500 + a, -400 + b) before distortion.
OBLIQUE nadirCamera()
{
    OBLIQUE o;
    o.q11 = 1, o.q22 = 1, o.q33 = 1;
    o.Qzorg = 1000.0f;
    o.Width = 1000, o.Height = 800;
    o.QW_mm = 1000.0f;
    o.fpc = 1000.0f;
    mx::photos::setPictureConstants(o);
    return o;
}

} // namespace

TEST(ObliqueCamera, PlatesAppearAtTheirProjectedPixelsInAnEngineRenderedPhoto)
{
    test::ObliqueEngine engine;
    ASSERT_TRUE(engine.started);
    test::addPlateScene();
    const test::PhotoCamera camera = southWestCamera();
    const QImage photo = test::renderPhoto(camera);
    ASSERT_EQ(photo.size(), QSize(640, 480));
    const OBLIQUE model = test::obliqueOf(camera, "photo.png");

    for (int i = 0; i < 3; ++i)
    {
        const test::Plate& plate = test::kPlates[i];
        SCOPED_TRACE(plate.name);
        double px = 0, py = 0;
        ASSERT_TRUE(Ob_World2Pic(kShiftEast_m + plate.x, kShiftNorth_m + plate.y, float(test::kPlateHeight_m),
                                 model, px, py));
        // Pixel coordinates: x from the left edge, y from 0 at the top edge downwards negative.
        const int column = static_cast<int>(std::floor(px)), row = static_cast<int>(std::floor(-py));
        ASSERT_TRUE(photo.rect().contains(column, row)) << px << " " << py;
        EXPECT_EQ(dominant(photo.pixelColor(column, row)), i);
        // 1.5 m beyond the plate's east edge is ground again.
        ASSERT_TRUE(Ob_World2Pic(kShiftEast_m + plate.x + 4.5, kShiftNorth_m + plate.y, 0.0f, model, px, py));
        EXPECT_EQ(dominant(photo.pixelColor(int(std::floor(px)), int(std::floor(-py)))), -1);
    }
}

TEST(ObliqueCamera, APixelLeadsBackToTheModelPointItShows)
{
    test::ObliqueEngine engine;
    ASSERT_TRUE(engine.started);
    test::addPlateScene();
    const test::PhotoCamera camera = southWestCamera();
    const OBLIQUE model = test::obliqueOf(camera, "photo.png");
    for (const test::Plate& plate : test::kPlates)
    {
        SCOPED_TRACE(plate.name);
        double px = 0, py = 0;
        ASSERT_TRUE(Ob_World2Pic(kShiftEast_m + plate.x, kShiftNorth_m + plate.y, float(test::kPlateHeight_m),
                                 model, px, py));
        double wx = 0, wy = 0;
        float wz = 0;
        const double d = Pic2World(px, py, model, wx, wy, wz);
        ASSERT_GT(d, 0);
        // The ray runs through the pixel's point; the engine's floats near the origin keep it within mm.
        EXPECT_NEAR(wx, kShiftEast_m + plate.x, 0.01);
        EXPECT_NEAR(wy, kShiftNorth_m + plate.y, 0.01);
        EXPECT_NEAR(wz, test::kPlateHeight_m, 0.01);
        EXPECT_NEAR(d,
                    std::sqrt(std::pow(wx - camera.eye[0], 2) + std::pow(wy - camera.eye[1], 2) +
                              std::pow(wz - 80.0, 2)),
                    0.01);
    }
}

TEST(ObliqueCamera, RayIsNotCutAtOneMetreAboveSeaLevel)
{
    // The ground lies 30 m below sea level in project coordinates.
    test::ObliqueEngine engine(-30.0);
    ASSERT_TRUE(engine.started);
    test::addPlateScene();
    test::PhotoCamera camera = southWestCamera();
    camera.eye[2] = 50.0;
    camera.target[2] = -30.0 + test::kPlateHeight_m; // the red plate's top
    const OBLIQUE model = test::obliqueOf(camera, "photo.png");
    double wx = 0, wy = 0;
    float wz = 0;
    ASSERT_GT(Pic2World(320, -240, model, wx, wy, wz), 0); // the principal point
    EXPECT_NEAR(wz, -30.0 + test::kPlateHeight_m, 0.01);
    EXPECT_NEAR(wx, kShiftEast_m, 0.05);
}

TEST(ObliqueCamera, SkyAndRecordsWithoutCameraModelGiveNoPoint)
{
    test::ObliqueEngine engine;
    ASSERT_TRUE(engine.started);
    test::addPlateScene();
    test::PhotoCamera camera = southWestCamera();
    camera.target[2] = 150.0; // looking up past the horizon
    OBLIQUE model = test::obliqueOf(camera, "photo.png");
    double wx = -1, wy = -1;
    float wz = -1;
    EXPECT_EQ(Pic2World(320, -240, model, wx, wy, wz), 0.0);
    EXPECT_EQ(wx, -1); // untouched

    struct Broken
    {
        const char* what;
        void (*spoil)(OBLIQUE&);
    };
    const Broken cases[] = {
        {"principal distance 0", [](OBLIQUE& o) { o.fpc = 0; }},
        {"sensor width 0", [](OBLIQUE& o) { o.QW_mm = 0; }},
        {"image height 0", [](OBLIQUE& o) { o.Height = 0; }},
        {"drone photo record", [](OBLIQUE& o) { o.fpc = -12.3f; }},
    };
    for (const Broken& c : cases)
    {
        SCOPED_TRACE(c.what);
        OBLIQUE o = test::obliqueOf(southWestCamera(), "photo.png");
        c.spoil(o);
        mx::photos::setPictureConstants(o);
        double px = 7, py = 7;
        EXPECT_FALSE(Ob_World2Pic(kShiftEast_m, kShiftNorth_m, 0.0f, o, px, py));
        EXPECT_EQ(px, 7);
        EXPECT_EQ(Pic2World(320, -240, o, wx, wy, wz), 0.0);
    }
}

TEST(ObliqueCamera, PointsBehindTheCameraOrInItsPlaneNeverProject)
{
    const OBLIQUE o = nadirCamera();
    double px = 0, py = 0;
    EXPECT_TRUE(Ob_World2Pic(10, 20, 0.0f, o, px, py));
    EXPECT_DOUBLE_EQ(px, 510);
    EXPECT_DOUBLE_EQ(py, -380);
    // Above the camera the same formula would put the point mirrored onto the photo.
    EXPECT_FALSE(Ob_World2Pic(10, 20, 2000.0f, o, px, py));
    EXPECT_FALSE(Ob_World2Pic(10, 20, 1000.0f, o, px, py)); // in the camera's plane
}

TEST(ObliqueCamera, DistortionOnlyInsideTheFrameShrunkByOnePercent)
{
    OBLIQUE o = nadirCamera();
    o.RadialK1 = 1e-7;
    // The inner frame runs from x 10 to 990: a point projecting to 980 is corrected by
    // 480 * K1 * 480^2, one at 995 keeps its pixel; 990 is the band's inclusive edge.
    struct Case
    {
        double a;
        double px;
    };
    const Case cases[] = {
        {480, 980 + 480 * 1e-7 * 480 * 480}, {490, 990 + 490 * 1e-7 * 490 * 490}, {495, 995}, {600, 1100}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.a);
        double px = 0, py = 0;
        ASSERT_TRUE(Ob_World2Pic(c.a, 0, 0.0f, o, px, py));
        EXPECT_NEAR(px, c.px, 1e-3); // single-precision steps
    }
    // Without K1, K2 and K3 are ignored.
    o.RadialK1 = 0;
    o.RadialK2 = 1e-3;
    double px = 0, py = 0;
    ASSERT_TRUE(Ob_World2Pic(480, 0, 0.0f, o, px, py));
    EXPECT_DOUBLE_EQ(px, 980);
}

TEST(ObliqueCamera, SmallRulesOfTheModel)
{
    EXPECT_EQ(limitd(10, 10, 20), 0);
    EXPECT_EQ(limitd(20, 9.99, 10), -1);
    EXPECT_EQ(limitd(10, 20.01, 20), 1);

    struct Incl
    {
        double dx, dz;
        int expected;
    };
    const Incl inclinations[] = {{100, 100, 45}, {0.005, 0.0, 0}, {100, -18.9, -10}, {0.005, 100, 90}};
    for (const Incl& c : inclinations)
    {
        SCOPED_TRACE(c.dx);
        EXPECT_EQ(mx::photos::inclinationOf(0, 0, float(c.dz), c.dx, 0, 0.0f), c.expected);
    }

    OBLIQUE odd;
    odd.Width = 6001, odd.Height = 4001, odd.QW_mm = 36;
    mx::photos::setPictureConstants(odd);
    EXPECT_EQ(odd.QPicX00, 3000);
    EXPECT_EQ(odd.QPicY00, -2000);
    EXPECT_EQ(odd.Ymin, -4001);

    EXPECT_NEAR(calculateResolutionCmPerPixel(6000, 36, 100, 500), 100.0 * 500 * 36 / 100 / 6000, 1e-9);
    EXPECT_EQ(calculateResolutionCmPerPixel(6000, 36, 0, 500), 0.0);
    EXPECT_EQ(EcwFromJpg("/no/such/photo.jpg"), "/no/such/photo.jpg");
}

TEST(ObliqueCamera, ObstructionUsesTheWholeShiftBothWays)
{
    test::ObliqueEngine engine;
    ASSERT_TRUE(engine.started);
    Offset[0] = 100.0, Offset[1] = -50.0, Offset[2] = 5.0; // OC = centre + offset
    test::ObliqueEngine::addWall("wall", -10, 10, 0, 0, 20);
    const double from[3] = {kShiftEast_m + 100, kShiftNorth_m - 50 - 30, 15};
    const double to[3] = {kShiftEast_m + 100, kShiftNorth_m - 50 + 30, 15};
    double hit[3] = {0, 0, 0};
    EXPECT_NEAR(GetObstruction(from, to, hit, 0.5), 30.0, 1e-3);
    EXPECT_NEAR(hit[1], kShiftNorth_m - 50, 1e-3);
    EXPECT_NEAR(hit[2], 15, 1e-3);
    const double above[3] = {from[0], from[1] + 60, 40};
    double untouched[3] = {1, 2, 3};
    EXPECT_EQ(GetObstruction(from, above, untouched, 0.5), 0.0);
    EXPECT_EQ(untouched[0], 1);
    Offset[0] = Offset[1] = Offset[2] = 0.0;
}
