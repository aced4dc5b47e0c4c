// The vector-layer operations the photo subsystem offers: layer names, writing layers with their
// style files, merging files, copying layers; and the listing and import plan of a vector file.
#include "photos/VectorFileListing.h"
#include "photos/VectorLayers.h"

#include "gis/FeatureLayer.h"
#include "gis/LayerExport.h"
#include "shell/ModelState.h"

#include "support/Fixtures.h"
#include "support/ScriptedDialogs.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <array>

namespace
{

using mx::gis::FieldType;
using mx::gis::FieldValue;
using mx::gis::ShapeType;
using mx::gis::VectorLayer;

// The error text is dropped, so a code that cannot be resolved shows up in the checks that use the
// system.
mx::gis::CoordinateSystem epsg(int code)
{
    std::string error;
    return mx::gis::CoordinateSystem::fromEpsg(code, error);
}

// Closed square rings of five vertices, side 10, at x0 + 20 i.
VectorLayer squares(int count, double x0 = 700000, double y0 = 3550000)
{
    VectorLayer layer;
    layer.name = "squares";
    layer.type = ShapeType::Polygon;
    layer.fields = {{"Name", FieldType::String, 20, 0}};
    for (int i = 0; i < count; ++i)
    {
        // Neighbours are 10 apart: square 0 ends at 700010 and square 1 starts at 700020.
        const double x = x0 + 20 * i;
        // The first vertex is repeated as the fifth to close the ring, at height 5. The values
        // must stand in the order of layer.fields.
        layer.shapes.push_back({{{{x, y0, 5, 0},
                                  {x + 10, y0, 5, 0},
                                  {x + 10, y0 + 10, 5, 0},
                                  {x, y0 + 10, 5, 0},
                                  {x, y0, 5, 0}}},
                                {FieldValue::of("sq" + std::to_string(i))}});
    }
    return layer;
}

// Ids count from 1 in the order of the list. A point is a shape with one part of one vertex, at
// height 7, which the import test expects back in p0.Z.
VectorLayer points(const std::vector<std::array<double, 2>>& at)
{
    VectorLayer layer;
    layer.type = ShapeType::Point;
    layer.fields = {{"Id", FieldType::Integer, 10, 0}};
    int id = 0;
    for (const auto& p : at)
        layer.shapes.push_back({{{{p[0], p[1], 7, 0}}}, {FieldValue::of(++id)}});
    return layer;
}

// A failed write marks the test failed but the path is returned all the same. Without cs the layer
// is written with an empty coordinate system.
std::string write(const test::TempHome& home, const std::string& name, const VectorLayer& layer,
                  const mx::gis::CoordinateSystem& cs = {})
{
    std::string error;
    const std::string path = home.file(name);
    EXPECT_TRUE(mx::gis::writeVectorLayer(path, layer, cs, error)) << error;
    return path;
}

// A null layer fails the test here and is still returned, which is why the merge test asserts on
// it before it reads shapes.
std::unique_ptr<mx::gis::FeatureLayer> open(const std::string& path)
{
    std::string error;
    auto layer = mx::gis::FeatureLayer::open(path, error);
    EXPECT_TRUE(layer) << error;
    return layer;
}

} // namespace

TEST(VectorLayers, LayerNamesOfPaths)
{
    // Three rules, tried with both kinds of slash. A slantorslantor.shp below SEPARATED-DRONE, in
    // upper or lower case, is named Drone_ plus the folders between the two, their separators
    // kept. Elsewhere such a file keeps its whole path, with : as !, slashes as # and . as $, so
    // that files of the same name in different folders stay apart. Other paths give the file name,
    // and a bare name stays as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"Drone_Flight1", "Drone_Flight1"},
        {"D:\\Sets\\SEPARATED-DRONE\\Flight3\\slantorslantor.shp", "Drone_Flight3"},
        {"D:\\Sets\\SEPARATED-DRONE\\A\\B\\slantorslantor.shp", "Drone_A\\B"},
        {"/sets/SEPARATED-DRONE/A/B/SlantorSlantor.SHP", "Drone_A/B"},
        {"C:\\Sets\\North\\SlantorSlantor.SHP", "C!#Sets#North#SlantorSlantor$SHP"},
        {"/m/set/slantorslantor.shp", "#m#set#slantorslantor$shp"},
        {"Polygons", "Polygons"},
        {"C:\\data\\roof.shp", "roof.shp"},
        {"/data/roof.shp", "roof.shp"},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(StripPoints(path), name) << path;
}

