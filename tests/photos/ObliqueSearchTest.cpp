// The photo search of a clicked point: which oblique photos look the way the view looks, their
// order, the drone photos near the point, and the list of cameras that see it.
#include "photos/ObliquePhotos.h"

#include "photos/FootprintSets.h"
#include "photos/ObliqueScene.h"
#include "photos/PhotosState.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/ModelState.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

namespace
{

// A camera straight above (x, y) at 1000 m, one pixel per millimetre of its 1000 x 800 sensor.
OBLIQUE nadirAbove(double x, double y, const std::string& image)
{
    OBLIQUE o;
    o.q11 = 1, o.q22 = 1, o.q33 = 1;
    o.Qxorg = x, o.Qyorg = y, o.Qzorg = 1000.0f;
    o.Width = 1000, o.Height = 800, o.QW_mm = 1000.0f, o.fpc = 1000.0f;
    o.Proj = image;
    mx::photos::setPictureConstants(o);
    return o;
}

} // namespace

TEST(ObliqueSearch, PhotosLookingTheWayTheViewLooks)
{
    struct Case
    {
        const char* what;
        int azimuth, incl;
        mx::photos::SearchView view;
        bool relevant;
    };
    const mx::photos::SearchView utm{0, false, false, 700000, 3550000};
    auto at = [&](float azimuth) { return mx::photos::SearchView{azimuth, false, false, 700000, 3550000}; };
    const Case cases[] = {
        {"39.9 degrees off", 0, 45, at(39.9f), true},
        {"40 degrees off", 0, 45, at(40.0f), false},
        {"across north", 10, 45, at(350.0f), true},
        {"steep", 180, 80, at(0.0f), true},
        {"not steep enough", 50, 79, at(0.0f), false},
        {"all around", 180, 45, {0, false, true, 700000, 3550000}, true},
        {"flipped model", 180, 45, {0, true, false, 700000, 3550000}, true},
        {"local coordinates", 180, 45, {0, false, false, 4000, -5999}, true},
        {"large coordinates", 180, 45, utm, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        OBLIQUE photo;
        photo.Azimuth = c.azimuth;
        photo.Incl = c.incl;
        EXPECT_EQ(mx::photos::isRelevant(photo, c.view), c.relevant);
    }
}

TEST(ObliqueSearch, RankedByDistanceFromThePhotoCentreOnTheFrameOnly)
{
    test::TempHome home;
    const std::string image = home.writeFile("p.jpg", "picture");
    const mx::photos::SearchView view{0, false, true, 700000, 3550000};
    // Candidates 0..10: the point (0, 0) lies 300 - 20 i pixels east of each photo's centre, so
    // later ones are better; 9 and 10 are the same photo. 11 has no image, 12 sees the point on
    // its frame's edge, 13 a hundredth of a pixel beyond it, 14 has the point behind its camera.
    std::vector<OBLIQUE> candidates;
    for (int i = 0; i <= 10; ++i)
        candidates.push_back(nadirAbove(-300 + 20 * std::min(i, 9), 0, image));
    candidates.push_back(nadirAbove(0, 0, home.file("gone.jpg")));
    candidates.push_back(nadirAbove(-500, 0, image));
    candidates.push_back(nadirAbove(-500.01, 0, image));
    OBLIQUE below = nadirAbove(0, 0, image);
    below.Qzorg = -50.0f;
    candidates.push_back(below);
    const std::vector<int> order =
        mx::photos::rankObliques(candidates.data(), static_cast<int>(candidates.size()), 0, 0, 0.0f, view);
    const std::vector<int> expected = {10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 12}; // equal: "10" before "9"
    EXPECT_EQ(order, expected);
}

TEST(ObliqueSearch, DronePhotosWithinFifteenMetresAndTenDegrees)
{
    // Camera X Y Z, look-at X Y Z, then azimuth, pitch, principal distance, DX, DY, DZ, distance,
    // rotation: only the camera, the look-at and the rotation count.
    auto line = [](const std::string& name, double x, double y, double lookX, double lookY)
    {
        return name + " " + std::to_string(x) + " " + std::to_string(y) + " 50 " + std::to_string(lookX) +
               " " + std::to_string(lookY) + " 0 0 -45 8.8 0 0 0 12 90";
    };
    const double d = 10.9 * M_PI / 180, e = 11.0 * M_PI / 180;
    const std::vector<std::string> lines = {
        line("at15", 15.0, 0, 15.0, 100),
        line("beyond", 15.01, 0, 15.01, 100),
        line("turned109", 0, -5, 100 * std::sin(d), -5 + 100 * std::cos(d)),
        line("turned110", 0, -5, 100 * std::sin(e), -5 + 100 * std::cos(e)),
        "short 1 2 3",
        line("missing", 0, 0, 0, 100),
    };
    const std::vector<OBLIQUE> photos = mx::photos::dronePhotosNear(
        0, 0, 0.0f, lines,
        [](const std::string& name) { return name == "missing" ? std::string() : "/p/" + name + ".jpg"; });
    ASSERT_EQ(photos.size(), 2u);
    EXPECT_EQ(photos[0].Proj, "/p/at15.jpg");
    EXPECT_FLOAT_EQ(photos[0].fpc, -15.0f);
    EXPECT_EQ(photos[0].RotationDeg, 90);
    EXPECT_EQ(photos[1].Proj, "/p/turned109.jpg");
    EXPECT_EQ(photos[1].Azimuth, 10);
    EXPECT_EQ(photos[1].Incl, 0);
}

TEST(ObliqueSearch, VisibilityListHasTheCamerasWithAFreeSight)
{
    test::ObliqueEngine engine;
    ASSERT_TRUE(engine.started);
    test::addPlateScene();
    // A wall 30 m south of the red plate hides it from cameras to the south.
    test::ObliqueEngine::addWall("wall", -40, 40, -30, 0, 60);
    test::TempHome home;
    mx::photos::resetPhotosState();
    const double x = test::kShiftEast_m, y = test::kShiftNorth_m;
    auto camera = [&](double dx, double dy, const std::string& name)
    {
        const test::PhotoCamera c{{x + dx, y + dy, 120}, {x, y, 0}, 40.0, 640, 480};
        home.writeFile("m/set/" + name, "picture");
        return test::FootprintPhoto{test::obliqueOf(c, name), name};
    };
    std::vector<test::FootprintPhoto> photos = {camera(0, -150, "south.jpg"), camera(150, 0, "AB!east.jpg"),
                                                camera(0, 150, "north.jpg")};
    home.makeFolder("m/set/");
    std::string error;
    const std::string set = home.file("m/set/slantorslantor.shp");
    ASSERT_TRUE(
        mx::gis::writeVectorLayer(set, test::footprintLayer(photos), mx::gis::CoordinateSystem{}, error));
    SLANTORSLANTORTXT = home.writeFile("m/SlantorSlantor.txt", set + "\n");
    ASSERT_EQ(AnalyzeExtentOfslantorSlantor(), 3);

    const TGIS_Point3D point{x, y, test::kPlateHeight_m, 0};
    const std::vector<std::string> list = CountRelevantObliques(point);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], "Distance,Res (cm/pix) ,Image");
    const float distance =
        float(std::sqrt(150.0 * 150.0 + (120 - test::kPlateHeight_m) * (120 - test::kPlateHeight_m)));
    const OBLIQUE& o = photos[1].camera;
    const float res = o.QW_mm / 640.0f * distance / o.fpc * 100.0f;
    EXPECT_EQ(list[1], mx::platform::format("%8.2f %8.2f    %s", double(distance), double(res), "east.jpg"));
    EXPECT_NE(list[2].find("north.jpg"), std::string::npos);

    mx::photos::resetPhotosState();
    SLANTORSLANTORTXT.clear();
    DezeOblique = 0;
}
