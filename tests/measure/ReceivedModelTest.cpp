// A received model folder whose companion files try to reach out or to write elsewhere: opening
// it never asks a web address named inside its files, and writing into it never goes through a
// link to a file elsewhere.
#include "MeasureSession.h"

#include "gis/CoordinateSystem.h"
#include "gis/VectorLayer.h"
#include "measure/Hyperlinks.h"
#include "measure/MeasureTexts.h"
#include "measure/TacticalGrid.h"
#include "measure/Workbook.h"
#include "view/SphereMarkers.h"

#include "support/LocalHttpServer.h"
#include "support/MemoryLimit.h"

#include <gtest/gtest.h>

#include <QAction>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace
{

std::string virtualDataSet(const std::string& source)
{
    return "<OGRVRTDataSource><OGRVRTLayer name=\"x\"><SrcDataSource>" + source +
           "</SrcDataSource></OGRVRTLayer></OGRVRTDataSource>\n";
}

} // namespace

TEST(ReceivedModel, CompanionsNamingWebAddressesAreRefusedAndTheModelOpens)
{
    test::LocalHttpServer server;
    ASSERT_TRUE(server.ok());
    // A stalled answer: were it asked, the open would wait for it.
    server.serve("/", test::HttpResponse{200, {}, "{\"type\":\"FeatureCollection\",\"features\":[]}", 3000});
    test::TempHome files;
    const std::string model = test::copySampleHouse(files.path() + "house/");
    const std::string hull = files.writeFile("house/cams_convexhull.shp",
                                             virtualDataSet("/vsicurl/" + server.baseUrl() + "/hull.shp"));
    const std::string grid =
        files.writeFile("house/TacticalG.shp", virtualDataSet(server.baseUrl() + "/grid.geojson"));

    measuretest::Session s(model, [] { test::expectMessageBox("TacticalG.shp", test::kIdOk); });
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(s.dialogs.pending(), 0u);
    // The grid's message names the file and why it was refused.
    const auto& log = s.dialogs.log();
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().text.find(grid), std::string::npos) << log.back().text;
    EXPECT_NE(log.back().text.find("web addresses"), std::string::npos) << log.back().text;
    // The footprint's refusal is told with the open's result.
    char strip[2048] = "";
    Ov3d_StatusBar_Get_Text(strip, sizeof strip);
    const std::string status = strip;
    EXPECT_NE(status.find("cams_convexhull.shp"), std::string::npos) << status;
    EXPECT_NE(status.find("web addresses"), std::string::npos) << status;
    EXPECT_FALSE(ConvexHullCenterPoint);
    // The model itself is open.
    EXPECT_GT(measuretest::layerNames().size(), 0u);
    EXPECT_EQ(GetGridName(measuretest::kEast, measuretest::kNorth), "");
}

// "Import tactical grid" into a model folder whose grid names are links to files elsewhere: a
// symbolic link refuses the import with a message, a hard link is replaced; the files the links
// point to never change.
TEST(ReceivedModel, ImportTacticalGridNeverWritesThroughLinksInTheModelFolder)
{
    measuretest::Session s;
    const std::string shpOutside = s.files.writeFile("outside/secret.shp", "precious shp");
    const std::string dbfOutside = s.files.writeFile("outside/secret.dbf", "precious dbf");
    const std::string prjOutside = s.files.writeFile("outside/keep.prj", "precious prj");
    const std::string folder = s.modelFolder();
    fs::create_symlink(shpOutside, folder + "TacticalG.shp");
    fs::create_symlink(dbfOutside, folder + "TacticalG.dbf");
    fs::create_hard_link(prjOutside, folder + "TacticalG.prj");

    mx::gis::VectorLayer grid;
    grid.type = mx::gis::ShapeType::Line;
    grid.fields = {{"name", mx::gis::FieldType::String, 20, 0}};
    const double e = measuretest::kEast, n = measuretest::kNorth;
    grid.shapes.push_back(
        {{{{e - 10, n, 0, 0}, {e + 10, n, 0, 0}}}, {mx::gis::FieldValue::of(std::string("H7"))}});
    std::string error;
    const auto cs = mx::gis::CoordinateSystem::fromEpsg(32636, error);
    const std::string chosen = s.files.file("download/TacticalG.SHP");
    s.files.makeFolder("download");
    ASSERT_TRUE(mx::gis::writeVectorLayer(chosen, grid, cs, error)) << error;

    test::expectOpenFile("Open the tactical grid file", chosen);
    test::expectMessageBox("is a link", test::kIdOk);
    s.form().ImportTacticalGridMnu->trigger();
    EXPECT_EQ(s.dialogs.pending(), 0u);
    EXPECT_EQ(test::readFile(shpOutside), "precious shp");
    EXPECT_EQ(test::readFile(dbfOutside), "precious dbf");
    EXPECT_EQ(test::readFile(prjOutside), "precious prj");
    EXPECT_TRUE(fs::is_symlink(folder + "TacticalG.shp"));
    EXPECT_EQ(GetGridName(e, n), "");

    // The way out the message names: without the links the import goes through, and the hard
    // link's other name still keeps its own content.
    fs::remove(folder + "TacticalG.shp");
    fs::remove(folder + "TacticalG.dbf");
    test::expectOpenFile("Open the tactical grid file", chosen);
    s.form().ImportTacticalGridMnu->trigger();
    EXPECT_EQ(test::readFile(prjOutside), "precious prj");
    EXPECT_NE(test::readFile(folder + "TacticalG.prj"), "precious prj");
    EXPECT_EQ(GetGridName(e, n), "H7");
}

// The links file, a measurement list and a workbook were read whole, as far as they went: a sparse
// file of 3 GB under such a name took 3 GB, one leading to /proc read on without end. They are read
// within a bound, in a process that could not take more: a save that must keep the file's other
// lines refuses, saying why, and leaves the file as it was; a look-up finds nothing.
TEST(ReceivedModel, CompanionFilesReadWholeStopAtTheirBound)
{
    test::TempHome files;
    const std::string huge = files.makeSparseFile("Hyperlinks.csv", 3ULL << 30, "B1,notes.txt\n");
    const std::string endless = files.file("endless.csv");
    fs::create_symlink("/proc/self/pagemap", endless);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            test::limitAddressSpaceGrowth(std::size_t(512) << 20);
            std::string error;
            EXPECT_FALSE(mx::measure::saveLinks(huge, "B2", {"plan.pdf"}, error));
            EXPECT_NE(error.find("is too large: 3221225472 bytes"), std::string::npos) << error;
            EXPECT_TRUE(mx::measure::readLinks(huge, "B1").empty());
            EXPECT_TRUE(mx::measure::readLinks(endless, "B1").empty());
            EXPECT_EQ(Save3DMeasurings(huge, "Ridge,8.00"), nullptr);
            EXPECT_EQ(Save3DMeasurings(endless, "Ridge,8.00"), nullptr);
            mx::measure::WorkbookRows rows;
            EXPECT_FALSE(mx::measure::readWorkbookXml(huge, rows, error));
            EXPECT_NE(error.find("is too large: 3221225472 bytes"), std::string::npos) << error;
            EXPECT_EQ(fs::file_size(huge), 3ULL << 30);
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}
