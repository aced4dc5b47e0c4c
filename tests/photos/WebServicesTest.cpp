// The web map, the two elevation services and the orthophoto download against a local server:
// the requests as sent, the replies read in the services' formats, the failures, and the
// orthophoto that only replaces the picture when a whole GeoTIFF arrived.
#include "photos/WebServices.h"

#include "platform/IniFile.h"
#include "platform/Process.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"

#include "support/LocalHttpServer.h"
#include "support/QtApp.h"
#include "support/ScriptedDialogs.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <clocale>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A tiny little-endian TIFF header and some bytes: what the check looks at.
const std::string kTiff = std::string("II*\0\x08\0\0\0", 8) + std::string(120, 'x');

// The settings point every service at the server; the work folder is HOME's.
class WebServicesTest : public ::testing::Test
{
protected:
    // The tested functions take their settings from the globals KORVELINI and KORVEL_T. Both are
    // saved here and pointed at this test's own file and folder, so that requests go to the local
    // server and logs land in the temporary home.
    void SetUp() override
    {
        test::qtApp();
        ASSERT_TRUE(server.ok());
        savedIni = KORVELINI;
        savedWork = KORVEL_T;
        KORVEL_T = home.makeFolder("work");
        ini = std::make_unique<mx::platform::IniFile>(home.file("Korvel.ini"));
        // The hosts are written with a trailing slash that must be dropped on reading, since the
        // tests expect targets such as /v1/aster30m with a single slash.
        for (const char* key :
             {"WebMapHost", "TerrainElevationHost", "WebElevationHost", "OrthophotoWmsHost"})
            ini->WriteString("Services", key, server.baseUrl() + "/");
        KORVELINI = ini.get();
        // Addresses are recorded instead of being opened on the desktop. The lambda captures this,
        // so TearDown has to remove it before the fixture is destroyed.
        mx::platform::setDocumentOpener(
            [this](const std::string& target)
            {
                opened.push_back(target);
                return true;
            });
    }
    // KORVELINI must stop pointing at ini before the fixture releases it. The centre coordinates
    // are globals too, and go back to 0 for the next test.
    void TearDown() override
    {
        mx::platform::setDocumentOpener({});
        KORVELINI = savedIni;
        KORVEL_T = savedWork;
        OCENTERLat = OCENTERLon = 0;
    }
    // The settings are read afresh at each request, so the change counts from the next call on,
    // within the same test.
    void pointAtNothing(const char* key) { ini->WriteString("Services", key, goneUrl); }

    // Members are destroyed in reverse order, so the folder outlives ini, whose file lies in it.
    test::TempHome home;
    test::LocalHttpServer server;
    // The address of a server that is made and closed at once: nothing listens there any more.
    std::string goneUrl = test::LocalHttpServer().baseUrl();
    std::unique_ptr<mx::platform::IniFile> ini;
    std::vector<std::string> opened;
    mx::platform::IniFile* savedIni = nullptr;
    std::string savedWork;
};

TEST(WebServiceSettings, HostsBecomeHttpsAddressesAndWindowsPathsTheWorkFolder)
{
    EXPECT_EQ(mx::photos::serviceBase("api.opentopodata.org"), "https://api.opentopodata.org");
    // Outer spaces and the final slash go, and a scheme that is given stays; a bare host gets
    // https.
    EXPECT_EQ(mx::photos::serviceBase(" http://127.0.0.1:8080/ "), "http://127.0.0.1:8080");

    test::TempHome home;
    // Without a settings file the built-in hosts are used, and the log and the picture go to the
    // folder passed in.
    const mx::photos::WebServices defaults = mx::photos::webServicesFromSettings(nullptr, "/w/");
    EXPECT_EQ(defaults.webMapBase, "https://maps.google.com");
    EXPECT_EQ(defaults.orthophotoLogFile, "/w/a.log");
    EXPECT_EQ(defaults.orthophotoOutputFile, "/w/a.tif");

    mx::platform::IniFile ini(home.file("Korvel.ini"));
    // A path with a drive letter keeps just its file name, placed in the work folder, while the
    // absolute path below is taken as it is.
    ini.WriteString("Services", "OrthophotoLogFile", "d:\\a.log");
    ini.WriteString("Services", "OrthophotoOutputFile", home.file("ortho/site.tif"));
    ini.WriteString("Services", "TerrainElevationHost", "elevation.example.org");
    const mx::photos::WebServices s = mx::photos::webServicesFromSettings(&ini, "/w/");
    EXPECT_EQ(s.orthophotoLogFile, "/w/a.log"); // no drive d: here
    EXPECT_EQ(s.orthophotoOutputFile, home.file("ortho/site.tif"));
    EXPECT_EQ(s.terrainElevationBase, "https://elevation.example.org");
    // A key that was not written keeps its default, even when others in the section are set.
    EXPECT_EQ(s.webElevationBase, "https://api.open-meteo.com");
}

