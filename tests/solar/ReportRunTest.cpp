// The detailed report run end to end on a small scene (a wall west of three panels, the real
// engine) with a prepared climate file: the four variants give their summary CSVs and reports
// whose figures equal those recomputed from the CSV; bad input is refused with a message. The
// report is also opened in a headless browser: no script error, and a header click sorts.
#include "engine/ov3dx.h"
#include "platform/TextUtil.h"
#include "solar/HtmlReport.h"
#include "solar/HtmlText.h"
#include "solar/ReportRun.h"

#include "solar/ReportFixtures.h"
#include "support/ClimateText.h"
#include "support/LocalHttpServer.h"
#include "support/QtApp.h"
#include "support/TempHome.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace
{

// Binary mode leaves the bytes as they are. A missing file reads as an empty string, so later
// searches in it fail instead of throwing.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A panel 2 m x 1 m tilted 20 deg to the south, its centre at (x, 0, 1).
PANEL panelAt(int number, double x, const char* moduleType = "Mono 400 W")
{
    // The braces zero every field, so whatever is not set below is 0 or empty.
    PANEL p{};
    // The number appears in three forms: "3/1" as the name, "Panel-3_1" in the file name here, and
    // "Panel_3_1" in the sun file that the run writes.
    std::snprintf(p.Name, sizeof p.Name, "%d/1", number);
    std::snprintf(p.ModuleType, sizeof p.ModuleType, "%s", moduleType);
    std::snprintf(p.Filename, sizeof p.Filename, "/site/PANELS/Panel-%d_1.dae", number);
    // Half the 1 m width, turned by the tilt: the edges lie 0.171 m below and above the centre and
    // 0.470 m to either side of it.
    const double dz = 0.5 * std::sin(20 * M_PI / 180), dy = 0.5 * std::cos(20 * M_PI / 180);
    p.CenterPoint = {x, 0, 1, 0};
    // The corners go round the panel from the lower west one. The low edge has the negative y, the
    // south, so the plane agrees with the tilt of 20 and azimuth of 180 set below; the two must be
    // changed together.
    p.Corners[0] = {x - 1, -dy, 1 - dz, 0};
    p.Corners[1] = {x - 1, dy, 1 + dz, 0};
    p.Corners[2] = {x + 1, dy, 1 + dz, 0};
    p.Corners[3] = {x + 1, -dy, 1 - dz, 0};
    p.DTilt = 20;
    p.DAzimuth = 180;
    // Millimetres, while the corners are in metres: 2000 is the 2 m between x - 1 and x + 1.
    p.Length = 2000;
    p.Width = 1000;
    p.Thickness = 40;
    p.Efficiency = 20;
    // Kilowatts here, watts in the summary CSV, where this panel reads 400.
    p.PanelPowerratingKW = 0.4;
    p.NOCT_C = 45;
    p.TempCoeff_Pmax_PercentPercent = -0.35;
    return p;
}

// Every hour of a leap year: beam 200, diffuse 100, 25 deg C.
std::string climateText()
{
    return mx::test::leapYearClimateText("\n");
}

// Starts the real engine in a small window for each test, loads a scene whose wall shades the
// panels, and offers request() for a run that would succeed. Tests then spoil or change single
// fields of that request. Everything written goes below home, apart from copies made on purpose.
class ReportRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A QWidget may be made only once the Qt application exists, so this comes first.
        test::qtApp();
        // Stops an engine that an earlier test may have left running, so that each test starts a
        // new one.
        Ov3d_Stop();
        ASSERT_NE(Ov3d_Start(), 0);
        parent = std::make_unique<QWidget>();
        parent->resize(480, 390);
        parent->show();
        Ov3d_SetParent(parent.get());
        Ov3d_Size(480, 390);
        Ov3d_Show();
        // Lets Qt deliver the show and resize events before the scene is loaded.
        test::processEvents(50);
        Ov3d_Clear();
        // A ground and a 12 m wall 12 m west of the first panel.
        const std::string obj =
            home.writeFile("scene.obj", "g Scene\nv -20 -10 0\nv 20 -10 0\nv 20 10 0\nv -20 10 0\n"
                                        "v -12 -10 0\nv -12 10 0\nv -12 10 12\nv -12 -10 12\n"
                                        "f 1 2 3 4\nf 5 6 7 8\n");
        // The wall face stands at x = -12 from y -10 to 10 and is 12 m high, so the panels at x =
        // 0, 3 and 6 lose sun in the afternoon, the nearest one the most.
        ASSERT_NE(Ov3d_Mesh_Static_Read_And_Add(8, obj.c_str(), 1.0, 1, nullptr, "Scene"), 0);
        Ov3d_ZoomReset();
        Ov3d_RotateCamera(0, 40, 0, 30);
        climate = home.writeFile("site/PVGIST_H.csv", climateText());
    }
    void TearDown() override
    {
        // The engine draws in the parent widget, so it is stopped before the widget is destroyed.
        // The events still waiting are handled last.
        Ov3d_Stop();
        parent.reset();
        test::processEvents();
    }

    // Builds a complete request whose output files are named after the variant, so several runs
    // can share one home. A test that needs a refusal or a cancel changes the copy it gets.
    mx::solar::ReportRunRequest request(const std::string& name, bool onlyCenter, int optimizer)
    {
        mx::solar::ReportRunRequest q;
        // The fourth panel's module type is not known to the run, which skips it and goes on:
        // three results and one skipped panel are expected wherever the counts are checked.
        q.panels = {panelAt(1, 0), panelAt(2, 3), panelAt(3, 6), panelAt(4, 9, "UnknownType")};
        q.onlyCenter = onlyCenter;
        q.optimizerType = optimizer;
        q.energyLossPercent = 10;
        // Leaves the real factor of 0.90 shown in the project line.
        q.hasCoordinateSystem = true;
        q.latitude = 32.1;
        q.longitude = 35.0;
        q.climateFile = climate;
        // The name is appended directly, which relies on makeFolder returning a path that ends in
        // a separator.
        q.summaryCsvPath = home.makeFolder("site/Reports") + name + ".csv";
        q.setup.sunPathFolder = home.makeFolder("Korvel_/TMP");
        // A folder for each variant, so that no run picks up shading results another one left.
        q.setup.shadingFolder = home.makeFolder("site/PANELS/SHADING/" + name);
        q.setup.rays = mx::solar::engineRayCaster();
        q.setup.identity = {mx::solar::climateFileIdentity(climate)};
        // Saves a thumbnail of the engine's view, so it works only while the engine runs. The
        // result tells the run whether there is a picture.
        q.savePicture = [](const std::string& path)
        { return Ov3d_Save_Thumbnail_Image(path.c_str(), 480, 360) != 0; };
        q.context.generated = "2026-01-02 03:04";
        q.context.latitude = q.latitude;
        q.context.longitude = q.longitude;
        // With an address and a country already given, and no address service set, the run has
        // nothing to look up. The country also chooses the Hebrew summary.
        q.context.address = "Haifa, Haifa District, Israel";
        q.context.country = "Israel";
        q.context.latitudeText = CleanHTMLText("32\xC2\xB0"
                                               "06'00.00\"N");
        q.context.longitudeText = CleanHTMLText("35\xC2\xB0"
                                                "00'00.00\"E");
        return q;
    }

    // Declared first and so destroyed last, after the widget.
    test::TempHome home;
    std::unique_ptr<QWidget> parent;
    std::string climate;
};

