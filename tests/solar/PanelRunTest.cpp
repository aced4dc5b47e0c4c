// Runs of the panel analysis with their files: the shading file, the ray file, the reuse of an
// earlier run, and many panels on worker threads with progress and cancel. The scene is a
// stand-in segment query (a wall to the west) so the counts of rays cast can be checked.
#include "core/FixedText.h"
#include "engine/ov3dx.h"
#include "solar/PanelAnalysis.h"
#include "solar/ShadingFiles.h"
#include "solar/SunPath.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"

#include "support/ClimateText.h"
#include "support/TempHome.h"

#include <QXmlStreamReader>
#include <QString>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>

namespace
{

constexpr double kShift[3] = {500000, 5800000, 100}; // project = local + shift

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

size_t fieldCount(const std::string& line)
{
    return static_cast<size_t>(std::count(line.begin(), line.end(), ',')) + 1;
}

// A climate table for every hour of a leap year: beam 200, diffuse 100, 25 deg C.
const mx::solar::ClimateTable& climate()
{
    static const mx::solar::ClimateTable table(mx::test::leapYearClimateLines());
    return table;
}

// A panel 2 m x 1 m tilted 20 deg to the south, its centre at local (x, y, 1).
PANEL panelAt(int number, double x, double y)
{
    PANEL p{};
    mx::core::copyToField(p.Name, std::to_string(number) + "/1", mx::core::FieldFit::Refuse);
    std::strcpy(p.ModuleType, "M400");
    std::snprintf(p.Filename, sizeof p.Filename, "/site/PANELS/Panel-%d_1.dae", number);
    p.CenterPoint = {kShift[0] + x, kShift[1] + y, kShift[2] + 1, 0};
    const double dz = 0.5 * std::sin(20 * M_PI / 180), dy = 0.5 * std::cos(20 * M_PI / 180);
    p.Corners[0] = {p.CenterPoint.X - 1, p.CenterPoint.Y - dy, p.CenterPoint.Z - dz, 0};
    p.Corners[1] = {p.CenterPoint.X - 1, p.CenterPoint.Y + dy, p.CenterPoint.Z + dz, 0};
    p.Corners[2] = {p.CenterPoint.X + 1, p.CenterPoint.Y + dy, p.CenterPoint.Z + dz, 0};
    p.Corners[3] = {p.CenterPoint.X + 1, p.CenterPoint.Y - dy, p.CenterPoint.Z - dz, 0};
    p.DTilt = 20;
    p.DAzimuth = 180;
    p.Length = 2000;
    p.Width = 1000;
    p.Thickness = 40;
    p.Efficiency = 20;
    p.PanelPowerratingKW = 400;
    p.NOCT_C = 45;
    p.TempCoeff_Pmax_PercentPercent = -0.35;
    return p;
}

// count panels in a row along x, 3 m apart, numbered from 1.
std::vector<PANEL> rowOf(int count)
{
    std::vector<PANEL> row;
    for (int k = 0; k < count; ++k)
        row.push_back(panelAt(k + 1, 3.0 * k, 0));
    return row;
}

class PanelRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setup.options.onlyCenter = false;
        setup.options.optimizerType = 1;
        setup.options.writeRayFile = true;
        setup.identity = {"climate A"};
        std::copy(std::begin(kShift), std::end(kShift), setup.shift);
        setup.climate = &climate();
        setup.sunPathFolder = home.makeFolder("Korvel_/TMP");
        setup.shadingFolder = home.makeFolder("site/PANELS/SHADING");
        setup.rays.threadSafe = true;
        setup.rays.query = [this](const double from[3], const double to[3], double, double hit[3])
        {
            ++queries;
            const double d[3] = {(to[0] - from[0]) / 1000, (to[1] - from[1]) / 1000,
                                 (to[2] - from[2]) / 1000};
            if (d[0] > -0.6) // a wall far to the west meets only rays towards the low western sun
                return false;
            for (int a = 0; a < 3; ++a)
                hit[a] = from[a] + 20 * d[a];
            return true;
        };
    }
    mx::solar::RunOutcome run(const std::vector<PANEL>& panels, const std::function<bool(int)>& progress = {},
                              std::FILE* log = nullptr)
    {
        return mx::solar::analyzePanels(panels, site, setup, progress, log);
    }

    test::TempHome home;
    const mx::solar::SiteSunTable site{32, 35, 2025};
    mx::solar::RunSetup setup;
    std::atomic<long> queries{0};
};

} // namespace

