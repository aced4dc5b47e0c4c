// File > "List shape file" and File > "Import shape file" on the real main window over the sample
// house (WGS 84 / UTM zone 36N).
#include "../measure/MeasureSession.h"

#include "gis/VectorLayer.h"
#include "platform/Process.h"
#include "shell/ShellState.h"
#include "view/Billboards.h"
#include "view/ViewState.h"

#include <QAction>

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using measuretest::kEast;
using measuretest::kNorth;

mx::gis::CoordinateSystem epsg(int code)
{
    std::string error;
    return mx::gis::CoordinateSystem::fromEpsg(code, error);
}

class VectorCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Ov3d_MeasureList_Clear();
        mx::platform::setDocumentOpener(
            [this](const std::string& path)
            {
                opened.push_back(path);
                return true;
            });
    }
    void TearDown() override { mx::platform::setDocumentOpener({}); }

    measuretest::Session s;
    std::vector<std::string> opened;
};

} // namespace

TEST_F(VectorCommands, ListShapeFileWritesAndOpensItsListing)
{
    mx::gis::VectorLayer layer;
    layer.type = mx::gis::ShapeType::Point;
    layer.fields = {{"Name", mx::gis::FieldType::String, 10, 0}};
    layer.shapes.push_back({{{{kEast + 1, kNorth + 2, 3, 0}}}, {mx::gis::FieldValue::of("gate")}});
    std::string error;
    const std::string file = s.modelFolder() + "roof.shp";
    ASSERT_TRUE(mx::gis::writeVectorLayer(file, layer, epsg(32636), error)) << error;
    test::expectOpenFile("Open the vector file(input)", file);
    s.form().Realshapefile1->trigger();
    const std::string listing = KORVEL_T + "roof .txt";
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), listing);
    const std::string text = test::readFile(listing);
    EXPECT_NE(text.find("Name is roof \r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Name gate STRING\r\n"), std::string::npos);
    EXPECT_NE(text.find("       0   700001.00 3550002.00       3.00       0.00 \r\n"), std::string::npos);

    // A file that is no vector file is named with the reason.
    const std::string broken = s.modelFolder() + "broken.shp";
    s.files.writeFile("house/broken.shp", "not a shapefile");
    test::expectOpenFile("Open the vector file(input)", broken);
    test::expectMessageBox("broken.shp", test::kIdOk);
    s.form().Realshapefile1->trigger();
}

TEST_F(VectorCommands, ImportedWgs84FileLandsOnTheHouse)
{
    // The house's corners in WGS 84, as a KML or a web map would hold them.
    const mx::gis::CoordinateSystem utm = epsg(32636), wgs84 = epsg(4326);
    mx::gis::VectorLayer outline;
    outline.type = mx::gis::ShapeType::Polygon;
    std::vector<mx::gis::GisPoint3> ring;
    for (const auto& [x, y] : {std::pair{-6.0, -4.0}, {6.0, -4.0}, {6.0, 4.0}, {-6.0, 4.0}, {-6.0, -4.0}})
    {
        const auto p = utm.toWgs84({kEast + x, kNorth + y});
        ASSERT_TRUE(p);
        ring.push_back({p->x, p->y, 3.0, 0});
    }
    outline.shapes.push_back({{ring}, {}});
    std::string error;
    const std::string file = s.modelFolder() + "Measurements/outline.shp";
    ASSERT_TRUE(mx::gis::writeVectorLayer(file, outline, wgs84, error)) << error;

    test::expectOpenFile("Open the shape file(input)", file);
    s.form().Importshapefile1->trigger();
    const std::vector<std::string> ids = measuretest::measureIds();
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(ids[0], "1");
    EXPECT_EQ(ids[3], "4");
    // Every side runs between two corners of the house, where they belong (the shapefile keeps its
    // outer rings clockwise, so the first side may run either way).
    auto isCorner = [](const double local[3])
    {
        const double x = local[0] + OC(0) - kEast, y = local[1] + OC(1) - kNorth;
        return std::fabs(std::fabs(x) - 6) < 0.01 && std::fabs(std::fabs(y) - 4) < 0.01;
    };
    char id[80];
    double v1[3], v2[3];
    float rgb[3];
    for (int i = 0; i < 4; ++i)
    {
        Ov3d_MeasureList_Get_Item(i, id, nullptr, nullptr, nullptr, nullptr, rgb, v1, v2, nullptr, nullptr);
        EXPECT_TRUE(isCorner(v1) && isCorner(v2)) << i;
        EXPECT_NEAR(v1[2] + OC(2), 3.0, 1e-9);
    }
    EXPECT_FLOAT_EQ(rgb[2], 1.0f); // blue
}

// Imported points used to show the name of the measurement made before them: each now shows its
// own record's name (its uid when it has none), no question is asked about repeated names, and
// the name the user gives measurements stays as it was.
TEST_F(VectorCommands, ImportedPointsShowTheirOwnRecordsNames)
{
    mx::gis::VectorLayer layer;
    layer.type = mx::gis::ShapeType::Point;
    layer.fields = {{"NAME", mx::gis::FieldType::String, 10, 0}};
    const char* names[] = {"gate", "tree", "tree", ""};
    for (int i = 0; i < 4; ++i)
        layer.shapes.push_back({{{{kEast + i, kNorth + 2, 3, 0}}}, {mx::gis::FieldValue::of(names[i])}});
    std::string error;
    const std::string file = s.modelFolder() + "Measurements/marks.shp";
    ASSERT_TRUE(mx::gis::writeVectorLayer(file, layer, epsg(32636), error)) << error;
    SelectedName = "Distance 7";
    LastIconName = "gate";
    const int before = Ov3d_Measure_Billboard_Get_Count();
    test::expectOpenFile("Open the shape file(input)", file);
    s.form().Importshapefile1->trigger();
    ASSERT_EQ(Ov3d_Measure_Billboard_Get_Count(), before + 4);
    std::vector<std::string> labels;
    for (int i = before; i < before + 4; ++i)
    {
        BILLBOARD_DATA record;
        Get_Billboard_Data(i, record);
        delete[] record.imagePtr;
        const std::string id = record.id;
        labels.push_back(id.substr(0, id.find('|')));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"gate", "tree", "tree", "4"}));
    EXPECT_EQ(SelectedName, "Distance 7");
    // The reading's progress ("Import shape file 0%") went with it.
    EXPECT_EQ(s.form().StatusPanels[3]->text().toStdString(), "");
    EXPECT_EQ(measuretest::measureIds(), (std::vector<std::string>{"3", "4", "5"}));
}