TEST(VectorLayers, NewLayerReplacesItsNamesakeInTheModelsSystem)
{
    mx::photos::GisWorkArea area;
    EPSG = 32636;
    mx::gis::VectorLayer& first = GenNewLayer(area, "Polygons");
    // The added shape marks the first layer: had the second call handed out the same layer again,
    // it would not be empty.
    first.shapes.push_back({});
    mx::gis::VectorLayer& second = GenNewLayer(area, "Polygons");
    EXPECT_TRUE(second.shapes.empty());
    // The lookup ignores case. The reference first must not be used after the second call.
    EXPECT_EQ(area.newLayer("polygons"), &second); // the first is gone
    EXPECT_EQ(second.cs.epsg(), 32636);
    EXPECT_EQ(GenNewLayer(area, "C:\\data\\roof.shp").name, "roof.shp");
    EXPECT_NE(area.newLayer("roof.shp"), nullptr);
    // EPSG is a global, so this also puts it back to zero after the test.
    EPSG = 0;
    EXPECT_FALSE(GenNewLayer(area, "Polygons").cs); // no code, no system
}

TEST(VectorLayers, SavedAsTheExtensionSaysWithStyleFileAndTheModelsSystem)
{
    test::TempHome home;
    // GlobalCS is the system SaveLayer labels files with. It is global and is cleared at the end
    // of the test.
    GlobalCS = epsg(32636);
    VectorLayer layer = squares(2);
    layer.cs = epsg(4326); // made in another system: the file is labelled with the model's
    layer.style.transparency_percent = 40;
    // An older style file is already in place, so the check for Transparency=40 shows that saving
    // overwrites it.
    home.writeFile("b.dxf.ttkstyle", "old");
    std::string error;
    for (const char* name : {"a.SHP", "b.dxf", "c.stl"})
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(SaveLayer(layer, home.file(name), error)) << error;
        EXPECT_TRUE(test::fileExists(home.file(name)));
    }
    // The style file's name is the full file name plus an ending that depends on the format: .ini
    // for the shapefile and .ttkstyle for the DXF, which must not get an .ini as well. The .ini
    // lines end in CR LF.
    EXPECT_NE(test::readFile(home.file("a.SHP.ini")).find("Transparency=40\r\n"), std::string::npos);
    EXPECT_NE(test::readFile(home.file("b.dxf.ttkstyle")).find("Transparency=40"), std::string::npos);
    EXPECT_FALSE(test::fileExists(home.file("b.dxf.ini")));
    // EPSG 32636 is WGS 84 / UTM zone 36N; the layer's own 4326 would have shown up as a
    // geographic system.
    EXPECT_NE(test::ogrinfo(home.file("a.SHP")).find("UTM zone 36N"), std::string::npos);
    // An extension that is not supported is refused before a file appears.
    EXPECT_FALSE(SaveLayer(layer, home.file("d.kml"), error));
    EXPECT_FALSE(test::fileExists(home.file("d.kml")));

    // A layer without shapes is no error: the file and its style file are both written.
    VectorLayer empty;
    empty.type = ShapeType::Polygon;
    EXPECT_TRUE(SaveLayer(empty, home.file("empty.shp"), error)) << error;
    EXPECT_TRUE(test::fileExists(home.file("empty.shp.ini")));
    GlobalCS = {};
}

