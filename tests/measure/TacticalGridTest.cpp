// The tactical grid: cell names under points, cell centres, import and the centre command.
#include "MeasureSession.h"

#include "gis/VectorLayer.h"
#include "measure/BillboardClicks.h"
#include "measure/TacticalGrid.h"

#include "view/Billboards.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

struct Cell
{
    const char* name;
    double x1, y1, x2, y2, terrain;
};

// Each cell is a horizontal line from P1 to P2 of length L: its extent is x from P1 to P2 and y
// L / 2 either side.
void writeGrid(const std::string& path, const std::vector<Cell>& cells,
               mx::gis::ShapeType type = mx::gis::ShapeType::Line)
{
    mx::gis::VectorLayer layer;
    layer.type = type;
    layer.fields = {{"name", mx::gis::FieldType::String, 20, 0},
                    {"Terrain", mx::gis::FieldType::Real, 20, 2}};
    for (const auto& c : cells)
    {
        std::vector<mx::gis::GisPoint3> part = {{c.x1, c.y1, 0, 0}};
        if (type != mx::gis::ShapeType::Point)
            part.push_back({c.x2, c.y2, 0, 0});
        layer.shapes.push_back(
            {{part}, {mx::gis::FieldValue::of(std::string(c.name)), mx::gis::FieldValue::of(c.terrain)}});
    }
    std::string error;
    ASSERT_TRUE(mx::gis::writeVectorLayer(path, layer, {}, error)) << error;
}

struct GridState
{
    GridState(const std::string& model)
    {
        mx::measure::resetMeasureState();
        GlobalModelFileName = model;
    }
    ~GridState()
    {
        mx::measure::resetMeasureState();
        GlobalModelFileName.clear();
    }
};

} // namespace

TEST(TacticalGrid, CellNamesByExtentInLayerOrder)
{
    test::TempHome home;
    GridState state(home.file("site/model.obj"));
    home.makeFolder("site");
    EXPECT_FALSE(TryToLoadtacticalGrid()); // no grid: nothing
    EXPECT_EQ(GetGridName(50, 0), "");

    writeGrid(home.file("site/TacticalG.shp"),
              {{"A1", 0, 0, 100, 0, 12.5},
               {"", 100, 100, 200, 100, 0}, // no name: no cell
               {"B1", 100, 0, 200, 0, 14},
               {"R1", 300, 0, 200, 0, 0}}); // P2 left of P1: never holds a point
    ASSERT_TRUE(TryToLoadtacticalGrid());
    EXPECT_FALSE(HebrewGrid);
    struct Case
    {
        double x, y;
        const char* name;
    };
    const Case cases[] = {{50, 0, "A1"},   {100, 0, "A1"}, // the border belongs to the first cell
                          {150, 40, "B1"}, {150, 50, "B1"}, {150, 50.01, ""}, {150, 100, ""}, {250, 0, ""}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
        EXPECT_EQ(GetGridName(c.x, c.y), c.name);
    }
    const TGIS_Point3D b = GetGridCenter("  b1 ");
    EXPECT_EQ(b.X, 150.0);
    EXPECT_EQ(b.Y, 0.0);
    EXPECT_EQ(b.Z, 14.0);
    EXPECT_EQ(GetGridCenter("C9").X, 0.0);

    // A grid of points is no grid: refused, the loaded one kept.
    writeGrid(home.file("site/TacticalG.shp"), {{"P", 1, 1, 0, 0, 0}}, mx::gis::ShapeType::Point);
    test::DialogScriptGuard dialogs;
    test::expectMessageBox("must hold lines or polygons", test::kIdOk);
    EXPECT_FALSE(TryToLoadtacticalGrid());
    EXPECT_EQ(GetGridName(50, 0), "A1");
}

TEST(TacticalGrid, ImportCopiesTheFileSetWithoutItsMissingCompanions)
{
    test::TempHome home;
    GridState state(home.file("site/model.obj"));
    test::DialogScriptGuard dialogs;
    home.makeFolder("site");
    home.makeFolder("download");
    writeGrid(home.file("download/TacticalG.SHP"), {{"\xD7\x90"
                                                     "1",
                                                     0, 0, 100, 0, 0}});
    fs::remove(home.file("download/TacticalG.PRJ"));
    ASSERT_TRUE(mx::measure::importTacticalGrid(home.file("download/TacticalG.SHP")));
    EXPECT_TRUE(test::fileExists(home.file("site/TacticalG.shp")));
    EXPECT_TRUE(test::fileExists(home.file("site/TacticalG.dbf")));
    EXPECT_FALSE(test::fileExists(home.file("site/TacticalG.prj")));
    EXPECT_TRUE(HebrewGrid);
    EXPECT_EQ(GetGridName(10, 0), "\xD7\x90"
                                  "1");
}

TEST(TacticalGrid, CentreOnACellOfTheHouse)
{
    measuretest::Session s;
    // The labels placed: their group names, each red.
    auto labels = []
    {
        std::vector<std::string> names;
        for (int i = 0; i < Ov3d_Measure_Billboard_Get_Count(); ++i)
        {
            BILLBOARD_DATA b;
            Get_Billboard_Data(i, b);
            delete[] b.imagePtr;
            EXPECT_EQ(b.rgb_Line_Array[0], 1.0f);
            names.push_back(mx::measure::StripID(b.id));
        }
        return names;
    };
    // Cells 20 m wide: "H7" over the house, "X0" over empty land far away, "Z0" at x = 0.
    const double e = measuretest::kEast, n = measuretest::kNorth;
    writeGrid(
        s.modelFolder() + "TacticalG.shp",
        {{"H7", e - 10, n, e + 10, n, 50}, {"X0", e + 500, n, e + 520, n, 0}, {"Z0", -10, 0, 10, 0, 0}});
    ASSERT_TRUE(TryToLoadtacticalGrid());
    EXPECT_EQ(measuretest::statusStrip(), "English Tactical grid loaded");

    ASSERT_TRUE(mx::measure::centerToGridCell("h7"));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "700000 3550000");
    double x, y, z;
    Ov3d_GetCameraViewPoint(&x, &y, &z);
    EXPECT_NEAR(x + OC(0), e, 1e-6);
    // The model surface at the cell's centre: the ridge at 3 + 4 tan 35 (stored to 1e-4 m).
    EXPECT_NEAR(z + OC(2), 3 + 4 * measuretest::kTan35, 1e-3);
    EXPECT_EQ(labels(), (std::vector<std::string>{"H7"}));

    EXPECT_FALSE(mx::measure::centerToGridCell("X0")); // nothing under it
    EXPECT_FALSE(mx::measure::centerToGridCell("Z0")); // a centre at x = 0 reads as not found
    EXPECT_FALSE(mx::measure::centerToGridCell("none"));
    EXPECT_EQ(labels().size(), 1u);
}
