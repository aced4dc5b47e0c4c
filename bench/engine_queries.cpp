// Segment queries on a generated terrain of about one million triangles at UTM-sized
// coordinates: the engine's C call against raw rtcIntersect1 on an equal Embree scene, Embree's
// other storage layouts against the engine's (memory and speed), the shading analysis' load of
// 10 million 1000 m segments on two threads, memory per triangle, and the per-vertex calls among
// many layers.
#include "RawEmbree.h"

#include "engine/Engine.h"
#include "engine/ov3dx.h"
#include "engine/query/RayQueries.h"
#include "engine/scene/Scene.h"

#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr double kEast_m = 512000.0, kNorth_m = 5812000.0, kSize_m = 1000.0;
constexpr int kCells = 707; // 2 * 707 * 707 = 999,698 triangles
constexpr std::size_t kSegments = 1 << 20;
constexpr double kSegment_m = 1000.0;

double terrainHeight(double x, double y)
{
    return 100.0 + 8.0 * std::sin(x / 37.0) * std::cos(y / 23.0) + 0.01 * x;
}

long residentBytes()
{
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * 4096;
}

struct Fixture
{
    std::vector<double> from, to; // kSegments x 3
    long sceneBytes = 0, queryBytes = 0;
    std::size_t triangles = 0;

