// The shading analysis of 500 panels with five test points each on the generated terrain of about
// one million triangles at UTM coordinates (bench/UtmTerrain.h, centred as an opened model is),
// files included: the report's analysis (climate file read and checked, every panel analysed)
// through a query snapshot on 1, 2 and 4 worker threads, with the speed-up over one thread; the
// same once with the engine's C query on the calling thread; once without rays; and the raw
// query on the very segments the analysis casts.
#include "RawEmbree.h"
#include "SolarSite.h"

#include "platform/TextUtil.h"
#include "solar/PanelAnalysis.h"
#include "solar/ReportRun.h"
#include "solar/SunPath.h"

#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <string>
#include <thread>
#include <vector>

namespace
{

using bench::kLatitude;
using bench::kLongitude;

struct Fixture
{
    std::vector<PANEL> panels;
    mx::solar::ClimateTable table;
    mx::solar::SiteSunTable site{kLatitude, kLongitude, 2025};
    std::string folder, climateFile;
    int run = 0;

    Fixture() : table(lines(bench::solarClimateText()))
    {
        bench::addUtmTerrainAndView();
        panels = bench::solarPanels();
        // MX_BENCH_FOLDER=/dev/shm measures the analysis without the disk: a run writes some
        // 300 MB of sun-path, shading and ray files and then syncs the file system.
        const char* base = std::getenv("MX_BENCH_FOLDER");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/mx-solar-bench-XXXXXX";
        folder = ::mkdtemp(pattern.data()) ? pattern + "/" : std::string("/tmp/");
        climateFile = folder + "PVGIST_H.csv";
        std::ofstream(climateFile, std::ios::binary) << bench::solarClimateText();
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
        // A new climate key every run: nothing is reused, every ray is cast.
        s.identity = {"climate of run " + std::to_string(++run)};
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
mx::solar::ReportRunRequest reportRequest(const std::vector<PANEL>& panels)
{
    mx::solar::ReportRunRequest q;
    q.panels = panels;
    q.hasCoordinateSystem = true;
    q.latitude = kLatitude;
    q.longitude = kLongitude;
    q.climateFile = fixture().climateFile;
    return q;
}

void BM_ReportAnalysis(benchmark::State& state)
{
    static std::map<int, double> bestByThreads;
    Fixture& f = fixture();
    const int threads = static_cast<int>(state.range(0));
    mx::solar::ReportRunRequest q = reportRequest(f.panels);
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

// The terrain of the engine's scene as a plain Embree scene in the local frame: the cost of
// Embree alone.
struct RawTerrain
{
    static constexpr double kLocal[3] = {0, 0, 0};
    bench::RawEmbreeScene embree{mx::engine::instance().scene().layer(0), kLocal};
};

// The report's analysis of the 500 panels (files, sun paths, energy, rays through the snapshot's
// occlusion packets) on 2 workers over raw rtcIntersect1 of every segment the analysis asks about
// (each test point towards each analysed sun hour, 0.5 m skipped) on 2 threads. The two take turns
// three times; "ratio" is the median of the three runs' ratios of elapsed time, so the load of
// other programs falls on both alike, and "cpu_ratio" the same of processor time (every thread),
// which other programs on the same cores do not reach. Run it on 2 cores (taskset -c 2,3).
// The panels as the report run finds them in the scene: each a box of 12 triangles from its
// corner rectangle 40 mm down along its normal, a layer of its own; removed again at the end.
class PanelLayers
{
public:
    explicit PanelLayers(const std::vector<PANEL>& panels)
    {
        auto& scene = mx::engine::instance().scene();
        for (const PANEL& p : panels)
        {
            double c[4][3];
            for (int k = 0; k < 4; ++k)
            {
                c[k][0] = p.Corners[k].X - OriginalobjectCenter[0];
                c[k][1] = p.Corners[k].Y - OriginalobjectCenter[1];
                c[k][2] = p.Corners[k].Z - OriginalobjectCenter[2];
            }
            const double u[3] = {c[3][0] - c[0][0], c[3][1] - c[0][1], c[3][2] - c[0][2]};
            const double v[3] = {c[1][0] - c[0][0], c[1][1] - c[0][1], c[1][2] - c[0][2]};
            double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            m_names.push_back(std::string(p.Filename) + "_geometry");
            auto& layer = scene.addLayer(m_names.back());
            for (double down : {0.0, p.Thickness / 1000.0})
                for (const auto& q : c)
                    for (int a = 0; a < 3; ++a)
                        layer.positions.push_back(q[a] - down * n[a] / length);
            layer.triangles = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                               1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
            layer.touch();
        }
        mx::engine::instance().rays().commit();
    }
    ~PanelLayers()
    {
        for (const std::string& name : m_names)
            mx::engine::instance().scene().deleteLayer(name);
        mx::engine::instance().rays().commit();
    }
    PanelLayers(const PanelLayers&) = delete;
    PanelLayers& operator=(const PanelLayers&) = delete;

private:
    std::vector<std::string> m_names;
};

// With state.range(0) = 1 the panels are in the scene as layers during the analysis (the raw
// side stays the terrain alone): what the panels add to the run.
void BM_ReportAnalysisOverRawIntersect1(benchmark::State& state)
{
    Fixture& f = fixture();
    std::unique_ptr<PanelLayers> panelLayers;
    if (state.range(0))
        panelLayers = std::make_unique<PanelLayers>(f.panels);
    // The segments of one run, each as a float origin, unit direction and length.
    std::vector<float> rays;
    std::mutex guard;
    mx::solar::RayCaster recorder;
    recorder.threadSafe = false;
    recorder.query = [&](const double from[3], const double to[3], double, double*)
    {
        const double d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
        const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const std::lock_guard<std::mutex> lock(guard);
        rays.insert(rays.end(), {float(from[0]), float(from[1]), float(from[2]), float(d[0] / length),
                                 float(d[1] / length), float(d[2] / length), float(length)});
        return false;
    };
    mx::solar::analyzePanels(f.panels, f.site, f.setup(recorder, 1), {}, nullptr);
    const std::size_t count = rays.size() / 7;
    static RawTerrain raw;
    const auto castRaw = [&](std::size_t first, std::size_t step)
    {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        std::size_t hits = 0;
        for (std::size_t k = first; k < count; k += step)
        {
            const float* r = &rays[7 * k];
            RTCRayHit rh{};
            rh.ray.org_x = r[0];
            rh.ray.org_y = r[1];
            rh.ray.org_z = r[2];
            rh.ray.dir_x = r[3];
            rh.ray.dir_y = r[4];
            rh.ray.dir_z = r[5];
            rh.ray.tnear = 0.5f;
            rh.ray.tfar = r[6];
            rh.ray.mask = 0xFFFFFFFFu;
            rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
            rtcIntersect1(raw.embree.scene, &context, &rh);
            hits += rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
        }
        return hits;
    };
    std::vector<double> ratios, cpuRatios;
    double analysisSeconds = 0, rawSeconds = 0;
    for (auto _ : state)
    {
        mx::solar::ReportRunRequest q = reportRequest(f.panels);
        q.setup = f.setup(mx::solar::engineSnapshotRayCaster(), 2);
        auto start = std::chrono::steady_clock::now();
        double cpuStart = processSeconds();
        benchmark::DoNotOptimize(mx::solar::analyseReport(q, {}));
        const double analysis =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double analysisCpu = processSeconds() - cpuStart;
        start = std::chrono::steady_clock::now();
        cpuStart = processSeconds();
        std::size_t hits[2] = {0, 0};
        std::thread second([&] { hits[1] = castRaw(1, 2); });
        hits[0] = castRaw(0, 2);
        second.join();
        benchmark::DoNotOptimize(hits);
        const double rawRun = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ratios.push_back(analysis / rawRun);
        cpuRatios.push_back(analysisCpu / (processSeconds() - cpuStart));
        analysisSeconds += analysis;
        rawSeconds += rawRun;
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(cpuRatios.begin(), cpuRatios.end());
    state.counters["ratio"] = ratios[ratios.size() / 2];
    state.counters["cpu_ratio"] = cpuRatios[cpuRatios.size() / 2];
    state.counters["analysis_s"] = analysisSeconds / double(ratios.size());
    state.counters["raw_s"] = rawSeconds / double(ratios.size());
    state.counters["segments"] = double(count);
}
BENCHMARK(BM_ReportAnalysisOverRawIntersect1)
    ->ArgName("panelsInScene")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

// The report's analysis of state.range(0) panels on 2 workers (files included); "best_s" is the
// fastest of three runs.
void BM_ReportAnalysisPanels(benchmark::State& state)
{
    const std::vector<PANEL> many = bench::solarPanels(static_cast<int>(state.range(0)));
    double best = 1e30;
    long long segments = 0;
    for (auto _ : state)
    {
        mx::solar::ReportRunRequest q = reportRequest(many);
        q.setup = fixture().setup(mx::solar::engineSnapshotRayCaster(), 2);
        const auto start = std::chrono::steady_clock::now();
        const mx::solar::ReportAnalysis analysis = mx::solar::analyseReport(q, {});
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!analysis.message.empty())
            state.SkipWithError(analysis.message.c_str());
        segments = 0;
        for (const auto& p : analysis.run.panels)
            segments += p.raysCast;
    }
    state.counters["best_s"] = best;
    state.counters["segments"] = double(segments);
}
BENCHMARK(BM_ReportAnalysisPanels)
    ->ArgName("panels")
    ->Arg(500)
    ->Arg(2000)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