// The figures the report must show, worked out from the summary CSV alone.
void expectFiguresOfTheCsv(const std::string& csv, const std::string& page)
{
    // Reads the CSV that the run wrote and works out every figure anew, so page and CSV cannot
    // drift apart unnoticed. The sums use the rounded values of the file.
    const std::vector<std::string> lines = mx::platform::readTextLines(csv);
    ASSERT_EQ(lines.size(), 4u); // header and three analysed panels
    // The extremes start beyond any possible energy, so the first row replaces both.
    double power = 0, annual = 0, loss = 0, minE = 1e300, maxE = -1e300, monthly[12] = {};
    for (size_t i = 1; i < lines.size(); ++i)
    {
        const std::vector<std::string> f = mx::solar::splitSummaryLine(lines[i]);
        // The fixed indexes below need all 27 fields. A failed ASSERT leaves this helper only, and
        // the calling test goes on.
        ASSERT_EQ(f.size(), 27u) << lines[i];
        power += std::stod(f[6]) / 1000;
        const double e = std::stod(f[21]);
        annual += e;
        loss += std::stod(f[23]);
        // The panel's loss share is its loss against the energy it would have made unshaded.
        const double lossKwh = std::stod(f[23]);
        // The CSV holds these values rounded to one decimal, hence the tolerance of 0.1. A panel
        // without any energy must read 0, as the division would have no meaning.
        EXPECT_NEAR(std::stod(f[22]), e + lossKwh > 0 ? lossKwh / (e + lossKwh) * 100 : 0, 0.1) << lines[i];
        minE = std::min(minE, e);
        maxE = std::max(maxE, e);
        // The months stand in fields 9 to 20, directly before the annual energy in 21.
        for (int m = 0; m < 12; ++m)
            monthly[m] += std::stod(f[static_cast<size_t>(9 + m)]);
    }
    // The annual energy is a divisor further down and a total of zero would make the comparisons
    // empty, so the check stops here.
    ASSERT_GT(annual, 0);
    EXPECT_GT(loss, 0); // the wall shades the panels
    std::vector<std::string> expected = {
        mx::platform::format("<p> Shading Loss: %.2f%% (%.1f kWh total)</p>", loss / (annual + loss) * 100,
                             loss),
        mx::platform::format("<p>Total System Power: %.3f kWp</p>", power),
        mx::platform::format("Total Annual Energy: <strong>%.0f</strong> kWh/year", annual),
        mx::platform::format("Specific Yield: <strong>%.0f</strong> kWh/kWp/year", annual / power),
        mx::platform::format("%.0f kg CO2", 0.4 * annual),
        mx::platform::format("%d mature trees", static_cast<int>(0.4 * annual / 21)),
    };
    std::string array = "var monthlyData = [";
    // The first number has no comma before it, which gives the list exactly as the page's script
    // holds it.
    for (int m = 0; m < 12; ++m)
        array += mx::platform::format(m ? ", %.1f" : "%.1f", monthly[m]);
    expected.push_back(array + "];");
    const double range = maxE - minE;
    // The legend has bands only when the panels differ enough. The limit is 3 % of the mean,
    // annual / 3 for the three panels: with 2100 kWh in all the mean is 700, and a range under 21
    // kWh gives the sentence on consistent performance instead. Which of the two appears depends
    // on the ray casting, so the test derives it.
    if (range < 0.03 * annual / 3)
        expected.push_back(
            mx::platform::format("All panels show consistent performance (%.0f-%.0f kWh/year)", minE, maxE));
    else
        expected.push_back(mx::platform::format("High Energy (%.0f+ kWh/year)", minE + 0.75 * range));
    for (const std::string& e : expected)
        EXPECT_NE(page.find(e), std::string::npos) << e;
}

