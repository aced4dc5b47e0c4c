// The site's climate file from the two services, served by the loopback server in their own
// layouts: PVGIS first, NASA POWER when PVGIS cannot be reached, nothing when a file exists.
#include "solar/ClimateDownload.h"

#include "platform/IniFile.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"

#include "solar/ClimateFixtures.h"
#include "support/LocalHttpServer.h"
#include "support/ScriptedDialogs.h"
#include "support/TempHome.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace
{

// Runs obtainClimateFile against two local servers and checks the outcome, the files on disk and
// the servers' request counts. The fixture fills a request that points at both servers; a test
// registers answers, makes the call, then reads the averaged file beside the model and the raw
// answer in the work folder. The last test goes through the global command instead, whose input is
// program-wide variables that are set before the call and reset after it. An address that refuses
// connections comes from a server that is gone once the function returns.
std::string refusedUrl()
{
    test::LocalHttpServer gone;
    return gone.baseUrl();
}

// The daylight lines of the averaged file: the hours of 2019 with the sun up at minutes past.
size_t daylightHours(int minutes)
{
    // The comparison adds 1 or 0, so a sun exactly on the horizon is not counted. The minutes have
    // to match the fixture year, 10 for pvgisYear and 0 for nasaYear, or hours around sunrise and
    // sunset could be counted differently.
    size_t hours = 0;
    solartest::forEachHourOf2019(32.1, 35, minutes,
                                 [&](int, int, int, double altitude) { hours += altitude > 0; });
    return hours;
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the "\n" but keeps a "\r", which is why the expected lines of the climate file
    // end in "\r". A line break at the end of the text adds no empty last line.
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// googletest builds a new object for each test, so request counts start at zero and a change to
// request does not reach the next test.
class ClimateDownload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running against a server that did not
        // start.
        ASSERT_TRUE(pvgis.ok() && nasa.ok());
        // The fixture only names model.obj and does not write it; the folder in this path decides
        // where the climate file is expected, see hourlyPath.
        request.modelFile = home.makeFolder("site") + "model.obj";
        request.workFolder = home.makeFolder("Korvel_/TMP");
        request.latitude = 32.1;
        request.longitude = 35;
        // The height shows in the expected line: 20.0 - 0.78 = 19.22 is written 19.2, and 2.0 *
        // 1.024 = 2.048 is written 2.0.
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
    const std::string answer = solartest::pvgisYear(32.1, 35);
    pvgis.serve("/api/v5_3/seriescalc", test::HttpResponse{200, {}, answer});
    std::vector<std::string> status;
    // The lambda refers to the local vector, which outlives the later calls in this test. The
    // texts are compared before those calls, so they belong to the download alone.
    request.status = [&](const std::string& text) { status.push_back(text); };

    const mx::solar::ClimateOutcome outcome = mx::solar::obtainClimateFile(request);
    EXPECT_EQ(outcome.path, hourlyPath()) << outcome.message;
    EXPECT_EQ(outcome.source, "PVGIS");
    const std::vector<std::string> lines = linesOf(test::readFile(hourlyPath()));
    // One header and one line per daylight hour; the night rows of the series give none. Fatal,
    // because lines[0] is read next.
    ASSERT_EQ(lines.size(), 1 + daylightHours(10));
    EXPECT_EQ(lines[0],
              "MM-DD,HH:MM,AvgBeamInclinedIrradiance,AvgDiffuseInclinedIrradiance,AvgReflectedIrradiance,"
              "AvgTemperature,AvgWindSpeed\r");
    // 120 m up: 0.78 K cooler and 2.4 % more wind than the series says.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "06-21,10:00,400.00,100.00,0.00,19.2,2.0\r"),
              lines.end());
    EXPECT_EQ(test::readFile(workFile("PVGIST_R.csv")), answer);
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
    // The exact name is gone after this, so a file system that tells upper from lower case would
    // not find it by a plain lookup. The path returned carries the name as it stands on disk.
    std::filesystem::rename(hourlyPath(), home.file("site/pvgist_h.CSV"));
    EXPECT_EQ(mx::solar::obtainClimateFile(request).path, home.file("site/pvgist_h.CSV"));
    EXPECT_EQ(pvgis.requestCount(), 1u);
}

TEST_F(ClimateDownload, PvgisErrorIsShownAndNasaIsNotAsked)
{
    pvgis.serve("/api", test::HttpResponse{
                            400, {{"Content-Type", "application/json"}}, solartest::pvgisErrorAnswer()});
    // NASA has an answer ready, yet must not be asked: a 400 with a reason is a verdict on the
    // site and ends the search, whereas the 503 in FailuresLeaveNoClimateFile goes on to NASA.
    nasa.serve("/api", test::HttpResponse{200, {}, solartest::nasaAnswer()});
    const mx::solar::ClimateOutcome outcome = mx::solar::obtainClimateFile(request);
    EXPECT_EQ(outcome.path, "");
    // The reason is the "message" text taken out of the JSON answer, with the HTTP status added
    // behind it.
    EXPECT_THAT(
        outcome.message,
        testing::AllOf(testing::HasSubstr("PVGIS (" + pvgis.baseUrl() +
                                          ") refused the site: Location over "
                                          "the sea. Please, select another location (HTTP status 400)"),
                       testing::HasSubstr("PVGIST_H.csv"), testing::HasSubstr(home.file("site/"))));
    EXPECT_EQ(nasa.requestCount(), 0u);
    EXPECT_FALSE(test::fileExists(hourlyPath()));
    EXPECT_FALSE(test::fileExists(workFile("PVGIST_R.csv")));
}