TEST(VectorLayers, StlHoldsTheTrianglesOfEveryPolygon)
{
    test::TempHome home;
    // These rings repeat their first vertex, while the two shapes added below leave theirs open.
    // Both forms must triangulate, and the repeated vertex must not add a facet.
    VectorLayer layer = squares(2);
    // An L-shaped roof (concave) of area 75 and a square with a square hole (100 - 16).
    layer.shapes.push_back(
        {{{{0, 0, 3, 0}, {10, 0, 3, 0}, {10, 5, 3, 0}, {5, 5, 3, 0}, {5, 10, 3, 0}, {0, 10, 3, 0}}}, {}});
    // The second part is the hole. It runs clockwise, against the counterclockwise outer ring.
    layer.shapes.push_back({{{{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}, {0, 10, 0, 0}},
                             {{3, 3, 0, 0}, {3, 7, 0, 0}, {7, 7, 0, 0}, {7, 3, 0, 0}}},
                            {}});
    std::string error;
    ASSERT_TRUE(mx::gis::writeStl(home.file("roofs.stl"), layer, error)) << error;
    const std::string text = test::readFile(home.file("roofs.stl"));
    // rfind with position 0 can match at the start alone, so this checks that the text begins with
    // the layer's name.
    EXPECT_EQ(text.rfind("solid squares\n", 0), 0u);
    EXPECT_NE(text.find("endsolid squares\n"), std::string::npos);
    // Facets: 2 per square, 4 for the L, 8 around the hole.
    std::size_t facets = 0;
    for (std::size_t at = text.find("facet normal"); at != std::string::npos;
         at = text.find("facet normal", at + 1))
        ++facets;
    // A ring of n distinct corners splits into n - 2 triangles: 2 for a square and 6 - 2 = 4 for
    // the L. A hole adds two, so the 8 corners of the last shape give 8 + 2 - 2 = 8, and the file
    // holds 16 facets.
    EXPECT_EQ(facets, 2u + 2u + 4u + 8u);
    EXPECT_NE(text.find("vertex 700000.0000 3550000.0000 5.0000"), std::string::npos);
    // The roofs are level, so the normal points straight up.
    EXPECT_NE(text.find("facet normal 0.000000 0.000000 1.000000"), std::string::npos);
}

TEST(VectorLayers, MergedFilesKeepEveryShapeInListOrder)
{
    test::TempHome home;
    test::DialogScriptGuard dialogs;
    const std::string a = write(home, "a.shp", squares(2));
    const std::string b = write(home, "B.shp", squares(1, 800000));
    const std::string c = write(home, "c.shp", squares(3, 900000));
    // The expected box is queued before the call that raises it. A single file gives 0 and leaves
    // no output.
    test::expectMessageBox("At least two files needed", test::kIdOk);
    EXPECT_EQ(MergeShapeFilesFromTS({a}, home.file("one.shp")), 0);
    EXPECT_FALSE(test::fileExists(home.file("one.shp")));
    // Names are found without regard to case; the output's file name is lower case.
    EXPECT_EQ(MergeShapeFilesFromTS({a, home.file("b.SHP"), c}, home.file("All.SHP")), 3);
    const auto merged = open(home.file("all.shp"));
    ASSERT_TRUE(merged);
    // Uids run on from 1 through the files in list order: 1 and 2 come from a, 3 from B and 4 to 6
    // from c. That is why shape 3 must start at 800000 and shape 4 at 900000.
    ASSERT_EQ(merged->lastUid(), 6);
    EXPECT_EQ(merged->shapeByUid(1)->values[0].text, "sq0");
    EXPECT_NEAR(merged->shapeByUid(3)->extent.XMin, 800000, 1e-6);
    EXPECT_NEAR(merged->shapeByUid(4)->extent.XMin, 900000, 1e-6);
    EXPECT_TRUE(test::fileExists(home.file("all.shp.ini")));
}

