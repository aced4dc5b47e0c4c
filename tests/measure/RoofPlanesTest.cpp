// Roof planes fitted to clicked outlines, and volumes joined from two planes.
#include "MeasureSession.h"

#include "core/PanelStore.h"
#include "gis/VectorLayer.h"
#include "measure/RoofPlanes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

PLANE planeOf(const std::vector<TGIS_Point3D>& points)
{
    PLANE p;
    std::string error;
    EXPECT_TRUE(setPlanePoints(p, points.data(), static_cast<int>(points.size()), error)) << error;
    return p;
}

// Restores ROOF after a test sets it.
struct RoofMode
{
    explicit RoofMode(int roofMode) { ROOF = roofMode; }
    ~RoofMode() { ROOF = 0; }
};

// A 6-corner flat roof at z 10 whose clicks scatter: one lies 0.30 m off the fitted plane.
const std::vector<TGIS_Point3D> kLumpy = {{0, 0, 10.0}, {8, 0, 10.6}, {12, 4, 10.0},
                                          {8, 8, 10.0}, {0, 8, 10.0}, {-4, 4, 10.2}};

// Single-precision steps in the fit: 1e-5 m is far below a click's scatter.
constexpr double kFloat_m = 1e-5;

} // namespace

TEST(RoofPlanes, PitchedRoofWithinToleranceIsLiftedAlongItsNormal)
{
    RoofMode roof(1);
    test::DialogScriptGuard dialogs; // no question may come
    // Exactly on z = 3 + 0.5 x: the normal is (-0.5, 0, 1) / sqrt(1.25).
    const PLANE in = planeOf({{0, 0, 3}, {10, 0, 8}, {10, 6, 8}, {0, 6, 3}});
    const PLANE out = FlatPlane(&in, 0.2f);
    ASSERT_EQ(out.Npoints, 4);
    const double l = std::sqrt(1.25);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(out.P[i].X, in.P[i].X - 0.2 * 0.5 / l, kFloat_m);
        EXPECT_NEAR(out.P[i].Y, in.P[i].Y, kFloat_m);
        EXPECT_NEAR(out.P[i].Z, in.P[i].Z + 0.2 / l, kFloat_m);
    }
    EXPECT_NEAR(out.coplanarity, 0.0, kFloat_m);
    EXPECT_FALSE(useHorizontalPlane);
}