TEST_F(PanelRun, ShadingFileAndRayFileOfAPanel)
{
    const PANEL panel = panelAt(3, 0, 0);
    const mx::solar::RunOutcome outcome = run({panel});
    ASSERT_EQ(outcome.finished, 1);
    const mx::solar::PanelOutcome& p = outcome.panels[0];
    ASSERT_TRUE(p.analysed);
    EXPECT_FALSE(p.reused);
    EXPECT_EQ(p.sunPathFile, home.file("Korvel_/TMP/Panel_3_1_Sun.csv"));
    EXPECT_TRUE(test::fileExists(p.sunPathFile));
    EXPECT_EQ(p.shadingFile, home.file("site/PANELS/SHADING/Panel-3_1_Shading.CSV"));
    EXPECT_EQ(queries.load(), p.raysCast);
    EXPECT_EQ(p.raysCast, 5 * p.result.shading.DirectSun_Hours);

    const auto lines = linesOf(test::readFile(p.shadingFile));
    ASSERT_EQ(lines.size(), size_t(p.result.shading.DirectSun_Hours) + 1);
    EXPECT_EQ(lines[0], mx::solar::kShadingHeader);
    int obstructed = 0;
    for (size_t i = 1; i < lines.size(); ++i)
    {
        ASSERT_EQ(fieldCount(lines[i]), 17u) << lines[i];
        obstructed += lines[i].find(",OBSTRUCTED,0.00,") != std::string::npos;
    }
    EXPECT_EQ(obstructed, p.result.Shaded_Hours);
    EXPECT_GT(obstructed, 100);
    // Every point shaded together: five of five, a 70 % loss.
    EXPECT_NE(lines.back().find(",500000.000,5800000.000,101.000,"), std::string::npos);
    const auto last = ParseCSVLine(lines.back());
    EXPECT_NEAR(std::stod(last[10]), p.result.AdjustedEnergy, 1e-6);
    EXPECT_GT(p.result.Shadingloss_kWh, 0);
    EXPECT_DOUBLE_EQ(p.result.NormalizedYield, p.result.AdjustedEnergy / 0.4); // 400 W

    // The ray file: project coordinates, true counts, a scene, and the engine reads it.
    const std::string dae = test::readFile(p.rayFile);
    const int rays = 5 * obstructed;
    EXPECT_NE(dae.find("count=\"" + std::to_string(6 * rays) + "\""), std::string::npos);
    EXPECT_NE(dae.find("<lines count=\"" + std::to_string(rays) + "\">"), std::string::npos);
    EXPECT_NE(dae.find("<instance_visual_scene url=\"#ShadingRays-scene\"/>"), std::string::npos);
    EXPECT_NE(dae.find("name=\"3_1_Shading\""), std::string::npos);
    QXmlStreamReader xml(QString::fromStdString(dae));
    int floats = 0;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("float_array"))
        {
            EXPECT_EQ(xml.attributes().value("count").toInt(), 6 * rays);
            floats = static_cast<int>(xml.readElementText().split(' ', Qt::SkipEmptyParts).size());
        }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(floats, 6 * rays);
    EXPECT_NE(dae.find(" 500000.00 5800000.00 101.00 "), std::string::npos); // a ray from the centre

    Ov3d_Clear();
    ASSERT_NE(Ov3d_Mesh_Static_Read_And_Add(42, p.rayFile.c_str(), 1.0, 0, nullptr, "RAYS"), 0);
    char name[256] = {};
    ASSERT_NE(Ov3d_GetNextLayer(nullptr, name), nullptr);
    EXPECT_EQ(Ov3d_2DVertexCount(name), 2 * rays);
    Ov3d_Clear();
}

