// Measurement files ".MES" and shape files ".POL"/".LIN": what they hold, round trips through the
// engine, malformed files, and the follow-up shapefile and facade line.
#include "MeasureSession.h"
#include "ScriptedMeasureUi.h"

#include "gis/VectorLayer.h"
#include "measure/MeasureFiles.h"
#include "measure/MeasureRecords.h"
#include "view/SceneItems.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using measuretest::measureIds;
using measuretest::project;

namespace
{

// A segment of shape pol (project coordinates), as digitizing draws it.
void segment(int pol, int index, const TGIS_Point3D& a, const TGIS_Point3D& b)
{
    AddLineToScene("POL_" + std::to_string(pol) + "-" + std::to_string(index), a, b, 0xFF, 4);
}

std::string bytesOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

MEASURE_DATA record(const char* id, double x)
{
    MEASURE_DATA d;
    std::memset(&d, 0, sizeof d);
    std::strncpy(d.id, id, sizeof d.id - 1);
    d.visible_Flag = 1;
    d.lineWidth = 2;
    d.vertex1[0] = x;
    d.vertex2[0] = x + 1;
    return d;
}

void writeRecords(const std::string& path, const std::vector<MEASURE_DATA>& records, size_t extraBytes = 0)
{
    std::ofstream out(path, std::ios::binary);
    for (const auto& r : records)
        out.write(reinterpret_cast<const char*>(&r), sizeof r);
    out << std::string(extraBytes, 'x');
}

} // namespace

TEST(MeasureFiles, ExtensionDecidesWhichItemsAFileHolds)
{
    measuretest::Session s;
    const std::string folder = s.modelFolder() + "Measurements/";
    segment(1, 0, project(0, 0, 3), project(4, 0, 3));
    segment(1, 1, project(4, 0, 3), project(4, 4, 3));
    AddLineToScene("Wall", project(-6, -4, 0), project(-6, -4, 3), 0xFF00, 2);

    EXPECT_EQ(ExportMeasureData(folder + "a.MES", false), 1);
    EXPECT_EQ(std::filesystem::file_size(folder + "a.MES"), 224u);
    DIGITIZELINEORPOLYGON = 2;
    EXPECT_EQ(ExportMeasureData(folder + "b.Pol", false), 2);
    EXPECT_EQ(std::filesystem::file_size(folder + "b.Pol"), 448u);

    // A list whose items all go elsewhere writes nothing and removes an older file.
    Ov3d_MeasureList_Clear();
    AddLineToScene("Wall", project(-6, -4, 0), project(-6, -4, 3), 0xFF00, 2);
    EXPECT_EQ(ExportMeasureData(folder + "b.Pol", false), 0);
    EXPECT_FALSE(test::fileExists(folder + "b.Pol"));
}

TEST(MeasureFiles, ExportImportRoundTripIsExactByteForByte)
{
    measuretest::Session s;
    const std::string folder = s.modelFolder() + "Measurements/";
    AddLineToScene("Ridge", project(-6, 0, 5.80083), project(6, 0, 5.80083), 0xFF, 4);
    AddLineToScene("Eave", project(-6.123456789, -4, 3.000001), project(6, -4, 3), 0xFF0000, 2);
    MEASURE_DATA original[2];
    for (int i = 0; i < 2; ++i)
        Get_MeasureList_Item(i, &original[i]);
    ASSERT_EQ(ExportMeasureData(folder + "m.MES", false), 2);

    Ov3d_MeasureList_Clear();
    ASSERT_EQ(ImportMeasureData(folder + "m.MES"), 2);
    ASSERT_EQ(measureIds(), (std::vector<std::string>{"Ridge", "Eave"}));
    for (int i = 0; i < 2; ++i)
    {
        MEASURE_DATA back;
        Get_MeasureList_Item(i, &back);
        for (int a = 0; a < 3; ++a)
        {
            // The same shift is added and subtracted: exact up to the last bit of a UTM number.
            EXPECT_NEAR(back.vertex1[a], original[i].vertex1[a], 1e-9);
            EXPECT_NEAR(back.vertex2[a], original[i].vertex2[a], 1e-9);
        }
    }
    ASSERT_EQ(ExportMeasureData(folder + "again.MES", false), 2);
    EXPECT_EQ(bytesOf(folder + "again.MES"), bytesOf(folder + "m.MES"));

    // The file holds project coordinates and zero derived lengths.
    MEASURE_DATA first;
    std::memcpy(&first, bytesOf(folder + "m.MES").data(), sizeof first);
    EXPECT_NEAR(first.vertex1[0], measuretest::kEast - 6, 1e-9);
    EXPECT_EQ(first.distance, 0.0);
    ASSERT_NE(measureData_ListPtr, nullptr);
    EXPECT_EQ(measureData_ListPtr->size(), 2u);
}

