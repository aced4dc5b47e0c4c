// The site's climate file from the two services, served by the loopback server in their own
// layouts: PVGIS first, NASA POWER when PVGIS cannot be reached, nothing when a file exists.
#include "solar/ClimateDownload.h"

#include "platform/IniFile.h"
#include "shell/ModelState.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"

#include "solar/ClimateFixtures.h"
#include "support/LocalHttpServer.h"
#include "support/ScriptedDialogs.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace
{

std::string refusedUrl()
{
    test::LocalHttpServer gone;
    return gone.baseUrl();
}

// NASA POWER's answer averaged at altitude 0: 2018's daylight hours, then those of 2019.
const char* kNasaAveraged = "MM-DD,HH:MM,AvgBeamInclinedIrradiance,AvgDiffuseInclinedIrradiance,"
                            "AvgReflectedIrradiance,AvgTemperature,AvgWindSpeed\r\n"
                            "01-01,06:00,17.00,21.00,0.00,9.3,2.3\r\n"
                            "01-01,07:00,104.00,51.00,0.00,11.0,3.3\r\n"
                            "01-01,08:00,220.00,80.00,0.00,12.0,4.0\r\n"
                            "01-01,09:00,310.00,90.00,0.00,13.0,4.0\r\n"
                            "01-01,10:00,355.00,95.00,0.00,14.0,4.0\r\n"
                            "01-01,11:00,370.00,100.00,0.00,15.0,4.0\r\n";

class ClimateDownload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pvgis.ok() && nasa.ok());
        request.modelFile = home.makeFolder("site") + "model.obj";
        request.workFolder = home.makeFolder("Korvel_/TMP");
        request.latitude = 32.1;
        request.longitude = 35;
        request.altitude_m = 120;
        request.services.pvgisBase = pvgis.baseUrl();
        request.services.nasaBase = nasa.baseUrl();
    }
    std::string hourlyPath() const { return home.file("site/PVGIST_H.csv"); }
    std::string workFile(const char* name) const { return home.file(std::string("Korvel_/TMP/") + name); }

    test::TempHome home;
    test::LocalHttpServer pvgis, nasa;
    mx::solar::ClimateRequest request;
};

} // namespace

TEST_F(ClimateDownload, PvgisAnswerIsAveragedBesideTheModel)
{
    pvgis.serve("/api/v5_3/seriescalc", test::HttpResponse{200, {}, solartest::pvgisAnswer()});
    std::vector<std::string> status;
    request.status = [&](const std::string& text) { status.push_back(text); };

    const mx::solar::ClimateOutcome outcome = mx::solar::obtainClimateFile(request);
    EXPECT_EQ(outcome.path, hourlyPath());
    EXPECT_EQ(outcome.source, "PVGIS");
    EXPECT_EQ(test::readFile(hourlyPath()), solartest::pvgisAveraged());
    EXPECT_EQ(test::readFile(workFile("PVGIST_R.csv")), solartest::pvgisAnswer());
    EXPECT_EQ(nasa.requestCount(), 0u);
    ASSERT_EQ(pvgis.requestCount(), 1u);
    const test::HttpRequest sent = pvgis.requests()[0];
    EXPECT_EQ(sent.target, "/api/v5_3/seriescalc?lat=32.100000&lon=35.000000&outputformat=csv&browser=0"
                           "&startyear=2018&endyear=2023&components=1&angle=0&aspect=0");
    EXPECT_EQ(sent.header("User-Agent"), "ZIDIVOdiruvazur");
    EXPECT_EQ(status, (std::vector<std::string>{"Start downloading pvgist data", "Start create hourly list",
                                                "Done"}));

    // The file beside the model is the site's cache: the next call asks nobody, whatever the
    // case of its name.
    EXPECT_EQ(mx::solar::obtainClimateFile(request).path, hourlyPath());
    std::filesystem::rename(hourlyPath(), home.file("site/pvgist_h.CSV"));
    EXPECT_EQ(mx::solar::obtainClimateFile(request).path, home.file("site/pvgist_h.CSV"));
    EXPECT_EQ(pvgis.requestCount(), 1u);
}

TEST_F(ClimateDownload, PvgisErrorIsShownAndNasaIsNotAsked)
{
    pvgis.serve("/api", test::HttpResponse{
                            400, {{"Content-Type", "application/json"}}, solartest::pvgisErrorAnswer()});
    nasa.serve("/api", test::HttpResponse{200, {}, solartest::nasaAnswer()});
    const mx::solar::ClimateOutcome outcome = mx::solar::obtainClimateFile(request);
    EXPECT_EQ(outcome.path, "");
    EXPECT_EQ(outcome.message, "Location over the sea. Please, select another location");
    EXPECT_EQ(nasa.requestCount(), 0u);
    EXPECT_FALSE(test::fileExists(hourlyPath()));
    EXPECT_FALSE(test::fileExists(workFile("PVGIST_R.csv")));
}