TEST(WebServiceRequests, OrthophotoBoxAroundThePointLatitudeFirst)
{
    struct Case
    {
        double lat, lon;
        const char* box;
    };
    // Half of the 1000 m side is 500 m, and 500 / 111000 = 0.00450450 degrees of latitude. In
    // longitude this is divided by the cosine of the latitude: at 60 degrees that is 0.5, which
    // doubles it to 0.00900901. At the equator both are equal. The order is south, west, north,
    // east, as WMS 1.3.0 wants it for EPSG:4326.
    const Case cases[] = {
        {60, 10, "59.99549550,9.99099099,60.00450450,10.00900901"},
        {0, 0, "-0.00450450,-0.00450450,0.00450450,0.00450450"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.box);
        EXPECT_EQ(mx::photos::orthophotoUrl("https://h", c.lat, c.lon, 1000.0),
                  std::string(
                      "https://h/arcgis/services/World_Imagery/MapServer/WMSServer?SERVICE=WMS&VERSION=1.3.0"
                      "&REQUEST=GetMap&LAYERS=0&STYLES=&CRS=EPSG:4326&BBOX=") +
                      c.box + "&WIDTH=4096&HEIGHT=4096&FORMAT=image/geotiff");
    }
    EXPECT_EQ(mx::photos::webMapUrl("https://maps.google.com", 32.1, -34.99835),
              "https://maps.google.com/?q=32.100000,-34.998350&z=17&t=k");
}

TEST(WebServiceReplies, ElevationIsTheNumberAfterTheFirstElevationKey)
{
    struct Case
    {
        const char* reply;
        double elevation;
    };
    // Null, a missing key and an empty reply all give 0.0, so a caller cannot tell them from a
    // point at sea level. Spaces before the number are skipped and a minus sign is kept.
    const Case cases[] = {
        {R"({"results": [{"dataset": "aster30m", "elevation": 35.7, "location": {"lat": 32.0, "lng": 35.0}}],
            "status": "OK"})",
         35.7},
        {R"({"results": [{"elevation":   45.5}]})", 45.5},
        {R"({"results": [{"elevation": -3.9}, {"elevation": 120.0}]})", -3.9}, // the first result
        {R"({"results": [{"dataset": "aster30m", "elevation": null}]})", 0.0},
        {R"({"error": "Invalid locations", "status": "INVALID_REQUEST"})", 0.0},
        {R"(elevation: 12)", 0.0}, // the key counts only in quotes
        {"", 0.0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reply);
        EXPECT_DOUBLE_EQ(mx::photos::terrainElevationFromReply(c.reply), c.elevation);
    }
    // The second service: a plain number, or its JSON answer's first value.
    EXPECT_DOUBLE_EQ(mx::photos::webElevationFromReply("  812.5\n"), 812.5);
    EXPECT_DOUBLE_EQ(mx::photos::webElevationFromReply(R"({"elevation":[38.0, 40.0]})"), 38.0);
    // A reply that holds no number gives 0, not an error.
    EXPECT_DOUBLE_EQ(mx::photos::webElevationFromReply("<html>busy</html>"), 0.0);
}

TEST(WebServiceReplies, HeightTextTruncatesTowardZero)
{
    // Rounding would give 36 and -4 here. The two spaces after "is" are part of the text.
    EXPECT_EQ(mx::photos::terrainHeightText(35.7f), "Terrain is  35m above sea level");
    EXPECT_EQ(mx::photos::terrainHeightText(-3.9f), "Terrain is  -3m above sea level");
    EXPECT_EQ(mx::photos::terrainHeightText(0.0f), "Terrain is  0m above sea level");
}

