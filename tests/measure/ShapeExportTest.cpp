// Digitized shapes turned into shapefiles, roof models and the panel roof, on the sample house.
#include "MeasureSession.h"
#include "ScriptedMeasureUi.h"

#include "core/PanelStore.h"
#include "gis/VectorLayer.h"
#include "collada/EpsgTag.h"
#include "measure/DigitizeModes.h"
#include "view/SceneItems.h"
#include "measure/ShapeExport.h"

#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using measuretest::project;

namespace
{

mx::gis::VectorLayer readBack(const std::string& path)
{
    mx::gis::VectorLayer layer;
    std::string error;
    EXPECT_TRUE(mx::gis::readVectorLayer(path, layer, nullptr, error)) << error;
    return layer;
}

// The plan rectangle x0..x1, y0..y1 at height z, counter-clockwise, in project coordinates.
std::vector<TGIS_Point3D> rectangle(double x0, double y0, double x1, double y1, double z)
{
    return {project(x0, y0, z), project(x1, y0, z), project(x1, y1, z), project(x0, y1, z)};
}

} // namespace

TEST(ShapeExport, PolygonAndLineShapefilesOpenInOgrinfoWithZAndFields)
{
    measuretest::Session s;
    IsPolygon = 1;
    auto points = rectangle(0, 0, 10, 8, 3.25);
    const std::string polygon = s.modelFolder() + "Measurements/20240101_120000.POL.SHP";
    ASSERT_TRUE(CreateSHPfileFromPoints(points, 0xFF0000, polygon, true));
    const std::string listing = test::ogrinfo(polygon);
    EXPECT_NE(listing.find("Geometry: 3D Measured Polygon"), std::string::npos) << listing;
    EXPECT_NE(listing.find("UTM zone 36N"), std::string::npos);
    EXPECT_NE(listing.find("Color (Real) = 16711680"), std::string::npos);
    EXPECT_NE(listing.find("MaxAllowed (Real) = 99999"), std::string::npos);
    EXPECT_NE(listing.find("700000 3550000 3.25 0"), std::string::npos);
    // Its style beside it: outlines only, in each shape's "Color", width -2.
    const std::string style = test::readFile(polygon + ".ini");
    for (const char* part :
         {"Color=FIELD:Color\r\nPattern=Clear\r\nOutlineColor=FIELD:Color\r\nOutlineWidth=-2",
          "[Line]\r\nColor=FIELD:Color\r\nWidth=-2"})
        EXPECT_NE(style.find(part), std::string::npos) << part << "\n" << style;

    IsPolygon = 0;
    const std::string line = s.modelFolder() + "Measurements/20240101_120001.LIN.SHP";
    ASSERT_TRUE(CreateSHPfileFromPoints(points, 0xFF, line, false));
    EXPECT_NE(test::ogrinfo(line).find("Geometry: 3D Measured Line String"), std::string::npos);

    // A shapefile that can not be written is reported, not taken as done.
    test::expectMessageBox("Could not write the shapefile", test::kIdOk);
    EXPECT_FALSE(CreateSHPfileFromPoints(points, 0xFF, s.modelFolder() + "no/folder/x.SHP", false));
}

TEST(ShapeExport, ThickPolygonIsBufferedToTheCropHeightAndItsCancelAborts)
{
    measuretest::Session s;
    IsPolygon = 2;
    const std::string path = s.modelFolder() + "thick.POL.SHP";
    auto points = rectangle(0, 0, 10, 8, 12.7);
    test::expectInput("The highest polygon Z is 12.70", "12 10.", true); // the proposal unchanged
    ASSERT_TRUE(CreateSHPfileFromPoints(points, 0xFF0000, path, true));
    const auto layer = readBack(path);
    ASSERT_EQ(layer.shapes.size(), 1u);
    EXPECT_DOUBLE_EQ(layer.shapes[0].values[layer.fieldIndex("MaxAllowed")].number, 12.0);
    double minX = 1e300, maxX = -1e300;
    for (const auto& p : layer.shapes[0].parts[0])
    {
        EXPECT_DOUBLE_EQ(p.z, 12.0);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
    }
    // 10 m outside the drawn outline; the simplification (tolerance 5 m) cuts the round corners.
    EXPECT_NEAR(minX, measuretest::kEast - 10, 5.0);
    EXPECT_NEAR(maxX, measuretest::kEast + 20, 5.0);

    std::filesystem::remove(path);
    test::expectInput("The highest polygon Z is", "", false);
    EXPECT_FALSE(CreateSHPfileFromPoints(points, 0xFF0000, path, true));
    EXPECT_FALSE(test::fileExists(path));
}

