// The HTML analysis report of 500 panels: writing the report and its documentation page from a
// summary CSV with a 3 MB view picture beside it, and the whole report run over 500 panels
// whose shading results exist from an earlier run (reused, not recomputed).
#include "SolarSite.h"

#include "solar/HtmlReport.h"
#include "solar/HtmlText.h"
#include "solar/ReportRun.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

// With 25 panels to a row in panelAt, 500 fill 20 whole rows.
constexpr int kPanels = 500;

// Both benchmarks share this folder and it stays after the run. Callers append file names
// directly, so the returned path must keep its trailing slash.
std::string benchFolder()
{
    const std::string folder = (std::filesystem::temp_directory_path() / "mx_report_bench/").string();
    std::filesystem::create_directories(folder);
    return folder;
}

// Counts from zero in rows of 25: number 27 lies at x = 4.4, y = 1.5 and is named "28/2". Fields
// not set here stay zero.
PANEL panelAt(int number)
{
    PANEL p{};
    const double x = (number % 25) * 2.2, y = (number / 25) * 1.5;
    std::snprintf(p.Name, sizeof p.Name, "%d/%d", number + 1, number / 25 + 1);
    std::snprintf(p.ModuleType, sizeof p.ModuleType, "Mono 400 W");
    std::snprintf(p.Filename, sizeof p.Filename, "Panel-%d.dae", number + 1);
    // Half the one-metre slope, split by the 20 degree tilt: dz is about 0.171 and dy about 0.470.
    // The edge at y - dy is the lower one, which agrees with the azimuth of 180.
    const double dz = 0.5 * std::sin(20 * M_PI / 180), dy = 0.5 * std::cos(20 * M_PI / 180);
    p.CenterPoint = {x, y, 1, 0};
    p.Corners[0] = {x - 1, y - dy, 1 - dz, 0};
    p.Corners[1] = {x - 1, y + dy, 1 + dz, 0};
    p.Corners[2] = {x + 1, y + dy, 1 + dz, 0};
    p.Corners[3] = {x + 1, y - dy, 1 - dz, 0};
    p.DTilt = 20;
    p.DAzimuth = 180;
    p.Length = 2000;
    p.Width = 1000;
    p.Efficiency = 20;
    p.PanelPowerratingKW = 0.4;
    p.NOCT_C = 45;
    p.TempCoeff_Pmax_PercentPercent = -0.35;
    return p;
}

std::string climateFile(const std::string& folder)
{
    const std::string path = folder + "PVGIST_H.csv";
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // path is returned.
    std::ofstream(path, std::ios::binary) << bench::solarClimateText();
    return path;
}

mx::solar::ReportContext context()
{
    mx::solar::ReportContext c;
    c.latitude = 32.1;
    c.longitude = 35;
    c.country = "Israel";
    c.address = "Haifa, Haifa District, Israel";
    // The literal is split after the degree sign because a hex escape takes every hex digit that
    // follows, and would swallow the 06. The minutes agree with the latitude: 0.1 degree is 6
    // minutes.
    c.latitudeText = CleanHTMLText("32\xC2\xB0"
                                   "06'00.00\"N");
    c.longitudeText = CleanHTMLText("35\xC2\xB0"
                                    "00'00.00\"E");
    return c;
}

// Also writes the climate file and creates the shading folder, so the request is ready to run.
mx::solar::ReportRunRequest runRequest(const std::string& folder)
{
    mx::solar::ReportRunRequest q;
    for (int i = 0; i < kPanels; ++i)
        q.panels.push_back(panelAt(i));
    q.onlyCenter = false;
    q.optimizerType = 1;
    q.energyLossPercent = 10;
    q.hasCoordinateSystem = true;
    q.latitude = 32.1;
    q.longitude = 35;
    q.climateFile = climateFile(folder);
    q.summaryCsvPath = folder + "run.csv";
    q.setup.sunPathFolder = folder;
    q.setup.shadingFolder = folder + "SHADING/";
    std::filesystem::create_directories(q.setup.shadingFolder);
    // The same key on every call lets a later run find the earlier shading results.
    q.setup.identity = {"climate"};
    q.setup.rays.threadSafe = true;
    // A wall far to the west meets the rays towards a low western sun.
    q.setup.rays.query = [](const double from[3], const double to[3], double, double hit[3])
    {
        // For a segment 1000 long this is the x part of its unit direction. One reaching 800 to
        // the west gives -0.8 and is hit 20 along it, 16 west of its start; above -0.6 it passes
        // freely and hit is left unwritten.
        const double dx = (to[0] - from[0]) / 1000;
        if (dx > -0.6)
            return false;
        for (int a = 0; a < 3; ++a)
            hit[a] = from[a] + 20 * (to[a] - from[a]) / 1000;
        return true;
    };
    q.context = context();
    return q;
}

void BM_ReportFromSummary(benchmark::State& state)
{
    const std::string folder = benchFolder();
    mx::solar::ReportRunRequest q = runRequest(folder);
    // A name of its own keeps this summary apart from the run.csv of the other benchmark.
    q.summaryCsvPath = folder + "summary.csv";
    // One full run, outside the timing, produces the summary CSV that the loop turns into a page.
    const mx::solar::ReportRunOutcome first = mx::solar::runReport(q);
    if (first.reportPath.empty())
    {
        state.SkipWithError(first.message.c_str());
        return;
    }
    // Written after the run, so that nothing the run leaves under this name replaces it. It is one
    // byte repeated, not a decodable picture.
    std::ofstream(folder + "summary.jpg", std::ios::binary) << std::string(3000000, '\x5a');
    std::string error;
    size_t bytes = 0;
    for (auto _ : state)
    {
        const std::string path = mx::solar::writeHtmlReport(q.summaryCsvPath, context(), nullptr, error);
        benchmark::DoNotOptimize(path);
        bytes = std::filesystem::file_size(path);
    }
    state.counters["page_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_ReportFromSummary)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReportRunReusingShading(benchmark::State& state)
{
    const std::string folder = benchFolder();
    const mx::solar::ReportRunRequest q = runRequest(folder);
    // Untimed; it must use the same request as the loop, or the shading would be computed inside
    // the timing.
    mx::solar::runReport(q); // the earlier run whose shading results are reused
    for (auto _ : state)
    {
        const mx::solar::ReportRunOutcome out = mx::solar::runReport(q);
        if (out.reportPath.empty())
            state.SkipWithError(out.message.c_str());
        benchmark::DoNotOptimize(out.results.size());
    }
    state.counters["panels"] = kPanels;
}
BENCHMARK(BM_ReportRunReusingShading)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