// A second run took an earlier run's results only for a panel that had not moved by 1.5 mm, nor
// changed its analysis variant or met another scene. The results are reused while the centre lies
// within 2 m of its shading file's and within 0.3 m in height, whatever the variant or the scene;
// a new tilt, azimuth, module or climate file still makes the panel compute afresh.
TEST_F(PanelRun, ReuseFollowsThePositionWithinTwoMetresAndTheSetupOfTheResults)
{
    const PANEL panel = panelAt(1, 0, 0);
    ASSERT_FALSE(run({panel}).panels[0].reused);
    using Apply = std::function<void(PANEL&, mx::solar::RunSetup&)>;
    const struct
    {
        const char* name;
        Apply apply;
        bool reuse;
    } changes[] = {
        {"unchanged", [](PANEL&, mx::solar::RunSetup&) {}, true},
        {"moved 1.5 m", [](PANEL& p, mx::solar::RunSetup&) { p.CenterPoint.X += 1.5; }, true},
        {"moved 1.9 m and raised 0.25 m",
         [](PANEL& p, mx::solar::RunSetup&)
         {
             p.CenterPoint.Y -= 1.9;
             p.CenterPoint.Z += 0.25;
         },
         true},
        {"moved 2.5 m", [](PANEL& p, mx::solar::RunSetup&) { p.CenterPoint.X += 2.5; }, false},
        {"raised 0.4 m", [](PANEL& p, mx::solar::RunSetup&) { p.CenterPoint.Z += 0.4; }, false},
        {"centre only", [](PANEL&, mx::solar::RunSetup& s) { s.options.onlyCenter = true; }, true},
        {"string inverter", [](PANEL&, mx::solar::RunSetup& s) { s.options.optimizerType = 0; }, true},
        {"another scene",
         [this](PANEL&, mx::solar::RunSetup& s)
         {
             s.rays.query = [this](const double*, const double*, double, double*)
             {
                 ++queries;
                 return false;
             };
         },
         true},
        {"tilted", [](PANEL& p, mx::solar::RunSetup&) { p.DTilt = 25; }, false},
        {"turned", [](PANEL& p, mx::solar::RunSetup&) { p.DAzimuth = 190; }, false},
        {"other module", [](PANEL& p, mx::solar::RunSetup&) { p.Efficiency = 21; }, false},
        {"new climate file", [](PANEL&, mx::solar::RunSetup& s) { s.identity.climate = "climate B"; }, false},
    };
    for (const auto& c : changes)
    {
        SCOPED_TRACE(c.name);
        PANEL changed = panel;
        const mx::solar::RunSetup original = setup;
        c.apply(changed, setup);
        queries = 0;
        EXPECT_EQ(run({changed}).panels[0].reused, c.reuse);
        EXPECT_EQ(queries.load() == 0, c.reuse);
        setup = original;
        if (!c.reuse)
            run({panel}); // back to the first state's files
    }
}

// A reused panel's results equalled a fresh one's, its loss included. They come from the lines of
// its shading file, and the loss is the energy x the shading share x 0.25: 100 direct-sun hours of
// which 20 are obstructed and 500 kWh give 20 % and 25 kWh. A file without a whole data line is
// not reused.
TEST_F(PanelRun, ReusedPanelTakesItsFiguresAndItsLossFromTheShadingFile)
{
    const PANEL panel = panelAt(1, 0, 0);
    const mx::solar::PanelOutcome fresh = run({panel}).panels[0];
    ASSERT_TRUE(fresh.analysed);
    // 100 hours of 5 kWh from January to April, every fifth one obstructed.
    std::vector<SunHours> sun(100);
    std::vector<mx::solar::HourRow> rows(100);
    for (int k = 0; k < 100; ++k)
    {
        std::snprintf(sun[size_t(k)].date, sizeof sun[0].date, "2025-%02d-%02d", 1 + k / 25, 1 + k % 25);
        std::snprintf(sun[size_t(k)].time, sizeof sun[0].time, "10:00");
        mx::solar::HourRow& row = rows[size_t(k)];
        row.entry = k;
        row.shaded = k % 5 == 0;
        row.energy = 5;
        row.total = 5.0 * (k + 1);
        row.directSunHours = k + 1;
    }
    const std::string written = mx::solar::shadingFileText(panel, sun, rows);
    writeText(fresh.shadingFile, written);

    queries = 0;
    const mx::solar::PanelOutcome again = run({panel}).panels[0];
    ASSERT_TRUE(again.reused);
    EXPECT_EQ(queries.load(), 0);
    const CombinedPanelResults& r = again.result;
    EXPECT_EQ(r.shading.DirectSun_Hours, 100);
    EXPECT_EQ(r.shading.Shaded_Hours, 20);
    EXPECT_DOUBLE_EQ(r.shading.Shading_Percent, 20.0);
    EXPECT_DOUBLE_EQ(r.annualEnergyMonofacial, 500.0);
    EXPECT_DOUBLE_EQ(r.shading.energyLossKwh, 25.0);
    EXPECT_DOUBLE_EQ(r.Shadingloss_kWh, 25.0);
    for (int m = 0; m < 12; ++m)
    {
        SCOPED_TRACE(m);
        EXPECT_DOUBLE_EQ(r.monthlyEnergyMonofacial[m], m < 4 ? 125.0 : 0.0);
        EXPECT_EQ(r.MonthlyShadedHours[m], m < 4 ? 5 : 0);
    }

    // The key an earlier build wrote, with its variant, sun path, scene and totals, still serves.
    writeText(mx::solar::shadingKeyPath(fresh.shadingFile),
              "Shading results 1\nTilt=20.000\nAzimuth=180.000\nModule=M400;2000;1000;20;400;45;-0.35;0\n"
              "Variant=five points;optimizer;rays\nSun=4094;0123456789abcdef\nClimate=climate A\n"
              "Scene=3 layers 0123456789abcdef\nCentre=500000.000000;5800000.000000;101.000000\n"
              "RawEnergy=900\nMonthlyRaw=0;0;0;0;0;0;0;0;0;0;0;0\nUnshaded=600\n");
    EXPECT_TRUE(run({panel}).panels[0].reused);

    for (const std::string& text :
         {std::string(mx::solar::kShadingHeader) + "\n", // no data line
          written.substr(0, written.find('\n') + 1) +
              "2025-01-01,10:00,0,0,0,0,CLEAR,N/A,0,5,5,500000,5800000,101\n"}) // 14 fields
    {
        writeText(fresh.shadingFile, text);
        EXPECT_FALSE(run({panel}).panels[0].reused) << text;
        writeText(fresh.shadingFile, written);
    }
}