TEST(VectorLayers, LayerCopiedWithItsStyleAndASystemFromWkt)
{
    VectorLayer source = squares(2);
    source.style.fillColour = 0x00FFFF;
    VectorLayer target;
    std::string error;
    // The source has no system of its own, so the 32636 found in the target below can come from
    // the WKT alone; shapes, fields and style come from the source.
    ASSERT_TRUE(LayerToLayerWKT(source, target, epsg(32636).wkt(), error)) << error;
    EXPECT_EQ(target.shapes.size(), 2u);
    EXPECT_EQ(target.fields.size(), 1u);
    EXPECT_EQ(target.style.fillColour, 0x00FFFF);
    EXPECT_EQ(target.cs.epsg(), 32636);
    // A text that cannot be read as a system is refused, and the target keeps the one from the
    // first call.
    EXPECT_FALSE(LayerToLayerWKT(source, target, "not a system", error));
    EXPECT_EQ(target.cs.epsg(), 32636);
}

TEST(VectorFileListing, ListsExtentShapesFieldsAndVertices)
{
    test::TempHome home;
    VectorLayer layer;
    layer.type = ShapeType::Point;
    layer.fields = {{"Count", FieldType::Integer, 10, 0},
                    {"Ratio", FieldType::Real, 20, 6},
                    {"CameraLat", FieldType::Real, 20, 6},
                    {"Label", FieldType::String, 10, 0}};
    layer.shapes.push_back(
        {{{{35.1, 32.2, 4, 0}}},
         {FieldValue::of(12), FieldValue::of(12.5), FieldValue::of(0.5), FieldValue::of("a")}});
    layer.shapes.push_back(
        {{{{35.2, 32.3, 5, 0}}},
         {FieldValue::of(3), FieldValue::of(12.0), FieldValue::of(1.0), FieldValue::of("b")}});
    const auto file = open(write(home, "roof.shp", layer, epsg(4326)));
    const std::string text = mx::photos::shapeListing(*file, "roof ", file->path());
    // The first shape is listed with its field types, and CameraLat also in degrees: 0.5 rad * 180
    // / pi = 28.647890. The second shape has the plain values without types or trailing zeros, so
    // 12.0 reads 12. Longitude and latitude carry seven decimals.
    const std::string expectedStart =
        "\n File " + file->path() +
        "  Xmin,Xmax,Ymin,YMax  Extremes 35.1000000 35.2000000 32.2000000 32.3000000 \n"
        "Name is roof \n"
        "\n UID       1 Point Length 0.00 Area=0.00  \n"
        "Count 12 NUMBER\n"
        "Ratio 12.500000 FLOAT\n"
        "CameraLat 0.500000 28.647890 FLOAT\n"
        "Label a STRING\n"
        "       0      35.1000000       32.2000000       4.00       0.00 \n"
        "\n UID       2 Point Length 0.00 Area=0.00  \n"
        "Count 3  \n"
        "Ratio 12  \n"
        "CameraLat 1  \n";
    // The comparison stops after the second shape's CameraLat; what follows is not checked here.
    EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);

    // Projected coordinates: two decimals.
    const auto utm = open(write(home, "utm.shp", squares(1), epsg(32636)));
    // An empty path is listed as NO PATH.
    const std::string projected = mx::photos::shapeListing(*utm, "utm ", "");
    EXPECT_NE(
        projected.find(" File  NO PATH           Extremes 700000.00 700010.00 3550000.00 3550010.00 \n"),
        std::string::npos)
        << projected;
    EXPECT_NE(projected.find("       0   700000.00 3550000.00       5.00       0.00 \n"), std::string::npos);
    // Four sides of 10 give the length 40, and 10 * 10 the area 100.
    EXPECT_NE(projected.find(" Polygon Length 40.00 Area=100.00"), std::string::npos);
}