TEST_F(WebServicesTest, TerrainElevationAsksTheServiceWithDecimalPointsWhateverTheLocale)
{
    server.serve("/v1/aster30m",
                 test::HttpResponse{200, {}, R"({"results": [{"elevation": 35.7}], "status": "OK"})"});
    // The name is copied into a string because the next setlocale call may overwrite the buffer
    // the pointer refers to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    // If this locale is not installed, the call changes nothing and the test runs on in the
    // earlier one.
    std::setlocale(LC_NUMERIC, "de_DE.utf8"); // when installed: "," would be its separator
    const double h = GetTerrainElevation(31.5, 34.75);
    // The locale belongs to the whole process, so it is put back before the checks.
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_DOUBLE_EQ(h, 35.7);
    ASSERT_EQ(server.requestCount(), 1u);
    // Formatted by the German locale, the pair would read 31,500000,34,750000 and could not be
    // split into two numbers.
    EXPECT_EQ(server.requests()[0].target, "/v1/aster30m?locations=31.500000,34.750000");
    EXPECT_EQ(server.requests()[0].header("User-Agent"), "TerrainQuery/1.0");

    // An error status with an elevation-free body, and no server at all, give 0.
    server.serve("/v1/aster30m", test::HttpResponse{500, {}, "Internal Server Error"});
    EXPECT_EQ(GetTerrainElevation(31.5, 34.75), 0.0);
    pointAtNothing("TerrainElevationHost");
    EXPECT_EQ(GetTerrainElevation(31.5, 34.75), 0.0);
}

TEST_F(WebServicesTest, WebMapOpensEvenWhenTheElevationServiceIsUnreachable)
{
    OCENTERLat = 32.8191;
    OCENTERLon = 34.99835;
    server.serve("/v1/aster30m", test::HttpResponse{200, {}, R"({"results": [{"elevation": 35.7}]})"});
    // The map's position comes from OCENTERLat and OCENTERLon, and the height is returned in
    // single precision, hence the float comparison.
    EXPECT_FLOAT_EQ(ViewGoogleMap(), 35.7f);
    pointAtNothing("TerrainElevationHost");
    EXPECT_EQ(ViewGoogleMap(), 0.0f);
    const std::string url = server.baseUrl() + "/?q=32.819100,34.998350&z=17&t=k";
    // Both calls must have opened the same address: the failed height request changes the result
    // to 0 but not the map.
    EXPECT_EQ(opened, (std::vector<std::string>{url, url}));
}

TEST_F(WebServicesTest, SecondElevationServiceShowsEachFailureAndGivesMinus9999)
{
    test::DialogScriptGuard dialogs;
    server.serve("/v1/elevation", test::HttpResponse{200, {}, R"({"elevation":[45.5]})"});
    EXPECT_DOUBLE_EQ(GetTerrainElevationFromWeb(47.1, 8.2), 45.5);
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/v1/elevation?latitude=47.100000&longitude=8.200000");
    EXPECT_EQ(server.requests()[0].header("User-Agent"), "OpenMeteoElevation/1.0");

    server.serve("/v1/elevation", test::HttpResponse{200, {}, "512.3"});
    // 45.5 above is exact in single precision, so it compares as a double; 512.3 is not, and
    // matches only after the cast.
    EXPECT_FLOAT_EQ(static_cast<float>(GetTerrainElevationFromWeb(47.1, 8.2)), 512.3f); // single precision

    server.serve("/v1/elevation", test::HttpResponse{404, {}, ""});
    // With an empty body the message ends after the status. The next case has a body, which
    // follows after a colon.
    test::expectMessageBox("Server returned error 404\n", test::kIdOk);
    EXPECT_EQ(GetTerrainElevationFromWeb(47.1, 8.2), -9999.0);

    server.serve("/v1/elevation", test::HttpResponse{400, {}, R"({"error":true,"reason":"Latitude"})"});
    test::expectMessageBox("Server returned error 400: {\"error\":true,\"reason\":\"Latitude\"}\n",
                           test::kIdOk);
    EXPECT_EQ(GetTerrainElevationFromWeb(147.1, 8.2), -9999.0);

    pointAtNothing("WebElevationHost");
    test::expectMessageBox("Failed to connect. Error: 7\n", test::kIdOk);
    // Failures of this service give -9999, unlike the first one, whose failures give 0.
    EXPECT_EQ(GetTerrainElevationFromWeb(47.1, 8.2), -9999.0);
    // No expected box may be left over, which shows that each of the three failures raised its
    // own.
    EXPECT_EQ(dialogs.pending(), 0u);
}