TEST_F(PanelRun, ManyPanelsOnWorkersInPanelOrder)
{
    const std::vector<PANEL> row = rowOf(12);
    setup.threads = 2;
    std::vector<int> reported;
    std::FILE* log = std::tmpfile();
    const mx::solar::RunOutcome outcome = run(
        row,
        [&](int percent)
        {
            reported.push_back(percent);
            return true;
        },
        log);
    EXPECT_FALSE(outcome.cancelled);
    EXPECT_EQ(outcome.finished, 12);
    ASSERT_FALSE(reported.empty());
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    EXPECT_EQ(reported.back(), 100);
    for (const auto& p : outcome.panels)
        EXPECT_TRUE(p.analysed);

    // The log holds each panel's lines whole, in panel order.
    std::rewind(log);
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, log)) > 0;)
        text.append(buf, n);
    std::fclose(log);
    size_t at = 0;
    for (int k = 0; k < 12; ++k)
    {
        const std::string position = "Panel position: (" + std::to_string(500000 + 3 * k) + ".000,";
        const size_t found = text.find(position, at);
        ASSERT_NE(found, std::string::npos) << position;
        at = found;
    }
}

// Panels of many tilts and azimuths on two workers, each orientation coming back after others
// (more of them than a run shares at once, and tilt and azimuth swapped between some): every
// panel's sun-path, shading and key files are those of the panel analysed alone.
TEST_F(PanelRun, PanelsOfManyOrientationsGetTheFilesOfTheirOwnSunPath)
{
    std::vector<PANEL> panels;
    for (int k = 0; k < 44; ++k)
    {
        PANEL p = panelAt(k + 1, 3.0 * k, 0);
        const int orientation = (k * 7) % 22;
        p.DTilt = orientation < 11 ? 10.0 + 4 * orientation : 150.0;
        p.DAzimuth = orientation < 11 ? 150.0 : 10.0 + 4 * (orientation - 11);
        panels.push_back(p);
    }
    setup.threads = 2;
    const mx::solar::RunOutcome together = run(panels);
    ASSERT_EQ(together.finished, 44);
    std::vector<std::string> files;
    for (const auto& p : together.panels)
        for (const std::string& path :
             {p.sunPathFile, p.shadingFile, mx::solar::shadingKeyPath(p.shadingFile)})
            files.push_back(test::readFile(path));

    for (size_t k = 0; k < panels.size(); ++k)
    {
        SCOPED_TRACE(k);
        const auto& p = together.panels[k];
        for (const std::string& path :
             {p.sunPathFile, p.shadingFile, mx::solar::shadingKeyPath(p.shadingFile)})
            std::remove(path.c_str());
        const mx::solar::RunOutcome alone = run({panels[k]});
        ASSERT_EQ(alone.finished, 1);
        EXPECT_FALSE(alone.panels[0].reused);
        EXPECT_EQ(test::readFile(p.sunPathFile), files[3 * k]);
        EXPECT_EQ(test::readFile(p.shadingFile), files[3 * k + 1]);
        EXPECT_EQ(test::readFile(mx::solar::shadingKeyPath(p.shadingFile)), files[3 * k + 2]);
    }
}