TEST_F(ReportRun, FourVariantsGiveSummariesAndReportsThatAgree)
{
    // The two switches combine to four cases, and each has its own wording in the page, the
    // sampling method before the bar and the inverter kind after it.
    const struct
    {
        const char* name;
        bool onlyCenter;
        int optimizer;
        const char* method;
    } variants[] = {
        {"five_optimizer", false, 1, "Multi-point (4 corners + center) | Power optimizer"},
        {"center_optimizer", true, 1, "Single-point | Power optimizer"},
        {"five_string", false, 0, "Multi-point (4 corners + center) | String inverter"},
        {"center_string", true, 0, "Single-point | String inverter"},
    };
    for (const auto& v : variants)
    {
        SCOPED_TRACE(v.name);
        const mx::solar::ReportRunRequest q = request(v.name, v.onlyCenter, v.optimizer);
        const mx::solar::ReportRunOutcome out = mx::solar::runReport(q);
        ASSERT_FALSE(out.reportPath.empty()) << out.message;
        // The panel with the unknown module type.
        EXPECT_EQ(out.skippedPanels, 1);
        EXPECT_EQ(out.results.size(), 3u);
        const std::string page = readFile(out.reportPath);
        expectFiguresOfTheCsv(q.summaryCsvPath, page);
        EXPECT_NE(page.find(std::string("Shading Analysis: ") + v.method), std::string::npos);
        // The request names neither customer nor model, so the project takes the name of the
        // summary CSV.
        EXPECT_NE(page.find("<p><strong>Project Name: " + std::string(v.name) + " [0.90]</strong></p>"),
                  std::string::npos);
        EXPECT_NE(page.find("class='hebrew-summary'"), std::string::npos);
        // Any JPEG begins with these characters in Base64, so the check does not depend on what
        // the engine drew.
        EXPECT_NE(page.find("src='data:image/jpeg;base64,/9j/"), std::string::npos) << "the view's picture";
        std::error_code ec;
        EXPECT_FALSE(
            std::filesystem::exists(std::filesystem::path(q.summaryCsvPath).replace_extension(".JPG"), ec));
        // The picture is needed only until it is embedded. The loop looks at every entry in the
        // folder, so a leftover under some other name is found too.
        for (const auto& entry : std::filesystem::directory_iterator(home.file("site/Reports")))
            EXPECT_EQ(entry.path().string().find(".JPG"), std::string::npos)
                << entry.path(); // nor its folder
        const std::string doc =
            readFile(home.file(std::string("site/Reports/") + v.name + "_TechnicalDocumentation.html"));
        // The count is 3, as the skipped panel does not enter the module table.
        EXPECT_NE(doc.find("<td>Mono 400 W</td><td>3</td><td>400 W</td><td>20.0 %</td><td>2000 x 1000 mm</td>"
                           "<td>2.000 m2</td><td>-0.35 %/&deg;C</td>"),
                  std::string::npos);
        EXPECT_TRUE(std::filesystem::exists(home.file("Korvel_/TMP/Panel_3_1_Sun.csv"), ec));
    }
    // The first panel, nearest the wall, loses the most afternoon hours.
    const std::vector<std::string> lines =
        mx::platform::readTextLines(home.file("site/Reports/center_string.csv"));
    EXPECT_GT(std::stoi(mx::solar::splitSummaryLine(lines[1])[24]),
              std::stoi(mx::solar::splitSummaryLine(lines[3])[24]));
    std::filesystem::create_directories("/tmp/reports");
    // Puts one report outside the test's own folder, where it can still be opened after the run.
    // Overwriting is allowed, since a copy from an earlier run would otherwise make this throw.
    std::filesystem::copy_file(home.file("site/Reports/five_optimizer.html"), "/tmp/reports/e2e_report.html",
                               std::filesystem::copy_options::overwrite_existing);
}