TEST(MeasureFiles, OnlyTheLastShapeIsSavedAndDeletedByItsNumber)
{
    measuretest::Session s;
    const std::string folder = s.modelFolder() + "Measurements/";
    segment(12, 0, project(0, 5, 0), project(1, 5, 0));
    segment(1, 0, project(0, 0, 3), project(4, 0, 3));
    segment(1, 1, project(4, 0, 3), project(4, 4, 3));
    DIGITIZELINEORPOLYGON = 2;
    EXPECT_EQ(ExportMeasureData(folder + "last.POL", true), 2);

    DeletePolygonFromView(1);
    EXPECT_EQ(measureIds(), (std::vector<std::string>{"POL_12-0"}));
}

TEST(MeasureFiles, ImportAppendsWaypointsAndKeepsTheLastFilesRecords)
{
    measuretest::Session s;
    const std::string folder = s.modelFolder() + "Measurements/";
    segment(3, 0, project(0, 0, 3), project(4, 0, 3));
    segment(3, 1, project(4, 0, 3), project(4, 4, 3));
    segment(3, 2, project(4, 4, 3), project(0, 4, 3));
    DIGITIZELINEORPOLYGON = 2;
    ASSERT_EQ(ExportMeasureData(folder + "three.POL", false), 3);
    Ov3d_MeasureList_Clear();
    AddLineToScene("Wall", project(-6, -4, 0), project(-6, -4, 3), 0xFF00, 2);
    ASSERT_EQ(ExportMeasureData(folder + "wall.MES", false), 1);

    Ov3d_MeasureList_Clear();
    NWPW = 0;
    ASSERT_EQ(ImportMeasureData(folder + "three.POL"), 3);
    EXPECT_EQ(NWPW, 4); // the first segment's start and every segment's end
    EXPECT_NEAR(WaypointW[3].X + OC(0), measuretest::kEast, 1e-9);
    EXPECT_NEAR(WaypointW[3].Y + OC(1), measuretest::kNorth + 4, 1e-9);
    ASSERT_EQ(ImportMeasureData(folder + "wall.MES"), 1);
    EXPECT_EQ(NWPW, 4);
    EXPECT_EQ(measureData_ListPtr->size(), 1u);
    EXPECT_EQ(Ov3d_MeasureList_Get_Count(), 4);
}

TEST(MeasureFiles, MalformedFilesAreReadSafely)
{
    measuretest::Session s;
    const std::string folder = s.modelFolder() + "Measurements/";

    // More segments than a shape keeps points: the first 500 points stay, with a message.
    std::vector<MEASURE_DATA> many;
    for (int i = 0; i < 600; ++i)
        many.push_back(record(("POL_5-" + std::to_string(i)).c_str(), i));
    writeRecords(folder + "many.POL", many);
    NWPW = 0;
    test::expectMessageBox("at most 500 points", test::kIdOk);
    EXPECT_EQ(ImportMeasureData(folder + "many.POL"), 600);
    EXPECT_EQ(NWPW, MAX_WAYPOINTS);
    EXPECT_EQ(WaypointW[499].X + OC(0), 499.0);

    // An id without its zero byte, then a record cut short.
    Ov3d_MeasureList_Clear();
    MEASURE_DATA noZero = record("", 1);
    std::memset(noZero.id, 'A', sizeof noZero.id);
    writeRecords(folder + "bad.MES", {noZero, record("Fine", 2)}, 100);
    test::expectMessageBox("its last 100 bytes are no whole record", test::kIdOk);
    EXPECT_EQ(ImportMeasureData(folder + "bad.MES"), 2);
    ASSERT_EQ(measureIds().size(), 2u);
    EXPECT_EQ(measureIds()[0], std::string(79, 'A'));
    EXPECT_EQ(measureData_ListPtr->front()->id[79], '\0');

    EXPECT_EQ(ImportMeasureData(folder + "missing.MES"), 0); // silently nothing
}

