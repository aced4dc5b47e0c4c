// A received model folder whose companion files try to reach out or to write elsewhere: opening
// it never asks a web address named inside its files.
#include "MeasureSession.h"

#include "measure/TacticalGrid.h"
#include "view/SphereMarkers.h"

#include "support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <string>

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