// The finish stops before the next panel's file once its progress says so: the files written
// so far stay, no summary or report follows, and the picture taken for the run goes with its
// temporary folder.
TEST_F(ReportRun, FinishStopsBetweenThePanelFilesWhenCancelled)
{
    mx::solar::ReportRunRequest q = request("cancelled", true, 1);
    std::vector<std::string> saved;
    // Records the names in place of writing files, which shows how far the finish got and in what
    // order.
    q.savePanel = [&saved](const PANEL& p)
    {
        saved.push_back(p.Name);
        return true;
    };
    {
        // The picture object owns the temporary folder and removes it at the end of this block.
        // The folder is therefore listed only after the block, while finishReport needs the path
        // inside it.
        const mx::solar::ReportPicture picture(q);
        ASSERT_FALSE(picture.path().empty());
        ASSERT_TRUE(std::filesystem::is_regular_file(picture.path()));
        mx::solar::ReportAnalysis analysis = mx::solar::analyseReport(q, {});
        ASSERT_EQ(analysis.run.panels.size(), 3u);
        std::string lastStep;
        const mx::solar::ReportRunOutcome out =
            mx::solar::finishReport(q, std::move(analysis), picture.path(),
                                    [&](int, const std::string& step)
                                    {
                                        lastStep = step;
                                        // Returning false asks the finish to stop. The answer is
                                        // yes with no panel and with one panel saved, and no once
                                        // two are, so the third is never written.
                                        return saved.size() < 2;
                                    });
        EXPECT_TRUE(out.cancelled);
        EXPECT_EQ(out.reportPath, "");
        // A cancelled run hands back no results, although the analysis had three.
        EXPECT_TRUE(out.results.empty());
        EXPECT_EQ(saved, (std::vector<std::string>{"1/1", "2/1"}));
        // The step is reported before the answer is read, so the last text tells exactly what was
        // done.
        EXPECT_EQ(lastStep, "Writing the panel files: 2 of 3 done");
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(home.file("site/Reports")))
        left.push_back(entry.path().filename().string());
    // An empty folder shows at once that no summary, no report and no picture were left behind.
    EXPECT_EQ(left, std::vector<std::string>());
}