TEST_F(WebServicesTest, OrthophotoReplacesThePictureOnlyWithAWholeGeoTiff)
{
    const std::string picture = home.file("work/a.tif");
    const std::string log = home.file("work/a.log");
    // The server matches by the start of the path, so this covers the long WMS address below.
    server.serve("/arcgis/", test::HttpResponse{200, {{"Content-Type", "image/tiff"}}, kTiff});
    // The result is the number of bytes saved, and 0 stands for failure.
    EXPECT_EQ(DownloadOrthophoto(60, 10, 1000.0, picture), static_cast<double>(kTiff.size()));
    EXPECT_EQ(test::readFile(picture), kTiff);
    ASSERT_EQ(server.requestCount(), 1u);
    const test::HttpRequest request = server.requests()[0];
    const std::string url = server.baseUrl() + request.target;
    EXPECT_NE(request.target.find("&BBOX=59.99549550,9.99099099,60.00450450,10.00900901&"),
              std::string::npos);
    EXPECT_EQ(request.header("User-Agent"), "OrthophotoDownloader/1.0");
    // The whole log is compared, so it must hold the lines of this one download. It lies in the
    // work folder that KORVEL_T names.
    EXPECT_EQ(test::readFile(log), "Downloading orthophoto: " + url + "\nDownloaded " +
                                       std::to_string(kTiff.size()) + " bytes to " + picture + "\n");

    // A service error, whether sent as an error status or as an XML exception with status 200:
    // its bytes are counted in the log and the earlier picture stays.
    const std::string exception =
        R"(<?xml version="1.0"?><ServiceExceptionReport version="1.3.0"><ServiceException>)"
        R"(Invalid BBOX</ServiceException></ServiceExceptionReport>)";
    // Status 200 is the harder case: the status looks good, so the answer has to be turned down
    // for its content, which does not start like a TIFF.
    for (int status : {200, 500})
    {
        SCOPED_TRACE(status);
        server.serve("/arcgis/", test::HttpResponse{status, {}, exception});
        EXPECT_EQ(DownloadOrthophoto(60, 10, 1000.0, picture), 0.0);
        // The picture from the first download must still be there byte for byte.
        EXPECT_EQ(test::readFile(picture), kTiff);
        const std::string written = test::readFile(log);
        EXPECT_NE(written.find("ERROR: Answer not taken (HTTP status " + std::to_string(status) + ", " +
                               std::to_string(exception.size()) + " bytes)"),
                  std::string::npos)
            << written;
    }

    pointAtNothing("OrthophotoWmsHost");
    EXPECT_EQ(DownloadOrthophoto(60, 10, 1000.0, picture), 0.0);
    // With no server to answer, the log has a message of its own instead of a status and a byte
    // count.
    EXPECT_NE(test::readFile(log).find("ERROR: InternetOpenUrl failed\n"), std::string::npos);

    // This brings back the working server after pointAtNothing, now without the trailing slash,
    // which must work as well.
    ini->WriteString("Services", "OrthophotoWmsHost", server.baseUrl());
    // The folder "missing" does not exist and is not created for the caller. The server still
    // sends the status 500 exception from the loop, so the message about the output file must
    // appear even though this answer could not be taken.
    const std::string nowhere = home.file("missing/b.tif");
    EXPECT_EQ(DownloadOrthophoto(60, 10, 1000.0, nowhere), 0.0);
    EXPECT_NE(test::readFile(log).find("ERROR: Cannot create output file: " + nowhere + "\n"),
              std::string::npos);
}

} // namespace
