// Adding files to an open model's scene: the real engine reads real files, the window runs under
// Xvfb and every dialog is answered from the script.
#include "models/AddModels.h"

#include "AddExportSession.h"

#include "models/ModelsState.h"
#include "shell/Geodesy.h"

#include <algorithm>
#include <cmath>

namespace
{

using addexport::kBase;
using addexport::kHouseCentre;
using addexport::kOffset;
using addexport::number;
using addexport::Point;
using addexport::writeText;

// Double precision keeps added vertices far inside a millimetre; a float step near a northing of
// six million metres is half a metre.
constexpr double kTolerance_m = 1e-6;

// A Collada file as the panel and roof writers lay it out: one geometry whose triangle (and,
// with lines, its first edge as a line) stands at the given points.
std::string colladaText(const std::string& geometryId, const std::vector<Point>& triangle, bool withLines)
{
    std::string positions;
    for (const Point& p : triangle)
        positions += number(p[0]) + " " + number(p[1]) + " " + number(p[2]) + " ";
    const std::string id = geometryId;
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
                       "<asset><up_axis>Z_UP</up_axis></asset>\n"
                       "<library_geometries><geometry id=\"" +
                       id +
                       "\"><mesh>\n"
                       "<source id=\"" +
                       id + "_pos\"><float_array id=\"" + id + "_positions_array\" count=\"9\">" + positions +
                       "</float_array><technique_common><accessor source=\"#" + id +
                       "_positions_array\" count=\"3\" stride=\"3\"/></technique_common></source>\n"
                       "<vertices id=\"" +
                       id + "_vtx\"><input semantic=\"POSITION\" source=\"#" + id +
                       "_pos\"/></vertices>\n"
                       "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#" +
                       id + "_vtx\" offset=\"0\"/><p>0 1 2</p></triangles>\n";
    if (withLines)
        text += "<lines count=\"1\"><input semantic=\"VERTEX\" source=\"#" + id +
                "_vtx\" offset=\"0\"/><p>0 1</p></lines>\n";
    text += "</mesh></geometry></library_geometries>\n"
            "<library_visual_scenes><visual_scene id=\"s\"><node id=\"n\"><instance_geometry url=\"#" +
            id +
            "\"/></node></visual_scene></library_visual_scenes>\n"
            "<scene><instance_visual_scene url=\"#s\"/></scene>\n</COLLADA>\n";
    return text;
}

// The layers that came after those in before.
std::vector<std::string> newLayers(const std::vector<std::string>& before)
{
    std::vector<std::string> added;
    for (const std::string& name : addexport::layerNames())
        if (std::find(before.begin(), before.end(), name) == before.end())
            added.push_back(name);
    return added;
}

// Each point lies within tolerance of one of the expected points.
void expectEachNear(const std::vector<Point>& points, const std::vector<Point>& expected)
{
    ASSERT_FALSE(points.empty());
    for (const Point& p : points)
    {
        double best = INFINITY;
        for (const Point& e : expected)
            best = std::min(best, std::hypot(p[0] - e[0], p[1] - e[1], p[2] - e[2]));
        EXPECT_LT(best, kTolerance_m) << p[0] << " " << p[1] << " " << p[2];
    }
}

// A wall OBJ (see test::wallObjText) with a comment that lifts it over the add command's
// 200-byte floor for real models.
std::string writeWall(const std::string& folder, const test::WallSpec& wall, const std::string& name = "wall")
{
    return writeText(folder + name + ".obj", "# " + std::string(200, '-') + "\n" + test::wallObjText(wall));
}

Point plus(const double a[3], const Point& b)
{
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}

TEST(AddModels, FileFrameObjAndProjectColladaLandAtTheirLocalCoordinates)
{
    test::TempHome files;
    const std::string folder = files.path() + "site/";
    addexport::Session open(addexport::writeSiteModel(folder));
    ASSERT_NE(fileLoaded, 0);
    for (int k = 0; k < 3; ++k)
        ASSERT_DOUBLE_EQ(OriginalobjectCenter[k], kBase[k] + kHouseCentre[k]);
    const std::vector<Point> modelBefore = addexport::sceneVertices();
    const std::vector<std::string> before = addexport::layerNames();

    // A wall 15 m east of the house centre in the site model's own file frame ...
    const std::string wall = writeWall(
        folder,
        {.x_m = kBase[0] + 20, .y_m = kBase[1] + 4, .width_m = 10, .height_m = 12, .base_m = kBase[2]});
    // ... and a panel in project coordinates (file frame + offset), as the panel writer stores it.
    Point projectOrigin{};
    for (int k = 0; k < 3; ++k)
        projectOrigin[k] = kBase[k] + kOffset[k];
    const std::vector<Point> panelLocal = {{-3, -3, 3}, {-1, -3, 3}, {-1, -2, 4}};
    std::vector<Point> panelProject;
    for (const Point& p : panelLocal)
        panelProject.push_back(plus(
            projectOrigin.data(), {p[0] + kHouseCentre[0], p[1] + kHouseCentre[1], p[2] + kHouseCentre[2]}));
    const std::string panel =
        writeText(folder + "PANELS/P_12.dae", colladaText("12/345_geometry", panelProject, false));

    open.add({wall, panel});

    const std::vector<std::string> added = newLayers(before);
    ASSERT_EQ(added.size(), 2u);
    for (const std::string& name : added)
        EXPECT_EQ(name.rfind("P", 0), 0u) << name;
    const auto panelLayer = std::find_if(
        added.begin(), added.end(), [](const std::string& n) { return n.ends_with("_12_345_geometry"); });
    ASSERT_NE(panelLayer, added.end());
    const std::string wallLayer = added[0] == *panelLayer ? added[1] : added[0];
    {
        SCOPED_TRACE("wall: file frame minus the model centre");
        expectEachNear(addexport::vertices(wallLayer), {{15, -5, -3}, {15, 5, -3}, {15, 5, 9}, {15, -5, 9}});
    }
    {
        SCOPED_TRACE("panel: project coordinates minus the whole shift");
        expectEachNear(addexport::vertices(*panelLayer), panelLocal);
    }
    {
        SCOPED_TRACE("the ray queries see the wall where it was moved");
        double from[3] = {40, 0, 2}, to[3] = {10, 0, 2}, hit[3];
        ASSERT_NE(Ov3d_Get_Line_Mesh_Intersection_Point(from, to, 0.0, hit, 0), 0);
        EXPECT_NEAR(hit[0], 15.0, 1e-3); // the search structure holds floats
    }
    // The open model itself does not move.
    std::vector<Point> modelAfter;
    for (const std::string& name : before)
        for (const Point& p : addexport::vertices(name))
            modelAfter.push_back(p);
    EXPECT_EQ(modelAfter, modelBefore);
    EXPECT_EQ(TSImportedFiles, (std::vector<std::string>{GlobalModelFileName, wall, panel}));
    EXPECT_EQ(addexport::statusText(), "Ready after adding 2 model(s)");
}

TEST(AddModels, KnownTinyAndMissingFilesAddNothingButCount)
{
    test::TempHome files;
    const std::string folder = files.path() + "site/";
    addexport::Session open(addexport::writeSiteModel(folder));
    const std::string wall = writeWall(folder, {.x_m = kBase[0] + 20, .y_m = kBase[1], .base_m = kBase[2]});
    const std::string tiny = writeText(folder + "tiny.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    const std::string upper = folder + "WALL.OBJ"; // the wall under another spelling
    const std::vector<std::string> before = addexport::layerNames();

    open.add({wall, upper, tiny, folder + "missing.obj"});

    EXPECT_EQ(newLayers(before).size(), 1u);
    EXPECT_EQ(TSImportedFiles,
              (std::vector<std::string>{GlobalModelFileName, wall, tiny, folder + "missing.obj"}));
    EXPECT_EQ(addexport::statusText(), "Ready after adding 4 model(s)");

    // The wall again: it is in the scene already.
    const std::vector<std::string> withWall = addexport::layerNames();
    open.add({wall});
    EXPECT_TRUE(newLayers(withWall).empty());
    EXPECT_EQ(addexport::statusText(), "Ready after adding 1 model(s)");
}

TEST(AddModels, ExportedLayerKeepsItsVerticesWhileItsLinesMove)
{
    test::TempHome files;
    const std::string folder = files.path() + "site/";
    addexport::Session open(addexport::writeSiteModel(folder));
    const std::vector<Point> local = {{1, 1, 1}, {2, 1, 1}, {2, 2, 1}};
    std::vector<Point> project;
    for (const Point& p : local)
        project.push_back(plus(OriginalobjectCenter, plus(Offset, p)));
    const std::string exported = writeText(folder + "ridge.dae", colladaText("EXPORTED_ridge", local, true));
    const std::string drawn = writeText(folder + "edge.dae", colladaText("edge", project, true));
    const std::vector<std::string> before = addexport::layerNames();

    open.add({exported, drawn});

    const std::vector<std::string> added = newLayers(before);
    ASSERT_EQ(added.size(), 2u);
    for (const std::string& name : added)
    {
        SCOPED_TRACE(name);
        const bool isExported = name.find("EXPORTED") != std::string::npos;
        // The exported layer was written in local coordinates and keeps them; the drawn one moves there.
        expectEachNear(addexport::vertices(name), local);
        // Line vertices always move by the whole shift.
        const std::vector<Point> lines = addexport::lineVertices(name);
        ASSERT_EQ(lines.size(), 2u);
        const std::vector<Point>& source = isExported ? local : project;
        for (size_t i = 0; i < 2; ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(lines[i][k], source[i][k] - OriginalobjectCenter[k] - Offset[k], kTolerance_m);
    }
}

TEST(AddModels, UnreadableKmlEndsTheListButEarlierFilesArePlaced)
{
    test::TempHome files;
    const std::string folder = files.path() + "site/";
    addexport::Session open(addexport::writeSiteModel(folder));
    const std::string wall = writeWall(
        folder,
        {.x_m = kBase[0] + 20, .y_m = kBase[1] + 4, .width_m = 10, .height_m = 12, .base_m = kBase[2]});
    const std::string later = writeWall(folder, {.x_m = kBase[0] - 20, .y_m = kBase[1]}, "later");
    const std::string kml = writeText(folder + "bad.kml", std::string(300, 'x'));
    writeText(folder + "bad.DXF", std::string(300, 'y'));
    const std::vector<std::string> before = addexport::layerNames();

    test::expectMessageBox("File can''t be open", test::kIdOk);
    open.add({wall, kml, later});

    const std::vector<std::string> added = newLayers(before);
    ASSERT_EQ(added.size(), 1u); // the wall only
    expectEachNear(addexport::vertices(added[0]), {{15, -5, -3}, {15, 5, -3}, {15, 5, 9}, {15, -5, 9}});
    EXPECT_EQ(TSImportedFiles, (std::vector<std::string>{GlobalModelFileName, wall}));
}

TEST(AddModels, ShapefileBringsItsDxfCopyIntoTheLocalFrame)
{
    test::TempHome files;
    addexport::Session open(addexport::copySampleHouse(files.path() + "house/"));
    ASSERT_NE(fileLoaded, 0);
    const std::string folder = files.path() + "house/";
    // A road line in the drawing's file frame (the house file's frame), from (-5, -10, 0) to (15, -10, 0).
    const std::string dxf = "0\nSECTION\n2\nENTITIES\n"
                            "0\nLINE\n8\nroads\n10\n-5.0\n20\n-10.0\n30\n0.0\n11\n15.0\n21\n-10.0\n31\n0.0\n"
                            "0\nENDSEC\n0\nEOF\n";
    writeText(folder + "roads.DXF", dxf + std::string(200, '\n'));
    const std::string shp = writeText(folder + "roads.shp", "not read: the drawing copy is");
    const std::vector<std::string> before = addexport::layerNames();

    open.add({shp});

    std::vector<Point> lines;
    for (const std::string& name : newLayers(before))
        for (const Point& p : addexport::lineVertices(name))
            lines.push_back(p);
    ASSERT_EQ(lines.size(), 2u);
    const Point ends[2] = {{-5, -10, 0}, {15, -10, 0}};
    for (size_t i = 0; i < 2; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(lines[i][k], ends[i][k] - OriginalobjectCenter[k],
                        1e-4); // the drawing reader keeps floats
}

// A panels-only file as the model export of an earlier build wrote it, with no record of its
// frame: per panel "N/1" a quad in the file's coordinates (its corners less fileOffset[N - 1]) on
// a node that carries the panel's data, its corners in project coordinates.
std::string exportWithoutFrame(const std::vector<std::array<Point, 4>>& corners,
                               const std::vector<Point>& fileOffset)
{
    std::string geometries, nodes;
    for (size_t i = 0; i < corners.size(); ++i)
    {
        const std::string id = std::to_string(i + 1) + "_1_geometry";
        std::string positions, data;
        const char* names[] = {"corner_ll", "corner_ul", "corner_ur", "corner_lr"};
        for (size_t c = 0; c < 4; ++c)
        {
            const Point& p = corners[i][c];
            for (size_t k = 0; k < 3; ++k)
                positions += number(p[k] - fileOffset[i][k]) + " ";
            data += "<" + std::string(names[c]) + " x=\"" + number(p[0]) + "\" y=\"" + number(p[1]) +
                    "\" z=\"" + number(p[2]) + "\"/>\n";
        }
        geometries += "<geometry id=\"" + id + "\"><mesh>\n<source id=\"" + id + "-p\"><float_array id=\"" +
                      id + "-a\" count=\"12\">" + positions +
                      "</float_array><technique_common><accessor source=\"#" + id +
                      "-a\" count=\"4\" stride=\"3\"/></technique_common></source>\n<vertices id=\"" + id +
                      "-v\"><input semantic=\"POSITION\" source=\"#" + id +
                      "-p\"/></vertices>\n<triangles count=\"2\"><input semantic=\"VERTEX\" source=\"#" + id +
                      "-v\" offset=\"0\"/><p>0 1 2 0 2 3</p></triangles>\n</mesh></geometry>\n";
        nodes += "<node id=\"" + id + "\" name=\"" + id + "\" type=\"NODE\">\n<instance_geometry url=\"#" +
                 id + "\"/>\n<extra>\n<technique profile=\"solar_panel_data\">\n<panel_info>\n<name>" +
                 std::to_string(i + 1) + "/1</name>\n" + data +
                 "</panel_info>\n</technique>\n</extra>\n</node>\n";
    }
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
           "<asset><contributor><authoring_tool>" +
           PRODUCERNAME +
           "</authoring_tool></contributor><up_axis>Z_UP</up_axis></asset>\n<library_geometries>\n" +
           geometries + "</library_geometries>\n<library_visual_scenes><visual_scene id=\"s\">\n" + nodes +
           "</visual_scene></library_visual_scenes>\n<scene><instance_visual_scene url=\"#s\"/></scene>\n"
           "</COLLADA>\n";
}

// An exported file that does not record its frame is placed by the frame its panels show: each
// panel's recorded corners against its shape. A panel whose data went astray does not move the
// others; panels that share no frame leave the file out, with its reason, and nothing of it in
// the scene or the list of imported files.
TEST(AddModels, ExportWithoutItsFrameIsPlacedByWhatItsPanelsShow)
{
    const Point other{1000.25, 2000.5, 3.0}; // the writing model's offset
    struct Case
    {
        const char* what;
        std::vector<Point> fileOffsets;
        bool placed;
    };
    const Case cases[] = {
        {"every panel shows the frame", {other, other, other}, true},
        {"one panel's data went astray", {other, {other[0] + 7, other[1], other[2]}, other}, true},
        {"no frame shared by most",
         {other, {other[0] + 5, other[1], other[2]}, {other[0] + 10, other[1], other[2]}},
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        test::TempHome files;
        const std::string folder = files.path() + "site/";
        addexport::Session open(addexport::writeSiteModel(folder));
        std::vector<std::array<Point, 4>> corners;
        for (int i = 0; i < 3; ++i)
        {
            const double x = OC(0) - 3 + 2 * i, y = OC(1) - 3, z = OC(2) + 2;
            corners.push_back({{{x, y, z}, {x, y + 1.7, z + 1}, {x + 1.1, y + 1.7, z + 1}, {x + 1.1, y, z}}});
        }
        const std::string file =
            writeText(folder + "Panels_old.dae", exportWithoutFrame(corners, c.fileOffsets));
        const std::vector<std::string> before = addexport::layerNames();
        const std::vector<std::string> imported = TSImportedFiles;

        if (!c.placed)
            test::expectMessageBox("does not record where its coordinates stand", test::kIdOk);
        open.add({file});

        const std::vector<std::string> added = newLayers(before);
        if (!c.placed)
        {
            EXPECT_TRUE(added.empty());
            EXPECT_EQ(TSImportedFiles, imported);
            continue;
        }
        ASSERT_EQ(added.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
        {
            if (c.fileOffsets[i] != other)
                continue; // the panel astray stands where its shape and the others' frame put it
            const std::string layer =
                *std::find_if(added.begin(), added.end(),
                              [&](const std::string& n)
                              { return n.ends_with("_" + std::to_string(i + 1) + "_1_geometry"); });
            std::vector<Point> local;
            for (const Point& p : corners[i])
                local.push_back({p[0] - OC(0), p[1] - OC(1), p[2] - OC(2)});
            expectEachNear(addexport::vertices(layer), local);
        }
    }
}

TEST(AddModels, FormatTableAndPrefix)
{
    struct Row
    {
        const char* file;
        int code;
        int xRot;
        const char* reads;
        bool project;
    };
    const Row rows[] = {
        {"a/m.OBJ", 8, 1, "a/m.OBJ", false},     {"a/m.ply", 8, 1, "a/m.ply", false},
        {"a/d.Dxf", 0, 0, "a/d.Dxf", false},     {"a/s.shp", 0, 0, "a/s.DXF", false},
        {"a/k.KML", 0, 0, "a/k.DXF", false},     {"a/t.3DS", 6, 0, "a/t.3DS", false},
        {"a/P_1.Dae", 42, 0, "a/P_1.Dae", true},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.file);
        const mx::models::AddFormat f = mx::models::addFormatFor(row.file);
        EXPECT_EQ(f.readCode, row.code);
        EXPECT_EQ(f.xRotFlag, row.xRot);
        EXPECT_EQ(f.fileToRead, row.reads);
        EXPECT_EQ(f.projectFrame, row.project);
    }
    EXPECT_TRUE(mx::models::addFormatFor("k.kml").openFailureEnds);
    EXPECT_FALSE(mx::models::addFormatFor("s.shp").openFailureEnds);

    EXPECT_EQ(mx::models::addPrefix({"roof", "walls"}, 0), "P1");
    EXPECT_EQ(mx::models::addPrefix({}, 79), "P80");
    EXPECT_EQ(mx::models::addPrefix({"P17_12_345_geometry", "P3_wall", "roof"}, 5), "P23");
}

TEST(AddModels, ListShowsEveryImportedFile)
{
    test::TempHome files;
    const std::string folder = files.path() + "site/";
    addexport::Session open(addexport::writeSiteModel(folder));
    const std::string wall = writeWall(folder, {.x_m = kBase[0] + 20, .y_m = kBase[1], .base_m = kBase[2]});
    open.add({wall});

    test::expectMessageBox("", test::kIdOk);
    open.form().Listmodelsimported1->trigger();
    ASSERT_FALSE(open.dialogs.log().empty());
    EXPECT_EQ(open.dialogs.log().back().text, GlobalModelFileName + "\n" + wall + "\n");
}

} // namespace