TEST(ShapeExport, FlytroughPathBecomesSmoothedCameraPoints)
{
    measuretest::Session s;
    IsFlytrough = true;
    FlytroughAlt = 100;
    std::vector<TGIS_Point3D> points = {project(0, 0, 2), project(40, 30, 2)};
    const std::string path = s.modelFolder() + "fly.LIN.SHP";
    ASSERT_TRUE(CreateSHPfileFromPoints(points, 0xFF, path, false));
    const auto layer = readBack(path);
    EXPECT_EQ(layer.type, mx::gis::ShapeType::Point);
    ASSERT_EQ(layer.shapes.size(), 16u); // three rounds of corner cutting: 2, 4, 8, 16 points
    const auto value = [&layer](size_t shape, const char* field)
    { return layer.shapes[shape].values[layer.fieldIndex(field)].number; };
    EXPECT_EQ(value(0, "Sta"), 0.0);
    EXPECT_EQ(value(0, "POIZ"), -9999.0);
    EXPECT_EQ(value(0, "Pitch"), -45.0);
    EXPECT_EQ(value(0, "FOV"), 80.0);
    EXPECT_EQ(value(15, "Sta"), 50.0); // the whole 50 m, in whole metres as the field keeps it
    EXPECT_DOUBLE_EQ(layer.shapes[0].parts[0][0].z, 102.0);
}

TEST(ShapeExport, RoofOfFourPointsBecomesAnExpandedRoofModelInTheScene)
{
    measuretest::Session s;
    mx::measure::armRoofs();
    // Four clicks on the south roof plane z = 3 + (y + 4) tan 35, 8 m from west to east.
    const double t = measuretest::kTan35;
    std::vector<TGIS_Point3D> points = {project(-4, -3, 3 + t), project(4, -3, 3 + t),
                                        project(4, -1, 3 + 3 * t), project(-4, -1, 3 + 3 * t)};
    AddLineToScene("POL_9-0", points[0], points[1], 0xFF, 4);
    // A roof model of this run's first number left by an earlier run of the same process id.
    const std::string earlier = PANELSFOLDER + std::to_string(PROCESSPID) + "_FlatRoof_1.DAE";
    std::ofstream(earlier) << "an earlier roof";
    const auto before = measuretest::layerNames();

    ASSERT_TRUE(CreateSHPfileFromPoints(points, 0xFF, s.modelFolder() + "roof.POL.SHP", true));
    EXPECT_EQ(BlockDepth, 0.0);
    EXPECT_EQ(ROOF, 1);
    ASSERT_EQ(points.size(), 4u);
    // The fitted plane is the roof itself, lifted 0.2 m along its normal (0, -sin 35, cos 35).
    EXPECT_NEAR(points[0].Z, 3 + t + 0.2 * std::cos(35 * M_PI / 180), 1e-5);
    EXPECT_NEAR(points[0].Y, measuretest::kNorth - 3 - 0.2 * std::sin(35 * M_PI / 180), 1e-5);
    EXPECT_FALSE(test::fileExists(s.modelFolder() + "roof.POL.SHP")); // no shapefile in roof mode

    EXPECT_EQ(test::readFile(earlier), "an earlier roof");
    const std::string model = PANELSFOLDER + std::to_string(PROCESSPID) + "_FlatRoof_1_2.DAE";
    ASSERT_TRUE(test::fileExists(model));
    EXPECT_EQ(GetEPSGFromDAE(model), -1); // roof polygon models carry no tag of their own
    const auto after = measuretest::layerNames();
    ASSERT_EQ(after.size(), before.size() + 1);
    EXPECT_NE(after.back().find("roof_polygon_geometry"), std::string::npos);
    // Expanded by 3 m outward: the model spans 8 + 2 x 3 m from west to east.
    double minX = 1e300, maxX = -1e300;
    for (int i = 0; i < Ov3d_VertexCount(after.back().c_str()); ++i)
    {
        double v[3];
        Ov3d_GetVertex(i, after.back().c_str(), v);
        minX = std::min(minX, v[0]);
        maxX = std::max(maxX, v[0]);
    }
    EXPECT_NEAR(maxX - minX, 14.0, 1e-3);
    EXPECT_NEAR(minX + OC(0), measuretest::kEast - 7, 1e-3);
    EXPECT_EQ(Ov3d_MeasureList_Get_Count(), 0); // the roof's segments made way for the model

    // The next roof of the run takes the next number.
    mx::measure::armRoofs();
    std::vector<TGIS_Point3D> again = {project(-4, -3, 3 + t), project(4, -3, 3 + t),
                                       project(4, -1, 3 + 3 * t), project(-4, -1, 3 + 3 * t)};
    ASSERT_TRUE(CreateSHPfileFromPoints(again, 0xFF, s.modelFolder() + "roof.POL.SHP", true));
    EXPECT_TRUE(test::fileExists(PANELSFOLDER + std::to_string(PROCESSPID) + "_FlatRoof_2.DAE"));
}

