// The shading analysis of 500 panels with five test points each on a generated terrain of about
// one million triangles at UTM-sized coordinates (as in engine_queries), files included: once
// with the engine's C query on the calling thread, once on two worker threads through a query
// snapshot. Reports the segments cast and the time per segment.
#include "engine/Engine.h"
#include "engine/ov3dx.h"
#include "engine/query/RayQueries.h"
#include "engine/scene/Scene.h"
#include "solar/PanelAnalysis.h"
#include "solar/SunPath.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/resource.h>
#include <string>
#include <vector>

namespace
{

constexpr double kEast_m = 512000.0, kNorth_m = 5812000.0, kSize_m = 1000.0;
constexpr int kCells = 707; // 2 * 707 * 707 = 999,698 triangles

double terrainHeight(double x, double y)
{
    return 100.0 + 8.0 * std::sin(x / 37.0) * std::cos(y / 23.0) + 0.01 * x;
}

void buildTerrain()
{
    auto& layer = mx::engine::instance().scene().addLayer("terrain");
    const double step = kSize_m / kCells;
    for (int j = 0; j <= kCells; ++j)
        for (int i = 0; i <= kCells; ++i)
        {
            const double x = kEast_m + i * step, y = kNorth_m + j * step;
            layer.positions.insert(layer.positions.end(), {x, y, terrainHeight(x, y)});
        }
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i)
        {
            const std::uint32_t a = j * (kCells + 1) + i, b = a + 1, c = a + kCells + 1, d = c + 1;
            layer.triangles.insert(layer.triangles.end(), {a, b, d, a, d, c});
        }
    layer.touch();
    mx::engine::instance().rays().commit();
}

// 500 panels 2 m x 1 m tilted 30 deg to the south, 1 m above the ground, 30 m apart.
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

mx::solar::ClimateTable climate()
{
    std::vector<std::string> lines{"MM-DD,HH:MM,AvgBeamInclinedIrradiance,AvgDiffuseInclinedIrradiance,"
                                   "AvgReflectedIrradiance,AvgTemperature,AvgWindSpeed"};
    const int days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    char line[64];
    for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= days[m - 1]; ++d)
            for (int h = 0; h < 24; ++h)
            {
                std::snprintf(line, sizeof line, "%02d-%02d,%02d:00,300.00,100.00,0.00,22.0,2.0", m, d, h);
                lines.push_back(line);
            }
    return mx::solar::ClimateTable(lines);
}

struct Fixture
{
    std::vector<PANEL> panels;
    mx::solar::ClimateTable table = climate();
    mx::solar::SiteSunTable site{32, 35, 2025};
    std::string folder;
    int run = 0;

    Fixture()
    {
        buildTerrain();
        panels = ::panels();
        char pattern[] = "/tmp/mx-solar-bench-XXXXXX";
        folder = ::mkdtemp(pattern) ? std::string(pattern) + "/" : std::string("/tmp/");
    }
    ~Fixture()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    mx::solar::RunSetup setup(const mx::solar::RayCaster& rays)
    {
        mx::solar::RunSetup s;
        s.options.onlyCenter = false;
        s.options.optimizerType = 1;
        s.options.writeRayFile = true;
        // A new scene key every run: nothing is reused, every ray is cast.
        s.identity = {"climate", "run " + std::to_string(++run)};
        s.climate = &table;
        s.sunPathFolder = folder;
        s.shadingFolder = folder;
        if (std::getenv("MX_BENCH_FRESH_FOLDER"))
        {
            s.shadingFolder = folder + std::to_string(run) + "/";
            std::filesystem::create_directories(s.shadingFolder);
        }
        s.rays = rays;
        s.threads = 2;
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

void analyse(benchmark::State& state, const mx::solar::RayCaster& rays)
{
    Fixture& f = fixture();
    long long segments = 0;
    double seconds = 0, cpu = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processSeconds();
        const mx::solar::RunOutcome outcome =
            mx::solar::analyzePanels(f.panels, f.site, f.setup(rays), {}, nullptr);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cpu += processSeconds() - cpuStart;
        for (const auto& p : outcome.panels)
            segments += p.raysCast;
        benchmark::DoNotOptimize(outcome);
    }
    state.counters["segments"] = double(segments) / static_cast<double>(state.iterations());
    state.counters["ns_per_segment"] = seconds * 1e9 / double(segments);
    state.counters["cpu_ns_per_segment"] = cpu * 1e9 / double(segments);
}

void BM_FiveHundredPanels_EngineQueryCallingThread(benchmark::State& state)
{
    analyse(state, mx::solar::engineRayCaster());
}
BENCHMARK(BM_FiveHundredPanels_EngineQueryCallingThread)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// Two worker threads casting through a query snapshot of the scene taken on this thread at the
// start of the run, as a report run does.
void BM_FiveHundredPanels_TwoWorkers(benchmark::State& state)
{
    fixture();
    analyse(state, mx::solar::engineSnapshotRayCaster());
}
BENCHMARK(BM_FiveHundredPanels_TwoWorkers)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// Everything but the rays: a query that never meets anything, on two workers (sun paths, energy,
// and the sun-path, shading and ray files of every panel).
void BM_FiveHundredPanels_WithoutRays(benchmark::State& state)
{
    mx::solar::RayCaster caster;
    caster.threadSafe = true;
    caster.query = [](const double*, const double*, double, double*) { return false; };
    analyse(state, caster);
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
    mx::solar::analyzePanels(f.panels, f.site, f.setup(recorder), {}, nullptr);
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
