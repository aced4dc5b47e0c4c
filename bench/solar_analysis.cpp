// The shading analysis of 500 panels with five test points each on the generated terrain of about
// one million triangles at UTM coordinates (bench/UtmTerrain.h, centred as an opened model is),
// files included: the report's analysis (climate file read and checked, every panel analysed)
// through a query snapshot on 1, 2 and 4 worker threads, with the speed-up over one thread; the
// same once with the engine's C query on the calling thread; once without rays; and the raw
// query on the very segments the analysis casts.
#include "UtmTerrain.h"

#include "platform/TextUtil.h"
#include "solar/PanelAnalysis.h"
#include "solar/ReportRun.h"
#include "solar/SunPath.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/resource.h>
#include <string>
#include <vector>

namespace
{

using bench::kEast_m;
using bench::kNorth_m;
using bench::terrainHeight;

// The site of the terrain (UTM zone 33 north, near 52.4 N 15.2 E).
constexpr double kLatitude = 52.4, kLongitude = 15.2;

// 500 panels 2 m x 1 m tilted 30 deg to the south, 1 m above the ground, 30 m apart (project
// coordinates).
std::vector<PANEL> panels()
{
    std::vector<PANEL> result;
    const double dz = 0.5 * std::sin(M_PI / 6), dy = 0.5 * std::cos(M_PI / 6);
    for (int k = 0; k < 500; ++k)
    {
        PANEL p{};
        std::snprintf(p.Name, sizeof p.Name, "%d/1", k + 1);
        std::strcpy(p.ModuleType, "M400");
        std::snprintf(p.Filename, sizeof p.Filename, "Panel-%d_1.dae", k + 1);
        const double x = kEast_m + 150 + 30 * (k % 25), y = kNorth_m + 150 + 30 * (k / 25);
        p.CenterPoint = {x, y, terrainHeight(x, y) + 1.0, 0};
        p.Corners[0] = {x - 1, y - dy, p.CenterPoint.Z - dz, 0};
        p.Corners[1] = {x - 1, y + dy, p.CenterPoint.Z + dz, 0};
        p.Corners[2] = {x + 1, y + dy, p.CenterPoint.Z + dz, 0};
        p.Corners[3] = {x + 1, y - dy, p.CenterPoint.Z - dz, 0};
        p.DTilt = 30;
        p.DAzimuth = 180;
        p.Length = 2000;
        p.Width = 1000;
        p.Thickness = 40;
        p.Efficiency = 21;
        p.PanelPowerratingKW = 0.4;
        p.NOCT_C = 45;
        p.TempCoeff_Pmax_PercentPercent = -0.35;
        result.push_back(p);
    }
    return result;
}

// Every hour of a leap year: beam 300, diffuse 100, 22 deg C.
std::string climateText()
{
    std::string text = "MM-DD,HH:MM,AvgBeamInclinedIrradiance,AvgDiffuseInclinedIrradiance,"
                       "AvgReflectedIrradiance,AvgTemperature,AvgWindSpeed\r\n";
    const int days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    char line[64];
    for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= days[m - 1]; ++d)
            for (int h = 0; h < 24; ++h)
            {
                std::snprintf(line, sizeof line, "%02d-%02d,%02d:00,300.00,100.00,0.00,22.0,2.0\r\n", m, d,
                              h);
                text += line;
            }
    return text;
}

struct Fixture
{
    std::vector<PANEL> panels;
    mx::solar::ClimateTable table;
    mx::solar::SiteSunTable site{kLatitude, kLongitude, 2025};
    std::string folder, climateFile;
    int run = 0;