TEST_F(ClimateDownload, RefusedPvgisFallsBackToNasaPower)
{
    request.services.pvgisBase = refusedUrl();
    // At 0 m nothing is corrected, so 18.0 and 3.0 arrive unchanged. The beam is 500 - 100 = 400;
    // the 700 of the direct normal column is not used.
    request.altitude_m = 0;
    const std::string answer = solartest::nasaYear(32.1, 35);
    nasa.serve("/api/temporal/hourly/point", test::HttpResponse{200, {}, answer});
    const mx::solar::ClimateOutcome outcome = mx::solar::obtainClimateFile(request);
    EXPECT_EQ(outcome.path, hourlyPath()) << outcome.message;
    EXPECT_EQ(outcome.source, "NASA POWER");
    EXPECT_EQ(test::readFile(workFile("NASA_POWER_raw.csv")), answer);
    const std::vector<std::string> lines = linesOf(test::readFile(hourlyPath()));
    // NASA rows name the full hour, hence 0 minutes. Their night rows have a global value of 0,
    // which drops them from the averaged file.
    EXPECT_EQ(lines.size(), 1 + daylightHours(0));
    EXPECT_NE(std::find(lines.begin(), lines.end(), "06-21,10:00,400.00,100.00,0.00,18.0,3.0\r"),
              lines.end());
    ASSERT_EQ(nasa.requestCount(), 1u);
    EXPECT_EQ(nasa.requests()[0].target,
              "/api/temporal/hourly/"
              "point?parameters=ALLSKY_SFC_SW_DWN,ALLSKY_SFC_SW_DIFF,ALLSKY_SFC_SW_DNI,T2M,WS2M"
              "&latitude=32.100000&longitude=35.000000&start=20180101&end=20231231&community=RE&format=CSV"
              "&time-standard=UTC");
}

// Answers that are no whole year of climate never become the site's climate file: a server
// error, an HTML page with status 200, a transfer broken off midway, a table without rows, a
// decimal comma, a month, a "nan", an answer past the size limit, a NASA answer that cannot be
// converted. The message names each service asked with its error, and the way out; no file is
// left behind.
TEST_F(ClimateDownload, FailuresLeaveNoClimateFile)
{
    struct Case
    {
        const char* name;
        test::HttpResponse pvgisAnswer, nasaAnswer;
        const char *pvgisError, *nasaError;
        // False sends both requests to addresses without a server. Rows that end after the error
        // texts keep this default and the next.
        bool reachable = true;
        // 32 << 20 is 32 MB. The last case sets 64 << 10 = 65536 bytes, far below a year of 8760
        // rows at about 49 bytes each for PVGIS.
        long long maxBytes = 32 << 20;
    };
    std::string withNan = solartest::pvgisYear(32.1, 35);
    // The inner search finds the first row of 1 March, the outer one the beam value in it. That
    // row is 00:10 UTC, night at this site, so a bad number is refused even in an hour that would
    // give no averaged line.
    withNan.replace(withNan.find("400.0", withNan.find("20190301")), 5, "nan");
    // The counts follow from the fixtures: with decimal commas the time and seven split values
    // make 1 + 7 * 2 = 15 fields, and a month has 31 * 24 = 744 hours.
    const Case cases[] = {
        {"both down", {}, {}, "connect", "connect", false},
        {"server errors",
         {503, {}, "<html>overloaded</html>"},
         {500, {}, "oops"},
         "HTTP status 503",
         "HTTP status 500"},
        {"HTML pages with status 200",
         {200, {}, "<html><body>Maintenance</body></html>"},
         {200, {}, "<html>Maintenance</html>"},
         "no hourly table",
         "no hourly table"},
        {"a table without rows",
         {200, {}, "time,Gb(i),Gd(i),Gr(i),H_sun,T2m,WS10m,Int\r\n"},
         {200, {}, "YEAR,MO,DY,HR,ALLSKY_SFC_SW_DWN,ALLSKY_SFC_SW_DIFF\n"},
         "holds 0 of the 8760 hours",
         "no usable hourly row"},
        {"a decimal comma",
         {200, {}, solartest::pvgisYear(32.1, 35, true)},
         {503, {}, ""},
         "line 3 has 15 fields where the header names 8",
         "HTTP status 503"},
        {"a month",
         {200, {}, solartest::pvgisYear(32.1, 35, false, 31)},
         {503, {}, ""},
         "holds 744 of the 8760 hours",
         "HTTP status 503"},
        {"nan", {200, {}, withNan}, {503, {}, ""}, "no number in the column Gb(i)", "HTTP status 503"},
        {"too large",
         {200, {}, solartest::pvgisYear(32.1, 35)},
         {200, {}, solartest::nasaYear(32.1, 35)},
         "larger than 64 KB",
         "larger than 64 KB",
         true,
         64 << 10},
    };
    // The cases share one model folder and one work folder, so a climate file left by one case
    // would be taken as the existing file in the next.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::LocalHttpServer p, n;
        request.services.pvgisBase = c.reachable ? p.baseUrl() : refusedUrl();
        request.services.nasaBase = c.reachable ? n.baseUrl() : refusedUrl();
        request.services.maxBytes = c.maxBytes;
        // Registered under "/", the answer serves whatever path is requested.
        p.serve("/", c.pvgisAnswer);
        n.serve("/", c.nasaAnswer);
        const mx::solar::ClimateOutcome outcome = mx::solar::obtainClimateFile(request);
        EXPECT_EQ(outcome.path, "");
        const std::vector<std::string> lines = linesOf(outcome.message);
        // The four lines are a headline, one line per service and the way out. Fatal, since they
        // are read by index below.
        ASSERT_EQ(lines.size(), 4u) << outcome.message;
        EXPECT_EQ(lines[0], "Could not download PVGIST data.");
        EXPECT_THAT(lines[1], testing::StartsWith("PVGIS (" + request.services.pvgisBase + "): "));
        EXPECT_THAT(lines[1], testing::HasSubstr(c.pvgisError));
        EXPECT_THAT(lines[2], testing::StartsWith("NASA POWER (" + request.services.nasaBase + "): "));
        EXPECT_THAT(lines[2], testing::HasSubstr(c.nasaError));
        EXPECT_THAT(lines[3], testing::HasSubstr("PVGIST_H.csv"));
        EXPECT_THAT(lines[3], testing::HasSubstr(home.file("site/")));
        EXPECT_FALSE(test::fileExists(hourlyPath()));
        EXPECT_FALSE(test::fileExists(workFile("PVGIST_R.csv")));
        for (const auto& entry : std::filesystem::directory_iterator(home.file("Korvel_/TMP")))
            EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
    }
}