// The site's address is asked by the run (on the job's worker) and reaches the report.
TEST_F(ReportRun, AddressAskedByTheRunReachesTheReport)
{
    test::LocalHttpServer service;
    // The city is empty on purpose: the address must then start with the locality, giving "Kfar
    // Saba, Central District, Israel".
    service.serve("/data/reverse-geocode-client",
                  test::HttpResponse{200,
                                     {},
                                     R"({"city": "", "locality": "Kfar Saba", "principalSubdivision": )"
                                     R"("Central District", "countryName": "Israel"})"});
    mx::solar::ReportRunRequest q = request("address", true, 1);
    // Address and country are cleared so that the report can have them only from the service.
    q.context.address.clear();
    q.context.country.clear();
    mx::solar::AddressService address;
    address.base = service.baseUrl();
    q.addressService = address;
    const mx::solar::ReportRunOutcome out = mx::solar::runReport(q);
    ASSERT_FALSE(out.reportPath.empty()) << out.message;
    EXPECT_NE(readFile(out.reportPath).find("Kfar Saba, Central District, Israel"), std::string::npos);
    // One request serves the report and its documentation page together.
    EXPECT_EQ(service.requestCount(), 1u);
}

// Each fault must be found before anything is written. Every request uses the same name,
// "refused", so a single look at the end shows that none of the runs left a file.
TEST_F(ReportRun, BadInputIsRefusedWithAMessageAndNoFiles)
{
    mx::solar::ReportRunRequest q = request("refused", true, 0);
    q.hasCoordinateSystem = false;
    mx::solar::ReportRunOutcome out = mx::solar::runReport(q);
    EXPECT_EQ(out.reportPath, "");
    EXPECT_NE(out.message.find("no coordinate system"), std::string::npos);

    // A climate file that cannot give a year's figures is refused with its name and the fault
    // (a month, ";" as separator, "nan", a line or a file out of bounds, no file at all).
    std::string semicolons = climateText(), withNan = climateText(), tooLong = climateText(),
                tooMany = climateText();
    for (size_t at = semicolons.find(',', semicolons.find('\n')); at != std::string::npos;
         at = semicolons.find(',', at))
        semicolons[at] = ';';
    // Looks for the first beam value after 1 March and swaps it for a word that a number parser
    // may well accept as a value.
    withNan.replace(withNan.find("200.00", withNan.find("03-01")), 6, "nan");
    tooLong.insert(tooLong.find("03-01"), std::string(100000, '7') + "\n");
    // A leap year has 366 x 24 = 8784 hours, which fits the limit of 9000 lines; 1000 more lines
    // go over it.
    for (int extra = 0; extra < 1000; ++extra)
        tooMany += "12-31,23:00,0.00,0.00,0.00,25.0,2.0\n";
    // The text is the whole climate file and the fault a part of the message expected. An empty
    // text stands for a file that does not exist.
    const struct
    {
        const char* name;
        std::string text;
        const char* fault;
    } badClimate[] = {
        {"one month", climateText().substr(0, climateText().find("02-01")),
         "covers only 279 of the 4094 hours of the year with the sun above 5 degrees at the site (the first "
         "missing is 02-01 06:00)"},
        {"semicolons", semicolons,
         "it is wrong at line 2, which has 1 fields separated by \",\" where the header names 7"},
        {"nan", withNan, "has \"nan\" in the column AvgBeamInclinedIrradiance"},
        {"a line too long", tooLong, ", which is longer than 256 characters"},
        // "it its first line is not the header" said it with a word too many.
        {"no header", climateText().substr(climateText().find('\n') + 1),
         "cannot be used: it does not begin with the header \""},
        {"too many lines", tooMany, "has more than 9000 lines"},
        {"missing", "", "cannot be read"},
    };
    for (const auto& bad : badClimate)
    {
        SCOPED_TRACE(bad.name);
        // A new request each time, so that nothing from the case before carries over.
        q = request("refused", true, 0);
        q.climateFile =
            *bad.text.c_str() ? home.writeFile("site/bad.csv", bad.text) : home.file("site/none.csv");
        out = mx::solar::runReport(q);
        EXPECT_EQ(out.reportPath, "");
        // All refusals of a climate file open alike and give its path; only what follows tells the
        // faults apart.
        EXPECT_NE(out.message.find("The climate file " + q.climateFile + " cannot be used: it "),
                  std::string::npos)
            << out.message;
        EXPECT_NE(out.message.find(bad.fault), std::string::npos) << out.message;
    }

    q = request("refused", true, 0);
    q.panels.clear();
    out = mx::solar::runReport(q);
    EXPECT_EQ(out.message, "No panels created. Cannot generate multiple panel report.");
    std::error_code ec;
    EXPECT_FALSE(std::filesystem::exists(q.summaryCsvPath, ec));
    // The sun file of the first panel is among the files a run writes, so its absence shows that
    // the refusals came before that work.
    EXPECT_FALSE(std::filesystem::exists(home.file("Korvel_/TMP/Panel_1_1_Sun.csv"), ec));
}