TEST_F(ClimateDownload, RefusedPvgisFallsBackToNasaPower)
{
    request.services.pvgisBase = refusedUrl();
    request.altitude_m = 0;
    nasa.serve("/api/temporal/hourly/point", test::HttpResponse{200, {}, solartest::nasaAnswer()});
    const mx::solar::ClimateOutcome outcome = mx::solar::obtainClimateFile(request);
    EXPECT_EQ(outcome.path, hourlyPath());
    EXPECT_EQ(outcome.source, "NASA POWER");
    EXPECT_EQ(test::readFile(workFile("NASA_POWER_raw.csv")), solartest::nasaAnswer());
    EXPECT_EQ(test::readFile(hourlyPath()), kNasaAveraged);
    ASSERT_EQ(nasa.requestCount(), 1u);
    EXPECT_EQ(nasa.requests()[0].target,
              "/api/temporal/hourly/"
              "point?parameters=ALLSKY_SFC_SW_DWN,ALLSKY_SFC_SW_DIFF,ALLSKY_SFC_SW_DNI,T2M,WS2M"
              "&latitude=32.100000&longitude=35.000000&start=20180101&end=20231231&community=RE&format=CSV"
              "&time-standard=UTC");
}

// Answers that are no climate table never become one: a server error, an HTML page with status
// 200, a transfer broken off midway, a NASA answer that cannot be converted. Both sources failing gives
// "Failed" and no file.
TEST_F(ClimateDownload, FailuresLeaveNoClimateFile)
{
    struct Case
    {
        const char* name;
        test::HttpResponse pvgisAnswer, nasaAnswer;
        bool pvgisReachable;
    };
    const Case cases[] = {
        {"both down", {}, {}, false},
        {"server errors", {503, {}, "<html>overloaded</html>"}, {500, {}, "oops"}, true},
        {"HTML pages with status 200",
         {200, {}, "<html><body>Maintenance</body></html>"},
         {200, {}, "<html>Maintenance</html>"},
         true},
        {"a NASA table without rows",
         {502, {}, ""},
         {200, {}, "YEAR,MO,DY,HR,ALLSKY_SFC_SW_DWN,ALLSKY_SFC_SW_DIFF\n"},
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::LocalHttpServer p, n;
        request.services.pvgisBase = c.pvgisReachable ? p.baseUrl() : refusedUrl();
        request.services.nasaBase = c.pvgisReachable ? n.baseUrl() : refusedUrl();
        p.serve("/", c.pvgisAnswer);
        n.serve("/", c.nasaAnswer);
        const mx::solar::ClimateOutcome outcome = mx::solar::obtainClimateFile(request);
        EXPECT_EQ(outcome.path, "");
        EXPECT_EQ(outcome.message, "Failed");
        EXPECT_FALSE(test::fileExists(hourlyPath()));
        EXPECT_FALSE(test::fileExists(workFile("PVGIST_R.csv")));
    }
}

// The given command reads the service addresses from Korvel.ini and shows its message.
TEST_F(ClimateDownload, CommandTakesTheAddressesFromTheSettings)
{
    mx::platform::IniFile ini(home.file("Korvel.ini"));
    const std::string nowhere = refusedUrl();
    ini.WriteString("Services", "PVGIS", pvgis.baseUrl() + "/");
    ini.WriteString("Services", "NASA POWER", nowhere);
    pvgis.serve("/api", test::HttpResponse{400, {}, solartest::pvgisErrorAnswer()});
    KORVELINI = &ini;
    GlobalModelFileName = request.modelFile;
    KORVEL_T = request.workFolder;
    OCENTERLat = -33.5;
    OCENTERLon = 18.25;
    {
        test::DialogScriptGuard dialogs;
        test::expectMessageBox("Location over the sea", test::kIdOk);
        EXPECT_EQ(DownloadPVGISTdata(), "");
    }
    ASSERT_EQ(pvgis.requestCount(), 1u);
    EXPECT_EQ(pvgis.requests()[0].target.substr(0, 48), "/api/v5_3/seriescalc?lat=-33.500000&lon=18.25000");

    char url[64];
    BuildNASAUrl_UTC(1, 2, url, sizeof url); // cut at the buffer's end
    EXPECT_EQ(std::string(url), (nowhere + "/api/temporal/hourly/point?parameters=ALLSK").substr(0, 63));
    KORVELINI = nullptr;
    mx::shell::resetModelState();
    KORVEL_T.clear();
}