// A climate file beside the model is checked before it is used; a bad one is refused with a
// message that names it, and no service is asked.
TEST_F(ClimateDownload, BadFileBesideTheModelIsRefusedWithoutARequest)
{
    // Semicolons as separators and a decimal comma in 300,5 make this file unusable.
    home.writeFile("site/PVGIST_H.csv", "MM-DD;HH:MM;AvgBeamInclinedIrradiance\r\n01-01;10:00;300,5\r\n");
    const mx::solar::ClimateOutcome outcome = mx::solar::obtainClimateFile(request);
    EXPECT_EQ(outcome.path, "");
    EXPECT_THAT(outcome.message, testing::HasSubstr("The climate file " + hourlyPath() + " cannot be used"));
    EXPECT_EQ(pvgis.requestCount() + nasa.requestCount(), 0u);
}

// The given command reads the service addresses from Korvel.ini and shows its message.
TEST_F(ClimateDownload, CommandTakesTheAddressesFromTheSettings)
{
    mx::platform::IniFile ini(home.file("Korvel.ini"));
    const std::string nowhere = refusedUrl();
    // The added slash must not double in the request: the target checked below still begins with a
    // single "/api".
    ini.WriteString("Services", "PVGIS", pvgis.baseUrl() + "/");
    ini.WriteString("Services", "NASA POWER", nowhere);
    pvgis.serve("/api", test::HttpResponse{400, {}, solartest::pvgisErrorAnswer()});
    // ini is a local object, so the global pointer to it is cleared at the end of the test, before
    // ini is destroyed.
    KORVELINI = &ini;
    GlobalModelFileName = request.modelFile;
    KORVEL_T = request.workFolder;
    OCENTERLat = -33.5;
    OCENTERLon = 18.25;
    {
        test::DialogScriptGuard dialogs;
        // The expected box is set up before the command runs, because the command shows it during
        // the call.
        test::expectMessageBox("Location over the sea", test::kIdOk);
        EXPECT_EQ(DownloadPVGISTdata(), "");
    }
    ASSERT_EQ(pvgis.requestCount(), 1u);
    // 48 characters reach up to the last but one digit of the longitude, enough to prove that both
    // coordinates come from the globals, sign included.
    EXPECT_EQ(pvgis.requests()[0].target.substr(0, 48), "/api/v5_3/seriescalc?lat=-33.500000&lon=18.25000");

    // 64 bytes hold 63 characters and the terminator, hence the comparison with the first 63. The
    // address still comes from the settings, so this call has to precede the reset.
    char url[64];
    BuildNASAUrl_UTC(1, 2, url, sizeof url); // cut at the buffer's end
    EXPECT_EQ(std::string(url), (nowhere + "/api/temporal/hourly/point?parameters=ALLSK").substr(0, 63));
    KORVELINI = nullptr;
    mx::shell::resetModelState();
    KORVEL_T.clear();
}