    Fixture()
    {
        const long before = residentBytes();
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
        layer.positions.shrink_to_fit();
        layer.triangles.shrink_to_fit();
        layer.touch();
        triangles = layer.faceCount();
        const long afterScene = residentBytes();
        mx::engine::instance().rays().commit();
        queryBytes = residentBytes() - afterScene;
        sceneBytes = afterScene - before;

        // Segments start just above the ground and run 1000 m towards a random sun or down.
        std::mt19937_64 rng(12345);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        from.resize(3 * kSegments);
        to.resize(3 * kSegments);
        for (std::size_t s = 0; s < kSegments; ++s)
        {
            const double x = kEast_m + 100 + 800 * u(rng), y = kNorth_m + 100 + 800 * u(rng);
            const double azimuth = 2 * M_PI * u(rng), elevation = (-30.0 + 90.0 * u(rng)) * M_PI / 180.0;
            const double p[3] = {x, y, terrainHeight(x, y) + 0.5};
            const double d[3] = {std::sin(azimuth) * std::cos(elevation),
                                 std::cos(azimuth) * std::cos(elevation), std::sin(elevation)};
            for (int a = 0; a < 3; ++a)
            {
                from[3 * s + a] = p[a];
                to[3 * s + a] = p[a] + kSegment_m * d[a];
            }
        }
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_Ov3dSegment(benchmark::State& state)
{
    Fixture& f = fixture();
    std::size_t s = 0, hits = 0;
    for (auto _ : state)
    {
        double hit[3];
        hits += Ov3d_Get_Line_Mesh_Intersection_Point(&f.from[3 * s], &f.to[3 * s], 0.05, hit, 0) > 0;
        benchmark::DoNotOptimize(hit);
        s = (s + 1) & (kSegments - 1);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit_ratio"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_Ov3dSegment);

// How Embree stores the search structure: the device's choice of leaf layout, the scene flags and
// whether the faces go in as triangles or as quads (the terrain's pairs of triangles that share
// a diagonal). The first is the engine's.
struct Layout
{
    const char* name;
    const char* deviceConfig;
    bool quads;
    RTCSceneFlags flags;
};
const Layout kLayouts[] = {
    {"triangles (the engine's)", "", false, RTC_SCENE_FLAG_NONE},
    {"indexed triangles, 8-wide", "tri_accel=bvh8.triangle4i", false, RTC_SCENE_FLAG_NONE},
    {"compact triangles", "", false, RTC_SCENE_FLAG_COMPACT},
    {"quads", "", true, RTC_SCENE_FLAG_NONE},
    {"compact quads", "", true, RTC_SCENE_FLAG_COMPACT},
};

// The same terrain in a plain Embree scene (one geometry, no instance), with rays prepared as
// floats around the same origin: the cost of Embree alone.
struct RawScene
{
    RTCDevice device;
    RTCScene scene;
    std::vector<float> rays = std::vector<float>(7 * kSegments); // origin, unit direction, length
    std::atomic<long long> embreeBytes{0};                       // what Embree allocated for it
    std::vector<float> vertices;                                 // read where they are
    std::vector<std::uint32_t> corners;

    static bool countBytes(void* self, ssize_t bytes, bool)
    {
        static_cast<RawScene*>(self)->embreeBytes += bytes;
        return true;
    }

    explicit RawScene(const Fixture& f, const Layout& layout = kLayouts[0])
        : device(rtcNewDevice(layout.deviceConfig)), scene(nullptr)
    {
        rtcSetDeviceMemoryMonitorFunction(device, &RawScene::countBytes, this);
        scene = rtcNewScene(device);
        const auto& layer = mx::engine::instance().scene().layer(0);
        rtcSetSceneBuildQuality(scene, RTC_BUILD_QUALITY_HIGH);
        rtcSetSceneFlags(scene, layout.flags);
        double mm[6];
        mx::engine::instance().scene().extent(mm);
        const double origin[3] = {(mm[0] + mm[1]) / 2, (mm[2] + mm[3]) / 2, (mm[4] + mm[5]) / 2};
        RTCGeometry geom =
            rtcNewGeometry(device, layout.quads ? RTC_GEOMETRY_TYPE_QUAD : RTC_GEOMETRY_TYPE_TRIANGLE);
        vertices.resize(layer.positions.size() + 1); // room for Embree's 16-byte loads
        for (std::size_t i = 0; i < layer.positions.size(); ++i)
            vertices[i] = static_cast<float>(layer.positions[i] - origin[i % 3]);
        rtcSetSharedGeometryBuffer(geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, vertices.data(), 0,
                                   3 * sizeof(float), layer.vertexCount());
        const auto& t = layer.triangles;
        if (layout.quads)
        {
            // Faces 2k = (a, b, d) and 2k + 1 = (a, d, c) share the diagonal a-d: Embree's quad
            // (b, d, c, a) splits into (b, d, a) and (c, a, d), the same two triangles.
            for (std::size_t q = 0; q < layer.faceCount() / 2; ++q)
                corners.insert(corners.end(), {t[6 * q + 1], t[6 * q + 2], t[6 * q + 5], t[6 * q]});
            rtcSetSharedGeometryBuffer(geom, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT4, corners.data(), 0,
                                       4 * sizeof(std::uint32_t), corners.size() / 4);
        }
        else
        {
            corners.assign(t.begin(), t.end());
            rtcSetSharedGeometryBuffer(geom, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, corners.data(), 0,
                                       3 * sizeof(std::uint32_t), corners.size() / 3);
        }
        rtcCommitGeometry(geom);
        rtcAttachGeometry(scene, geom);
        rtcReleaseGeometry(geom);
        rtcCommitScene(scene);
        for (std::size_t s = 0; s < kSegments; ++s)
        {
            double d[3], len = 0;
            for (int a = 0; a < 3; ++a)
            {
                d[a] = f.to[3 * s + a] - f.from[3 * s + a];
                len += d[a] * d[a];
            }
            len = std::sqrt(len);
            for (int a = 0; a < 3; ++a)
            {
                rays[7 * s + a] = static_cast<float>(f.from[3 * s + a] - origin[a]);
                rays[7 * s + 3 + a] = static_cast<float>(d[a] / len);
            }
            rays[7 * s + 6] = static_cast<float>(len);
        }
    }
    ~RawScene()
    {
        rtcReleaseScene(scene);
        rtcReleaseDevice(device);
    }

    // 1 when segment s hits.
    int intersect(std::size_t s) const
    {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRayHit rh{};
        const float* r = &rays[7 * s];
        rh.ray.org_x = r[0], rh.ray.org_y = r[1], rh.ray.org_z = r[2];
        rh.ray.dir_x = r[3], rh.ray.dir_y = r[4], rh.ray.dir_z = r[5];
        rh.ray.tnear = 0.05f;
        rh.ray.tfar = r[6];
        rh.ray.mask = 0xFFFFFFFFu;
        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(scene, &context, &rh);
        benchmark::DoNotOptimize(rh);
        return rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    }

    // 16 segments from s on through one occlusion packet; how many are blocked.
    int occluded16(std::size_t s) const
    {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        alignas(64) int valid[16];
        alignas(64) RTCRay16 packet{};
        for (int k = 0; k < 16; ++k)
        {
            const float* r = &rays[7 * (s + k)];
            valid[k] = -1;
            packet.org_x[k] = r[0], packet.org_y[k] = r[1], packet.org_z[k] = r[2];
            packet.dir_x[k] = r[3], packet.dir_y[k] = r[4], packet.dir_z[k] = r[5];
            packet.tnear[k] = 0.05f;
            packet.tfar[k] = r[6];
            packet.mask[k] = 0xFFFFFFFFu;
        }
        rtcOccluded16(valid, scene, &context, &packet);
        int blocked = 0;
        for (int k = 0; k < 16; ++k)
            blocked += packet.tfar[k] < 0;
        return blocked;
    }
};

RawScene& rawScene()
{
    static RawScene raw(fixture());
    return raw;
}

void BM_RawRtcIntersect1(benchmark::State& state)
{
    const RawScene& raw = rawScene();
    std::size_t s = 0, hits = 0;
    for (auto _ : state)
    {
        hits += raw.intersect(s);
        s = (s + 1) & (kSegments - 1);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["hit_ratio"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_RawRtcIntersect1);

// The engine's C call over raw rtcIntersect1, on this thread's processor time. Each batch runs on
// fresh segments, the two take turns at going first, and ratio is the median of the batches':
// the load of other programs and the caches' warmth fall on both alike. Argument 1 times a
// second raw scene instead of the engine: how far from 1 two equal searches come on this
// machine (where their memory lies counts too).
void BM_SegmentOverRawRatio(benchmark::State& state)
{
    Fixture& f = fixture();
    const RawScene& raw = rawScene();
    const bool control = state.range(0) == 1;
    static RawScene* second = nullptr;
    if (control && !second)
        second = new RawScene(f);
    constexpr std::size_t kBatch = 4096;
    std::vector<double> ratios;
    double seconds[2] = {0, 0};
    std::size_t block = 0;
    for (auto _ : state)
    {
        double batch[2];
        for (int turn = 0; turn < 2; ++turn)
        {
            const int which = (turn + static_cast<int>(block)) % 2; // 0 the engine, 1 raw Embree
            const std::size_t s = ((2 * block + which) * kBatch) & (kSegments - 1);
            const double t0 = bench::threadSeconds();
            if (which == 1)
                for (std::size_t k = 0; k < kBatch; ++k)
                    benchmark::DoNotOptimize(raw.intersect(s + k));
            else if (control)
                for (std::size_t k = 0; k < kBatch; ++k)
                    benchmark::DoNotOptimize(second->intersect(s + k));
            else
                for (std::size_t k = 0; k < kBatch; ++k)
                {
                    double hit[3];
                    benchmark::DoNotOptimize(Ov3d_Get_Line_Mesh_Intersection_Point(
                        &f.from[3 * (s + k)], &f.to[3 * (s + k)], 0.05, hit, 0));
                }
            batch[which] = bench::threadSeconds() - t0;
            seconds[which] += batch[which];
        }
        ratios.push_back(batch[0] / batch[1]);
        ++block;
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio"] = ratios[ratios.size() / 2];
    state.counters["first_ns"] = 1e9 * seconds[0] / double(kBatch * ratios.size());
    state.counters["raw_ns"] = 1e9 * seconds[1] / double(kBatch * ratios.size());
}
BENCHMARK(BM_SegmentOverRawRatio)->Arg(0)->Arg(1)->Iterations(1000)->Unit(benchmark::kMillisecond);

// Each layout of kLayouts against the engine's, on raw Embree scenes of the same terrain: the
// bytes per triangle of Embree's structure, those of the buffers the layout needs beside the
// scene's own arrays (the float vertices, and for quads their own corner list), and the median over
// alternating batches of the nearest-hit and occlusion-packet times over those of the engine's layout, on
// this thread's processor time.
void BM_LayoutOverEngineLayout(benchmark::State& state)
{
    Fixture& f = fixture();
    const RawScene& engineLayout = rawScene();
    const Layout& layout = kLayouts[state.range(0)];
    RawScene other(f, layout);
    if (rtcGetDeviceError(other.device) != RTC_ERROR_NONE)
    {
        state.SkipWithError("Embree refused this layout here");
        return;
    }
    constexpr std::size_t kBatch = 4096;
    std::vector<double> nearest, packets;
    std::size_t block = 0;
    for (auto _ : state)
    {
        double single[2], packet[2];
        for (int turn = 0; turn < 2; ++turn)
        {
            const int which = (turn + static_cast<int>(block)) % 2; // 0 the engine's layout, 1 the other
            const RawScene& raw = which == 0 ? engineLayout : other;
            const std::size_t s = ((2 * block + which) * kBatch) & (kSegments - 1);
            double t0 = bench::threadSeconds();
            for (std::size_t k = 0; k < kBatch; ++k)
                benchmark::DoNotOptimize(raw.intersect(s + k));
            single[which] = bench::threadSeconds() - t0;
            t0 = bench::threadSeconds();
            for (std::size_t k = 0; k < kBatch; k += 16)
                benchmark::DoNotOptimize(raw.occluded16(s + k));
            packet[which] = bench::threadSeconds() - t0;
        }
        nearest.push_back(single[1] / single[0]);
        packets.push_back(packet[1] / packet[0]);
        ++block;
    }
    auto median = [](std::vector<double>& v)
    {
        std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
        return v[v.size() / 2];
    };
    const double n = double(f.triangles);
    state.SetLabel(layout.name);
    state.counters["embree_B_per_triangle"] = double(other.embreeBytes.load()) / n;
    state.counters["engine_layout_B_per_triangle"] = double(engineLayout.embreeBytes.load()) / n;
    state.counters["buffers_B_per_triangle"] =
        double(sizeof(float) * other.vertices.size() + (layout.quads ? 4 * other.corners.size() : 0)) / n;
    state.counters["nearest_ratio"] = median(nearest);
    state.counters["packet_ratio"] = median(packets);
}
BENCHMARK(BM_LayoutOverEngineLayout)->DenseRange(0, 4)->Iterations(400)->Unit(benchmark::kMillisecond);

// Ten million segments split over two worker threads querying one snapshot through the C
// interface, as the shading analysis does.
void BM_TenMillionSegmentsTwoThreads(benchmark::State& state)
{
    Fixture& f = fixture();
    Ov3dQuerySnapshot* snapshot = Ov3d_Query_Snapshot_Create();
    constexpr std::size_t kTotal = 10'000'000;
    std::size_t hits[2] = {0, 0};
    for (auto _ : state)
    {
        auto work = [&](int t)
        {
            std::size_t found = 0; // per thread: no shared cache line while counting
            for (std::size_t k = t; k < kTotal; k += 2)
            {
                const std::size_t s = k & (kSegments - 1);
                double hit[3];
                found += Ov3d_Query_Snapshot_Segment(snapshot, &f.from[3 * s], &f.to[3 * s], 0.05, hit, 0);
            }
            hits[t] = found;
        };
        std::thread a(work, 0), b(work, 1);
        a.join();
        b.join();
        benchmark::DoNotOptimize(hits);
    }
    Ov3d_Query_Snapshot_Release(snapshot);
    state.SetItemsProcessed(state.iterations() * kTotal);
    state.counters["hit_ratio"] = double(hits[0] + hits[1]) / double(kTotal);
}
BENCHMARK(BM_TenMillionSegmentsTwoThreads)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// A panel (a two-triangle layer) added to the terrain scene, then one segment query: what the
// placement of one more panel costs while the terrain stays. The argument is the number of
// panels already placed; the added one is removed again outside the timing.
void BM_AddPanelLayerThenQuery(benchmark::State& state)
{
    Fixture& f = fixture();
    auto& scene = mx::engine::instance().scene();
    auto addPanel = [&](const std::string& name, int k)
    {
        const double x = kEast_m + 100 + (k % 40) * 2.0, y = kNorth_m + 100 + (k / 40) * 2.0;
        const double z = terrainHeight(x, y) + 3.0;
        auto& panel = scene.addLayer(name);
        panel.positions = {x, y, z, x + 1.7, y, z, x + 1.7, y + 1.0, z, x, y + 1.0, z};
        panel.triangles = {0, 1, 2, 0, 2, 3};
        panel.touch();
    };
    const int present = static_cast<int>(state.range(0));
    for (int k = 0; k < present; ++k)
        addPanel("P" + std::to_string(k) + "_panel", k);
    double hit[3];
    Ov3d_Get_Line_Mesh_Intersection_Point(&f.from[0], &f.to[0], 0.05, hit, 0); // all committed
    std::size_t s = 0;
    for (auto _ : state)
    {
        addPanel("Q_panel", present);
        benchmark::DoNotOptimize(
            Ov3d_Get_Line_Mesh_Intersection_Point(&f.from[3 * s], &f.to[3 * s], 0.05, hit, 0));
        s = (s + 1) & (kSegments - 1);
        state.PauseTiming();
        scene.deleteLayer("Q_panel");
        Ov3d_Get_Line_Mesh_Intersection_Point(&f.from[0], &f.to[0], 0.05, hit, 0);
        state.ResumeTiming();
    }
    for (int k = 0; k < present; ++k)
        scene.deleteLayer("P" + std::to_string(k) + "_panel");
    Ov3d_Get_Line_Mesh_Intersection_Point(&f.from[0], &f.to[0], 0.05, hit, 0);
}
BENCHMARK(BM_AddPanelLayerThenQuery)
    ->Arg(0)
    ->Arg(100)
    ->Arg(500)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

void BM_MemoryPerTriangle(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.triangles);
    state.counters["triangles"] = double(f.triangles);
    state.counters["scene_B_per_triangle"] = double(f.sceneBytes) / double(f.triangles);
    state.counters["embree_B_per_triangle"] = double(f.queryBytes) / double(f.triangles);
}
BENCHMARK(BM_MemoryPerTriangle)->Iterations(1);

// Reading and writing every point of one layer through the per-vertex C calls while the scene
// holds the given number of other layers: what the model shift of an added file and the vertex
// scans cost per call as the layer list grows.
void BM_PerVertexCallsAmongLayers(benchmark::State& state)
{
    constexpr int kPoints = 10000;
    auto& scene = mx::engine::instance().scene();
    const int others = static_cast<int>(state.range(0));
    for (int k = 0; k < others; ++k)
        scene.addLayer("O" + std::to_string(k) + "_panel").positions = {0, 0, 0, 1, 0, 0, 1, 1, 0};
    scene.addLayer("T_points").positions.assign(3 * kPoints, 1.0);
    double xyz[3];
    for (auto _ : state)
        for (int i = 0; i < kPoints; ++i)
        {
            Ov3d_GetVertex(i, "T_points", xyz);
            xyz[2] += 1e-3;
            Ov3d_SetVertex(i, "T_points", xyz);
        }
    state.SetItemsProcessed(state.iterations() * kPoints);
    scene.deleteLayer("T_points");
    for (int k = 0; k < others; ++k)
        scene.deleteLayer("O" + std::to_string(k) + "_panel");
}
BENCHMARK(BM_PerVertexCallsAmongLayers)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