// The summary CSV is the comprehensive log's path with ".csv" and the report that path with
// ".html"; "<model>_Report" only where the model has no log of its own.
TEST(ReportNames, TheComprehensiveLogsNameWithTheirOwnExtensions)
{
    // The model is /site/house.obj throughout. Its own log lends its path and only the extension
    // changes; an empty log or one from another model's folder is passed over, or the report would
    // land beside the wrong model.
    const struct
    {
        const char *log, *csv, *html;
    } cases[] = {
        {"/site/Reports/4711_house_ComprehensiveLog.LOG", "/site/Reports/4711_house_ComprehensiveLog.csv",
         "/site/Reports/4711_house_ComprehensiveLog.html"},
        {"", "/site/Reports/house_Report.csv", "/site/Reports/house_Report.html"},
        // the log of another model opened earlier in the run
        {"/barn/Reports/4711_barn_ComprehensiveLog.LOG", "/site/Reports/house_Report.csv",
         "/site/Reports/house_Report.html"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.log);
        const std::string csv = mx::solar::summaryCsvPathFor("/site/house.obj", c.log);
        EXPECT_EQ(csv, c.csv);
        EXPECT_EQ(mx::solar::reportPath(csv), c.html);
    }
}

// 0 to 99 are accepted, so the factor never reaches 0. Blanks around the number are allowed and
// decimals cut off, 12.5 giving 12, but other text makes the whole input invalid, even "1e1".
TEST(EnergyLoss, WholePercentagesBelowAHundredOnly)
{
    const struct
    {
        const char* text;
        int value; // -1: refused
    } cases[] = {{"0", 0},   {"12", 12},  {"12.5", 12}, {" 99 ", 99},  {"100", -1}, {"150", -1},
                 {"-1", -1}, {"abc", -1}, {"", -1},     {"12abc", -1}, {"1e1", -1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const std::optional<int> v = mx::solar::parseEnergyLoss(c.text);
        // -1 can stand for a refusal because it is itself refused as a value.
        EXPECT_EQ(v.value_or(-1), c.value);
    }
    EXPECT_FLOAT_EQ(mx::solar::realFactorOf(10), 0.9f);
}

// Runs chromium headless on the page with a hook that records script errors and clicks headers;
// returns the hook's text ("" when the browser is missing or failed).
std::string browserHook(const test::TempHome& home, const std::string& report)
{
    std::string page = readFile(report);
    const std::string errors = "<script>window.__errors=[];window.addEventListener('error',function(e){"
                               "window.__errors.push(e.message);});</script>\n";
    // The 7 is the length of "<head>" and its newline. The listener has to come before the page's
    // own scripts, or an error raised while they load would go unrecorded.
    page.insert(page.find("<head>\n") + 7, errors);
    // Clicks the annual header twice, for ascending and then descending order, and then the id and
    // module headers once each. After every click it notes the column's text from top to bottom.
    // The notes and the recorded errors go into a new pre element, the one thing the caller reads.
    const std::string hook = R"JS(<script>
document.addEventListener('DOMContentLoaded', function () {
  function column(c) { return Array.prototype.map.call(document.querySelectorAll('#panelTable tbody tr'),
    function (r) { return r.cells[c].textContent; }).join(' '); }
  var out = [];
  var annual = document.querySelector("th[data-column='4']");
  annual.click(); out.push('asc:' + column(4));
  annual.click(); out.push('desc:' + column(4));
  document.querySelector("th[data-column='0']").click(); out.push('id:' + column(0));
  document.querySelector("th[data-column='2']").click(); out.push('module:' + column(2));
  var pre = document.createElement('pre'); pre.id = 'hook';
  pre.textContent = out.join('\n') + '\nerrors:' + window.__errors.join('|');
  document.body.appendChild(pre);
});
</script>
)JS";
    // The last closing tag is the real one, as the same text might stand earlier in the page.
    page.insert(page.rfind("</body>"), hook);
    const std::string hookPage = home.writeFile("site/Reports/hook.html", page);
    const std::string dom = home.file("dom.txt");
    // Chromium prints the document as it stands after the scripts have run, so the pre element is
    // in the output. The time limit keeps a hanging browser from blocking the tests.
    const std::string command =
        "timeout 120 chromium --headless --no-sandbox --disable-gpu --dump-dom 'file://" + hookPage +
        "' > '" + dom + "' 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return {};
    const std::string text = readFile(dom);
    const size_t start = text.find("<pre id=\"hook\">");
    if (start == std::string::npos)
        return {};
    const size_t end = text.find("</pre>", start);
    // 15 is the length of the opening tag searched for above. The browser writes attributes with
    // double quotes, whatever the script used, and turns & into &amp; in the text.
    return text.substr(start + 15, end - start - 15);
}