TEST(RoofPlanes, LumpyFlatRoofAsksAndFollowsTheAnswer)
{
    RoofMode roof(1);
    test::DialogScriptGuard dialogs;
    const PLANE in = planeOf(kLumpy);

    test::expectMessageBox("Force flat roof at 10.20 ASL", test::kIdYes);
    const PLANE yes = FlatPlane(&in, 0.2f);
    EXPECT_TRUE(useHorizontalPlane);
    // Every clicked corner stays, at the last click's height plus the lift.
    ASSERT_EQ(yes.Npoints, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(yes.P[i].Z, 10.4, kFloat_m);
    EXPECT_NEAR(yes.Area, 96.0, 1e-4); // the plan area of the six corners: 8 x 8 + two triangles of 16
    EXPECT_NEAR(yes.coplanarity, 0.30, 1e-6);

    test::expectMessageBox("Use flat roof?", test::kIdNo);
    const PLANE no = FlatPlane(&in, 0.0f);
    EXPECT_FALSE(useHorizontalPlane);
    ASSERT_EQ(no.Npoints, 6);
    EXPECT_NE(no.P[1].Z, no.P[0].Z); // on the fitted plane, which leans towards the high click

    test::expectMessageBox("Use flat roof?", test::kIdCancel);
    EXPECT_EQ(FlatPlane(&in, 0.2f).Npoints, 0);

    // Closed input: the repeated first point goes.
    std::vector<TGIS_Point3D> closed = kLumpy;
    closed.push_back(closed.front());
    const PLANE closedIn = planeOf(closed);
    test::expectMessageBox("Use flat roof?", test::kIdYes);
    const PLANE closedYes = FlatPlane(&closedIn, 0.2f);
    EXPECT_EQ(closedYes.Npoints, 6);
    EXPECT_NEAR(closedYes.P[0].Z, 10.2, kFloat_m); // the last point is the first one, at 10.0
}

TEST(RoofPlanes, CollinearOrTooManyPointsGiveNoPlane)
{
    RoofMode roof(1);
    const PLANE line = planeOf({{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}});
    EXPECT_EQ(FlatPlane(&line, 0.2f).Npoints, 0);

    std::vector<TGIS_Point3D> many(MAX_PLANE_POINTS + 1);
    PLANE p;
    std::string error;
    EXPECT_FALSE(setPlanePoints(p, many.data(), static_cast<int>(many.size()), error));
    EXPECT_NE(error.find("at most 20 points"), std::string::npos);
    EXPECT_EQ(p.Npoints, 0);
}

TEST(RoofPlanes, PanelRoofOfThreePointsIsExact)
{
    RoofMode roof(2);
    test::DialogScriptGuard dialogs;
    const PLANE in = planeOf({{0, 0, 5}, {10, 0, 5}, {0, 10, 0}});
    const PLANE out = FlatPlane(&in, 0.0f);
    ASSERT_EQ(out.Npoints, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(out.P[i].Z, in.P[i].Z, kFloat_m);
}

TEST(RoofPlanes, LevelFourCornerOutlineOnATexturedModelAsksForTheTileSlope)
{
    measuretest::Session s; // the house's texture is 1024 pixels wide
    RoofMode roof(1);
    const PLANE in = planeOf({{0, 0, 10}, {10, 0, 10}, {10, 5, 10}, {0, 5, 10}});
    GlobalPanel.Color1 = 0;
    test::expectInput("Probably tiles roof", "30");
    const PLANE out = FlatPlane(&in, 0.0f);
    EXPECT_FLOAT_EQ(TilesSlopeDegrees, 30.0f);
    EXPECT_EQ(GlobalPanel.Color1, 0x0000FF);
    ASSERT_EQ(out.Npoints, 4);
    // Left of P0 -> P1 (north) rises by tan 30 per metre.
    EXPECT_NEAR(out.P[2].Z, 10 + 5 * std::tan(M_PI / 6), kFloat_m);
    EXPECT_NEAR(out.P[1].Z, 10.0, kFloat_m);
    EXPECT_TRUE(test::fileExists(s.modelFolder() + "house_Flatpanel.log"));
}

TEST(RoofPlanes, VolumeWallsAndObjFaces)
{
    test::TempHome home;
    const PLANE top = planeOf({{2, 2, 10}, {8, 2, 10}, {8, 8, 10}, {2, 8, 10}});
    const PLANE bottom = planeOf({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    VOLUME v = CreateVolumeByProjection(&bottom, &top);
    ASSERT_EQ(v.NumWalls, 4);
    EXPECT_EQ(v.Walls[0].P[2].Z, 0.0); // down to the bottom's nearest vertex height
    std::string error;
    ASSERT_TRUE(ExportToOBJ(&v, home.file("v.obj"), error)) << error;
    const std::string obj = test::readFile(home.file("v.obj"));
    int vertices = 0;
    for (size_t at = obj.find("\nv "); at != std::string::npos; at = obj.find("\nv ", at + 1))
        ++vertices;
    EXPECT_EQ(vertices, 24);
    EXPECT_NE(obj.find("\nf 1 2 3 4\nf 8 7 6 5\nf 9 10 11 12\nf 13 14 15 16\nf 17 18 19 20\nf 21 22 23 24\n"),
              std::string::npos);
    FreeVolume(&v);
    EXPECT_EQ(v.NumWalls, 0);
    EXPECT_TRUE(v.Walls.empty());

    // A top given closed has one wall fewer than points.
    const PLANE closedTop = planeOf({{2, 2, 10}, {8, 2, 10}, {8, 8, 10}, {2, 8, 10}, {2, 2, 10}});
    EXPECT_EQ(CreateVolumeByProjection(&bottom, &closedTop).NumWalls, 4);
}

TEST(RoofPlanes, CombinePlanesWritesObjBesideTheFirstShapefile)
{
    test::TempHome home;
    test::DialogScriptGuard dialogs;
    RoofMode noRoof(0);
    auto polygonFile = [&home](const std::string& name, std::vector<mx::gis::GisPoint3> ring,
                               mx::gis::ShapeType type = mx::gis::ShapeType::Polygon)
    {
        mx::gis::VectorLayer layer;
        layer.type = type;
        layer.shapes.push_back({{ring}, {}});
        std::string error;
        const std::string path = home.file(name);
        EXPECT_TRUE(mx::gis::writeVectorLayer(path, layer, {}, error)) << error;
        return path;
    };
    const std::string roof = polygonFile("roof.shp", {{2, 2, 10}, {8, 2, 10}, {8, 8, 10}, {2, 8, 10}});
    const std::string base = polygonFile("base.shp", {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}});
    std::string out, error;
    ASSERT_TRUE(mx::measure::combinePlanes({roof, base}, out, error)) << error;
    EXPECT_EQ(out, home.file("roof_base.obj"));
    const std::string obj = test::readFile(out);
    EXPECT_EQ(obj.rfind("# OBJ file created by TGIS volume exporter\n# Top plane: 4 points\n", 0), 0u);
    EXPECT_NE(obj.find("# Number of walls: 4"), std::string::npos);
    EXPECT_NE(test::readFile(roof).substr(0, 4), std::string("# OB")); // the shapefile is untouched

    EXPECT_FALSE(mx::measure::combinePlanes({roof}, out, error));
    EXPECT_EQ(error, "Please select two shapefiles to combine.");
    const std::string points = polygonFile("points.shp", {{1, 1, 1}}, mx::gis::ShapeType::Point);
    EXPECT_FALSE(mx::measure::combinePlanes({roof, points}, out, error));
    EXPECT_NE(error.find("holds no polygon"), std::string::npos);
    std::vector<mx::gis::GisPoint3> ring;
    for (int i = 0; i < 21; ++i)
        ring.push_back({std::cos(i * 0.3), std::sin(i * 0.3), 0, 0});
    const std::string big = polygonFile("big.shp", ring);
    EXPECT_FALSE(mx::measure::combinePlanes({big, base}, out, error));
    EXPECT_NE(error.find("at most 20 points"), std::string::npos);
}