// A cancel stops the run: panels in progress and not yet started write nothing, every finished
// panel keeps its whole files.
TEST_F(PanelRun, CancelLeavesFinishedPanelsWhole)
{
    for (const bool workers : {true, false})
    {
        SCOPED_TRACE(workers ? "workers" : "calling thread");
        setup.rays.threadSafe = workers;
        setup.threads = 2;
        setup.shadingFolder = home.makeFolder(workers ? "shading-w" : "shading-c");
        const std::vector<PANEL> row = rowOf(16);
        const mx::solar::RunOutcome outcome = run(row, [](int percent) { return percent < 25; });
        EXPECT_TRUE(outcome.cancelled);
        EXPECT_GE(outcome.finished, 4);
        EXPECT_LT(outcome.finished, 16);
        int finished = 0;
        for (const mx::solar::PanelOutcome& p : outcome.panels)
        {
            const std::string csv = mx::solar::shadingCsvPath(setup.shadingFolder, p.result.panel);
            if (p.cancelled)
            {
                EXPECT_FALSE(test::fileExists(csv));
                EXPECT_FALSE(test::fileExists(mx::solar::shadingKeyPath(csv)));
                continue;
            }
            ++finished;
            ASSERT_TRUE(p.analysed);
            const std::string text = test::readFile(csv);
            EXPECT_EQ(linesOf(text).size(), size_t(p.result.shading.DirectSun_Hours) + 1);
            EXPECT_EQ(text.back(), '\n');
            EXPECT_TRUE(test::fileExists(mx::solar::shadingKeyPath(csv)));
        }
        EXPECT_EQ(finished, outcome.finished);
    }
}

// A panel whose work throws (memory running out on a large run) used to end the program: on a
// worker it met no catch. The run stops as a cancel does, every worker is joined, and the outcome
// says why; finished panels keep their whole files.
TEST_F(PanelRun, PanelThatThrowsStopsTheRunWithItsReason)
{
    const auto query = setup.rays.query;
    setup.rays.query = [query](const double from[3], const double to[3], double skip, double hit[3])
    {
        if (std::abs(from[0] - 30.0) < 1.5) // the eleventh panel
            throw std::bad_alloc();
        return query(from, to, skip, hit);
    };
    for (const bool workers : {true, false})
    {
        SCOPED_TRACE(workers ? "workers" : "calling thread");
        setup.rays.threadSafe = workers;
        setup.threads = 3;
        setup.shadingFolder = home.makeFolder(workers ? "failing-w" : "failing-c");
        const std::vector<PANEL> row = rowOf(16);
        int lastPercent = -1;
        const mx::solar::RunOutcome outcome = run(row,
                                                  [&](int percent)
                                                  {
                                                      lastPercent = percent;
                                                      return true;
                                                  });
        EXPECT_EQ(outcome.failure, "not enough memory");
        EXPECT_FALSE(outcome.cancelled);
        EXPECT_LT(outcome.finished, 16);
        EXPECT_LT(lastPercent, 100);
        ASSERT_EQ(outcome.panels.size(), row.size());
        EXPECT_FALSE(outcome.panels[10].analysed);
        for (const mx::solar::PanelOutcome& p : outcome.panels)
        {
            const std::string csv = mx::solar::shadingCsvPath(setup.shadingFolder, p.result.panel);
            EXPECT_EQ(test::fileExists(mx::solar::shadingKeyPath(csv)), p.analysed);
        }
    }
}

// Hours the climate table has no line for add nothing; their count goes to the log and to the
// trace file.
TEST_F(PanelRun, HoursWithoutAClimateLineAreCountedAndTraced)
{
    const mx::solar::ClimateTable januaryOnly(
        std::vector<std::string>{"MM-DD,HH:MM,AvgBeamInclinedIrradiance,AvgDiffuseInclinedIrradiance,"
                                 "AvgReflectedIrradiance",
                                 "01-15,10:00,200.00,100.00,0.00"});
    setup.climate = &januaryOnly;
    std::FILE* previous = fp_prt;
    const std::string traceFile = home.file("trace.txt");
    fp_prt = std::fopen(traceFile.c_str(), "w");
    const mx::solar::PanelOutcome p = run({panelAt(5, 0, 0)}).panels[0];
    std::fclose(fp_prt);
    fp_prt = previous;

    EXPECT_EQ(p.missingClimateLines, p.result.shading.DirectSun_Hours - 1);
    EXPECT_NEAR(p.result.RawEnergy, 300 * 2.0 * 0.2 / 1000, 1e-9); // the one hour with a line only
    EXPECT_NE(
        p.log.find("Hours without a climate line (no energy): " + std::to_string(p.missingClimateLines)),
        std::string::npos);
    EXPECT_NE(test::readFile(traceFile).find("Panel 5/1: " + std::to_string(p.missingClimateLines) +
                                             " hours without a climate line"),
              std::string::npos);
}