// A file of millions of lines used to give a listing of gigabytes and an import of as many
// items: both stop at their limit now, and say where.
TEST(VectorFileListing, ListingAndImportStopAtTheirLimitsAndSaySo)
{
    test::TempHome home;
    const auto file = open(write(home, "many.shp", squares(50)));
    const std::string full = mx::photos::shapeListing(*file, "many ", file->path());
    // Half of the full length makes the listing stop partway through the 50 shapes, however long
    // the text of one shape is.
    const std::size_t limit = full.size() / 2;
    const std::string cut = mx::photos::shapeListing(*file, "many ", file->path(), {}, limit);
    // The 200 characters leave room for the closing note, which comes on top of the limit.
    EXPECT_LT(cut.size(), limit + 200);
    const std::size_t note = cut.find("\n*** The listing stops here");
    ASSERT_NE(note, std::string::npos);
    EXPECT_EQ(cut.substr(0, note), full.substr(0, note)); // whole shapes up to the note
    EXPECT_NE(cut.find("of 50 are listed above"), std::string::npos) << cut.substr(note);

    // A square gives four lines, so shapes 1 and 2 take 8 of the 10 items and the limit falls
    // within shape 3. The notice therefore counts from shape 3.
    const mx::photos::ImportPlan plan = mx::photos::planShapeImport(*file, {}, {}, 10);
    EXPECT_EQ(plan.items.size(), 10u);
    EXPECT_NE(plan.notice.find("Shapes 3 to 50 are left out"), std::string::npos) << plan.notice;
}

TEST(VectorFileListing, ImportPlanTakesEachShapesKind)
{
    test::TempHome home;
    const auto polygons = open(write(home, "p.shp", squares(3)));
    const mx::photos::ImportPlan lines = mx::photos::planShapeImport(*polygons, {});
    ASSERT_EQ(lines.items.size(), 12u); // four sides of each closed ring of five vertices
    // Line names count the sides within a shape and start again at 1 with the next one, so item 4,
    // the first side of the second square, is "1" again.
    EXPECT_EQ(lines.items[0].name, "1");
    EXPECT_EQ(lines.items[3].name, "4");
    EXPECT_EQ(lines.items[4].name, "1");
    EXPECT_EQ(lines.items[0].colour, 0xFF0000);
    EXPECT_EQ(lines.items[0].width, 3);
    EXPECT_DOUBLE_EQ(lines.items[0].p0.X, 700000);

    const auto four = open(write(home, "pt.shp", points({{1, 1}, {2, 2}, {3, 3}, {4, 4}})));
    const mx::photos::ImportPlan markers = mx::photos::planShapeImport(*four, {});
    std::vector<std::string> kinds;
    for (const auto& item : markers.items)
        kinds.push_back(item.isLine ? "line " + item.name + " w" + std::to_string(item.width) : "point");
    EXPECT_EQ(kinds, (std::vector<std::string>{"point", "point", "line 3 w1", "point", "line 4 w1", "point",
                                               "line 5 w1"}));
    EXPECT_EQ(markers.items[0].colour, 0x0000FF);

    // A WGS84 file lands where it belongs in a UTM model: 33 E is zone 36N's central meridian.
    const auto wgs = open(write(home, "wgs.shp", points({{33.0, 32.0}}), epsg(4326)));
    // The second argument is the model's system. The calls above pass an empty one, and their
    // coordinates stay as they are in the file.
    const mx::photos::ImportPlan placed = mx::photos::planShapeImport(*wgs, epsg(32636));
    ASSERT_EQ(placed.items.size(), 1u);
    EXPECT_NEAR(placed.items[0].p0.X, 500000, 0.01);
    // UTM scales by 0.9996 along the central meridian, which gives about 3540435.7 here; the
    // easting there is 500000 by definition. The height is not transformed.
    EXPECT_NEAR(placed.items[0].p0.Y, 0.9996 * 3541852.4, 1.0); // the scaled meridian arc to 32 N
    EXPECT_NEAR(placed.items[0].p0.Z, 7.0, 1e-9);
    // The notice stays empty when no shape is left out.
    EXPECT_TRUE(placed.notice.empty());
}