TEST(MeasureFiles, LineShapefileEndsWithTheLastClickedPoint)
{
    measuretest::Session s;
    const std::string folder = s.modelFolder() + "Measurements/";
    segment(4, 0, project(0, 0, 0), project(3, 0, 0));
    segment(4, 1, project(3, 0, 0), project(3, 3, 0));
    DIGITIZELINEORPOLYGON = 1;
    IsLine = true;
    ASSERT_EQ(ExportMeasureData(folder + "road.LIN", true), 2);
    mx::gis::VectorLayer layer;
    std::string error;
    ASSERT_TRUE(mx::gis::readVectorLayer(folder + "road.LIN.SHP", layer, nullptr, error)) << error;
    ASSERT_EQ(layer.shapes.size(), 1u);
    ASSERT_EQ(layer.shapes[0].parts[0].size(), 3u);
    EXPECT_NEAR(layer.shapes[0].parts[0][2].y, measuretest::kNorth + 3, 1e-9);
    EXPECT_EQ(GlobalDigitizedPoint.size(), 3u);
}

TEST(MeasureFiles, FacadeGivesTheStandoffLineItsShapefileAndPicture)
{
    measuretest::Session s;
    const std::string folder = s.modelFolder() + "Measurements/";
    std::vector<std::string> pictures;
    measuretest::ScriptedMeasureUi ui;
    ui.picture = [&pictures](const std::string& jpg)
    {
        pictures.push_back(jpg);
        return true;
    };
    // The house's south wall (y = -4): upper left, two points at its foot, lower right.
    segment(8, 0, project(-6, -4, 3), project(-5, -4, 0.5));
    segment(8, 1, project(-5, -4, 0.5), project(5, -4, 0.6));
    segment(8, 2, project(5, -4, 0.6), project(6, -4, 0));
    IsFacade = IsLine = true;
    DIGITIZELINEORPOLYGON = 1;
    DistToFacade = 10;
    ASSERT_EQ(ExportMeasureData(folder + "20240101_120000.LIN", true), 3);

    EXPECT_EQ(measureIds(), (std::vector<std::string>{"HI", "CC", "LOW"})); // the segments made way
    MEASURE_DATA hi;
    Get_MeasureList_Item(0, &hi);
    // 10 m off the wall's line, on the side the camera looks from (the orbit camera faces north).
    EXPECT_NEAR(hi.vertex1[1] + OC(1), measuretest::kNorth - 14, 1e-6);
    EXPECT_NEAR(hi.vertex1[2] + OC(2), 3.0, 1e-5);
    const std::string shp = s.modelFolder() + "20240101_120000_Facade.SHP";
    mx::gis::VectorLayer layer;
    std::string error;
    ASSERT_TRUE(mx::gis::readVectorLayer(shp, layer, nullptr, error)) << error;
    ASSERT_EQ(layer.shapes.size(), 1u);
    // Shapefile field names keep 10 characters.
    for (const char* field : {"Color", "DistToFaca", "AzimToFaca", "LowerZ"})
        ASSERT_GE(layer.fieldIndex(field), 0) << field;
    EXPECT_EQ(layer.shapes[0].values[layer.fieldIndex("Color")].number, 0xFFFF);
    EXPECT_EQ(layer.shapes[0].values[layer.fieldIndex("DistToFaca")].number, 10);
    // Facing north (written in whole degrees, so a hair under 360 reads 360).
    EXPECT_EQ(std::fmod(layer.shapes[0].values[layer.fieldIndex("AzimToFaca")].number, 360.0), 0.0);
    EXPECT_EQ(layer.shapes[0].values[layer.fieldIndex("LowerZ")].number, 0);
    EXPECT_EQ(pictures, (std::vector<std::string>{s.modelFolder() + "20240101_120000_Facade.JPG"}));
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_MEASURE_DEPTH_TEST), 1); // depth test on
    // Written as every vector file: the model's system, and the line drawn in its "Color".
    EXPECT_NE(test::ogrinfo(shp).find("UTM zone 36N"), std::string::npos);
    EXPECT_NE(test::readFile(shp + ".ini").find("[Line]\r\nColor=FIELD:Color\r\nWidth=-2\r\n"),
              std::string::npos);
}