// Reads the numbers between the key and the end of its line, stopping at the first word that is
// not a number. The key has to be in the text.
std::vector<double> numbersAfter(const std::string& text, const std::string& key)
{
    const size_t p = text.find(key);
    std::istringstream in(text.substr(p + key.size(), text.find('\n', p) - p - key.size()));
    std::vector<double> v;
    for (double x; in >> x;)
        v.push_back(x);
    return v;
}

TEST(ReportInBrowser, LoadsWithoutScriptErrorAndSortsByAHeaderClick)
{
    // A machine without the browser skips the test and does not fail it.
    if (std::system("command -v chromium >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "chromium is not installed";
    test::TempHome home;
    std::vector<solartest::SummaryLine> rows(5);
    // Sorted as text these would run 1000, 1200, 300, 800, 95.5, so the order expected below
    // proves a comparison by number.
    const double annual[5] = {300, 1200, 95.5, 800, 1000};
    // 10/1 belongs after 3/2 by number but would come before 2/1 as text.
    const char* ids[5] = {"10/1", "2/1", "1/1", "3/2", "21/1"};
    // Small and capital letters are mixed to show that the order ignores case. The types stay
    // under the ten characters shown uncut in a cell, so the column reads back whole.
    const char* modules[5] = {"Beta 400", "alpha 400", "Gamma 4 &", "delta", "Alpha 410"};
    for (int i = 0; i < 5; ++i)
    {
        rows[static_cast<size_t>(i)].annual = annual[i];
        rows[static_cast<size_t>(i)].id = ids[i];
        rows[static_cast<size_t>(i)].moduleType = modules[i];
    }
    const std::string csv = home.writeFile("site/Reports/run.csv", solartest::summaryText(rows));
    QImage picture(480, 300, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(picture.rect(), QColor(90, 150, 220));
    painter.fillRect(QRect(100, 120, 280, 100), QColor(200, 60, 40));
    // Painting has to end before the image is saved.
    painter.end();
    // The same base name as the CSV, which is how the report finds its picture.
    ASSERT_TRUE(picture.save(QString::fromStdString(home.file("site/Reports/run.jpg")), "JPG"));
    mx::solar::ReportContext c;
    c.address = "Kfar Saba, Central District, Israel";
    c.country = "Israel";
    c.latitudeText = CleanHTMLText("32\xC2\xB0"
                                   "10'30.00\"N");
    c.longitudeText = CleanHTMLText("34\xC2\xB0"
                                    "54'30.00\"E");
    c.generated = "2026-01-02 03:04";
    std::string error;
    const std::string report = mx::solar::writeHtmlReport(csv, c, nullptr, error);
    ASSERT_FALSE(report.empty()) << error;

    const std::string hook = browserHook(home, report);
    ASSERT_FALSE(hook.empty()) << "the browser gave no page";
    // Error messages would follow the last "errors:", so a page without any ends right there.
    EXPECT_EQ(hook.substr(hook.rfind("errors:")), "errors:") << hook; // no script error
    const std::vector<double> asc = numbersAfter(hook, "asc:"), desc = numbersAfter(hook, "desc:");
    EXPECT_EQ(asc, (std::vector<double>{95.5, 300, 800, 1000, 1200})) << hook;
    EXPECT_EQ(desc, (std::vector<double>{1200, 1000, 800, 300, 95.5})) << hook;
    // A click on a new column starts ascending again, although the annual column was left
    // descending.
    EXPECT_NE(hook.find("id:1/1 2/1 3/2 10/1 21/1"), std::string::npos) << hook;
    // The browser's output is HTML, so the ampersand comes back as a reference.
    EXPECT_NE(hook.find("module:alpha 400 Alpha 410 Beta 400 delta Gamma 4 &amp;"), std::string::npos)
        << hook;

    std::filesystem::create_directories("/tmp/reports");
    // Takes the picture from the report itself and not from hook.html, so it shows the page with
    // the sorting untouched.
    const std::string shot = "timeout 120 chromium --headless --no-sandbox --disable-gpu --hide-scrollbars "
                             "--window-size=1400,2400 --screenshot=/tmp/reports/report.png 'file://" +
                             report + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(shot.c_str()), 0);
}

} // namespace