    Fixture() : table(lines(climateText()))
    {
        bench::addUtmTerrainAndView();
        panels = ::panels();
        // MX_BENCH_FOLDER=/dev/shm measures the analysis without the disk: a run writes some
        // 300 MB of sun-path, shading and ray files and then syncs the file system.
        const char* base = std::getenv("MX_BENCH_FOLDER");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/mx-solar-bench-XXXXXX";
        folder = ::mkdtemp(pattern.data()) ? pattern + "/" : std::string("/tmp/");
        climateFile = folder + "PVGIST_H.csv";
        std::ofstream(climateFile, std::ios::binary) << climateText();
    }
    ~Fixture()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    static std::vector<std::string> lines(const std::string& text)
    {
        std::vector<std::string> out;
        for (size_t start = 0, end; start < text.size(); start = end + 2)
        {
            end = text.find("\r\n", start);
            out.push_back(text.substr(start, end - start));
        }
        return out;
    }
    mx::solar::RunSetup setup(const mx::solar::RayCaster& rays, int threads)
    {
        mx::solar::RunSetup s;
        s.options.onlyCenter = false;
        s.options.optimizerType = 1;
        s.options.writeRayFile = true;
        // A new scene key every run: nothing is reused, every ray is cast.
        s.identity = {"climate", "run " + std::to_string(++run)};
        s.climate = &table;
        for (int axis = 0; axis < 3; ++axis) // the model shift the terrain was centred by
            s.shift[axis] = OriginalobjectCenter[axis];
        s.sunPathFolder = folder;
        s.shadingFolder = folder;
        if (std::getenv("MX_BENCH_FRESH_FOLDER"))
        {
            s.shadingFolder = folder + std::to_string(run) + "/";
            std::filesystem::create_directories(s.shadingFolder);
        }
        s.rays = rays;
        s.threads = threads;
        return s;
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

// Processor time of the whole process, every thread [s].
double processSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

struct Timing
{
    long long segments = 0;
    double seconds = 0, cpu = 0;
};

void report(benchmark::State& state, const Timing& t)
{
    state.counters["segments"] = double(t.segments) / static_cast<double>(state.iterations());
    state.counters["ns_per_segment"] = t.seconds * 1e9 / double(t.segments);
    state.counters["cpu_ns_per_segment"] = t.cpu * 1e9 / double(t.segments);
}

void analyse(benchmark::State& state, const mx::solar::RayCaster& rays, int threads)
{
    Fixture& f = fixture();
    Timing t;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processSeconds();
        const mx::solar::RunOutcome outcome =
            mx::solar::analyzePanels(f.panels, f.site, f.setup(rays, threads), {}, nullptr);
        t.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        t.cpu += processSeconds() - cpuStart;
        for (const auto& p : outcome.panels)
            t.segments += p.raysCast;
        benchmark::DoNotOptimize(outcome);
    }
    report(state, t);
}

// The report's analysis as the "Detailed report" job runs it on its worker: the climate file
// read and checked for the site, then every panel through a query snapshot taken at the start,
// on state.range(0) threads. The machine may be shared: "best_s" is the fastest of the runs, and
// "speedup" the fastest run on one thread over the fastest on this many.
void BM_ReportAnalysis(benchmark::State& state)
{
    static std::map<int, double> bestByThreads;
    Fixture& f = fixture();
    const int threads = static_cast<int>(state.range(0));
    mx::solar::ReportRunRequest q;
    q.panels = f.panels;
    q.hasCoordinateSystem = true;
    q.latitude = kLatitude;
    q.longitude = kLongitude;
    q.climateFile = f.climateFile;
    Timing t;
    double best = 1e30;
    for (auto _ : state)
    {
        q.setup = f.setup(mx::solar::engineSnapshotRayCaster(), threads);
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processSeconds();
        const mx::solar::ReportAnalysis analysis = mx::solar::analyseReport(q, {});
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::min(best, seconds);
        t.seconds += seconds;
        t.cpu += processSeconds() - cpuStart;
        if (!analysis.message.empty())
            state.SkipWithError(analysis.message.c_str());
        for (const auto& p : analysis.run.panels)
            t.segments += p.raysCast;
        benchmark::DoNotOptimize(analysis);
    }
    report(state, t);
    state.counters["best_s"] = best;
    bestByThreads[threads] = best;
    if (bestByThreads.count(1))
    {
        const double speedup = bestByThreads[1] / best;
        state.counters["speedup"] = speedup;
        state.counters["speedup_per_thread"] = speedup / threads;
    }
}
BENCHMARK(BM_ReportAnalysis)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

void BM_FiveHundredPanels_EngineQueryCallingThread(benchmark::State& state)
{
    analyse(state, mx::solar::engineRayCaster(), 1);
}
BENCHMARK(BM_FiveHundredPanels_EngineQueryCallingThread)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// Everything but the rays: a query that never meets anything, on two workers (sun paths, energy,
// and the sun-path, shading and ray files of every panel).
void BM_FiveHundredPanels_WithoutRays(benchmark::State& state)
{
    mx::solar::RayCaster caster;
    caster.threadSafe = true;
    caster.query = [](const double*, const double*, double, double*) { return false; };
    analyse(state, caster, 2);
}
BENCHMARK(BM_FiveHundredPanels_WithoutRays)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The raw engine query on a sample of the very segments the analysis casts (every 16th), for the
// time per segment the analysis adds to it.
void BM_SameSegmentsRawQuery(benchmark::State& state)
{
    Fixture& f = fixture();
    std::vector<double> segments;
    long long seen = 0;
    mx::solar::RayCaster recorder;
    recorder.threadSafe = false;
    recorder.query = [&](const double from[3], const double to[3], double, double*)
    {
        if (seen++ % 16 == 0)
            segments.insert(segments.end(), {from[0], from[1], from[2], to[0], to[1], to[2]});
        return false;
    };
    mx::solar::analyzePanels(f.panels, f.site, f.setup(recorder, 1), {}, nullptr);
    const size_t count = segments.size() / 6;
    size_t s = 0, hits = 0;
    for (auto _ : state)
    {
        double hit[3];
        hits +=
            Ov3d_Get_Line_Mesh_Intersection_Point(&segments[6 * s], &segments[6 * s + 3], 0.5, hit, 1) > 0;
        benchmark::DoNotOptimize(hit);
        s = (s + 1) % count;
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit_ratio"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_SameSegmentsRawQuery);

} // namespace

BENCHMARK_MAIN();