TEST(ShapeExport, ThreePointRoofProposesAndHandsTheRoofToThePanelLayout)
{
    measuretest::Session s;
    std::vector<mx::measure::SolarPanelsProposal> proposals;
    std::vector<mx::measure::PanelRoofRequest> requests;
    bool confirm = true;
    measuretest::ScriptedMeasureUi ui;
    ui.solarPanels = [&](const mx::measure::SolarPanelsProposal& p)
    {
        proposals.push_back(p);
        if (confirm)
        {
            // What the dialog's OK leaves in the template: a portrait module 1134 mm wide.
            GlobalPanel.Width = 1134;
            GlobalPanel.Length = 1722;
            GlobalPanel.Landscape = false;
            GlobalPanel.DTilt = 12;
        }
        return confirm;
    };
    ui.layout = [&](const mx::measure::PanelRoofRequest& r) { requests.push_back(r); };

    // A roof 7.5 degrees tilted, facing south, its first edge 5 m long.
    const double rise = 4 * std::tan(7.5 * M_PI / 180);
    const std::vector<TGIS_Point3D> roof = {project(0, -4, 3), project(5, -4, 3), project(5, 0, 3 + rise)};
    mx::measure::armRoofs();
    auto points = roof;
    ASSERT_TRUE(CreateSHPfileFromPoints(points, 0xFF, s.modelFolder() + "p.POL.SHP", true));
    ASSERT_EQ(proposals.size(), 1u);
    EXPECT_EQ(proposals[0].roofTilt_deg, 7);
    EXPECT_DOUBLE_EQ(proposals[0].tiltEdit_deg, 8.0);
    EXPECT_EQ(proposals[0].roofTypeIndex, 1); // "WHITE_FLAT "
    EXPECT_NEAR(GlobalPanel.DAzimuth, 180.0, 1e-9);
    ASSERT_EQ(requests.size(), 1u);
    const auto& r = requests[0];
    EXPECT_EQ(r.count, 3);
    EXPECT_EQ(r.roof[1].X, roof[1].X); // the points as clicked, not the fitted ones
    EXPECT_EQ(r.repeat, 4);            // floor((5.00 + 0.02) / (1.134 + 0.02))
    EXPECT_EQ(r.gap_mm, 20);
    EXPECT_EQ(r.opacity, 100);
    EXPECT_EQ(r.color1, 0x800000);
    EXPECT_DOUBLE_EQ(r.tilt_deg, 12.0);
    EXPECT_EQ(ROOF, 2);
    EXPECT_EQ(BlockDepth, 0.0);

    // Cancelled: nothing laid out. Three points in a line: the dialog proposes a vertical,
    // tiled roof, then no plane fits.
    confirm = false;
    mx::measure::armRoofs();
    points = roof;
    EXPECT_FALSE(CreateSHPfileFromPoints(points, 0xFF, s.modelFolder() + "p.POL.SHP", true));
    confirm = true;
    mx::measure::armRoofs();
    std::vector<TGIS_Point3D> line = {project(0, 0, 3), project(1, 0, 3), project(2, 0, 3)};
    EXPECT_FALSE(CreateSHPfileFromPoints(line, 0xFF, s.modelFolder() + "p.POL.SHP", true));
    ASSERT_EQ(proposals.size(), 3u);
    EXPECT_EQ(proposals[2].roofTilt_deg, 90);
    EXPECT_EQ(proposals[2].roofTypeIndex, 0); // "RED_TILE"
    EXPECT_EQ(requests.size(), 1u);

    EXPECT_EQ(mx::measure::solarPanelsProposal(10.0).roofTypeIndex, 0); // exactly 10 counts as tiled
    EXPECT_EQ(mx::measure::panelsPerRow(0.5, 1134, 20), 1);             // shorter than one module
}

TEST(ShapeExport, RoofLimitsAndBlocks)
{
    measuretest::Session s;
    mx::measure::armRoofs();
    std::vector<TGIS_Point3D> two = {project(0, 0, 3), project(1, 0, 3)};
    test::expectMessageBox("At least 3 point needed", test::kIdOk);
    EXPECT_FALSE(CreateSHPfileFromPoints(two, 0xFF, s.modelFolder() + "a.POL.SHP", true));

    std::vector<TGIS_Point3D> many;
    for (int i = 0; i < 21; ++i)
        many.push_back(project(10 * std::cos(i * 0.3), 10 * std::sin(i * 0.3), 3));
    test::expectMessageBox("at most 20 points", test::kIdOk);
    EXPECT_FALSE(CreateSHPfileFromPoints(many, 0xFF, s.modelFolder() + "a.POL.SHP", true));

    // A block 3 m above the highest corner: no file, the outline raised.
    mx::measure::resetDigitizeMode();
    BlockDepth = -3.0;
    auto block = rectangle(0, 0, 4, 4, 1.0);
    block[2].Z = 2.0;
    ASSERT_TRUE(CreateSHPfileFromPoints(block, 0xFF, s.modelFolder() + "b.POL.SHP", true));
    EXPECT_FALSE(test::fileExists(s.modelFolder() + "b.POL.SHP"));
    for (const auto& p : block)
        EXPECT_DOUBLE_EQ(p.Z, 5.0);
    EXPECT_EQ(BlockDepth, 0.0);
}
