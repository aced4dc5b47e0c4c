// What panels in the scene and packets of occlusion queries do to the shading analysis' segment
// queries, on a generated terrain of about one million triangles at UTM-sized coordinates with
// 500 panels, and with 2,000 (2 m x 1 m boxes of 12 triangles, 30 m apart, 1 m above the ground).
// The segments are the analysis' kind: from the panels' centres and corners 1000 m towards the
// sun, 0.5 m skipped. Each ratio is measured in one run: the two sides take turns on batches of
// fresh segments, on this thread's processor time, and the median batch ratio is reported, so the
// load of other programs falls on both alike.
#include "RawEmbree.h"

#include "engine/query/RayQueries.h"
#include "engine/scene/Scene.h"

#include <benchmark/benchmark.h>
#include <embree3/rtcore.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

constexpr double kEast_m = 512000.0, kNorth_m = 5812000.0, kSize_m = 1000.0;
constexpr int kCells = 707; // 2 * 707 * 707 = 999,698 triangles
constexpr int kPanels = 500;
constexpr std::size_t kSegments = 1 << 20;
constexpr std::size_t kBatch = 4096;

double terrainHeight(double x, double y)
{
    return 100.0 + 8.0 * std::sin(x / 37.0) * std::cos(y / 23.0) + 0.01 * x;
}

void addTerrain(mx::engine::Scene& scene)
{
    auto& layer = scene.addLayer("terrain");
    std::vector<double> p;
    std::vector<std::uint32_t> t;
    const double step = kSize_m / kCells;
    for (int j = 0; j <= kCells; ++j)
        for (int i = 0; i <= kCells; ++i)
        {
            const double x = kEast_m + i * step, y = kNorth_m + j * step;
            p.insert(p.end(), {x, y, terrainHeight(x, y)});
        }
    for (int j = 0; j < kCells; ++j)
        for (int i = 0; i < kCells; ++i)
        {
            const std::uint32_t a = j * (kCells + 1) + i, b = a + 1, c = a + kCells + 1, d = c + 1;
            t.insert(t.end(), {a, b, d, a, d, c});
        }
    layer.positions = std::move(p);
    layer.triangles = std::move(t);
    layer.touch();
}

// Centre of panel k, 1 m above the ground.
void panelCentre(int k, double c[3])
{
    c[0] = kEast_m + 150 + 30 * (k % 25);
    c[1] = kNorth_m + 150 + 30 * (k / 25);
    c[2] = terrainHeight(c[0], c[1]) + 1.0;
}

// A 2 m x 1 m x 40 mm box tilted 30 degrees to the south: 8 corners, 12 triangles.
void addPanel(mx::engine::Scene& scene, int k)
{
    double c[3];
    panelCentre(k, c);
    const double dz = 0.5 * std::sin(M_PI / 6), dy = 0.5 * std::cos(M_PI / 6), th = 0.04;
    auto& layer = scene.addLayer("P" + std::to_string(k + 1) + "_" + std::to_string(k + 1) + "_1_geometry");
    std::vector<double> p;
    constexpr double kCorner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (double h : {0.0, th})
        for (const auto& q : kCorner)
            p.insert(p.end(), {c[0] + q[0], c[1] + q[1] * dy, c[2] + q[1] * dz + h});
    layer.positions = std::move(p);
    layer.triangles = {0, 2, 1, 0, 3, 2, 4, 5, 6, 4, 6, 7, 0, 1, 5, 0, 5, 4,
                       1, 2, 6, 1, 6, 5, 2, 3, 7, 2, 7, 6, 3, 0, 4, 3, 4, 7};
    layer.touch();
}

struct Variant
{
    mx::engine::Scene scene;
    std::unique_ptr<mx::engine::RayQueries> rays;
    std::shared_ptr<const mx::engine::RaySnapshot> snapshot;
    explicit Variant(int panels)
    {
        addTerrain(scene);
        for (int k = 0; k < panels; ++k)
            addPanel(scene, k);
        rays = std::make_unique<mx::engine::RayQueries>(scene);
        snapshot = rays->snapshot();
    }
};

// A segment as the analysis hands it to the packets: seven doubles, from, to and the skip [m].
struct Segment
{
    double from[3];
    double to[3];
    double skip_m;
};
static_assert(sizeof(Segment) == 7 * sizeof(double));

// The same terrain as a plain Embree scene (one geometry, no instance) with rays prepared as
// floats around the same origin: the cost of Embree alone.
struct Raw
{
    double origin[3] = {kEast_m + kSize_m / 2, kNorth_m + kSize_m / 2, 100};
    bench::RawEmbreeScene embree;
    explicit Raw(const mx::engine::Layer& layer) : embree(layer, origin) {}
    int intersect(const Segment& s) const
    {
        RTCIntersectContext context;
        rtcInitIntersectContext(&context);
        RTCRayHit rh{};
        double d[3], len = 0;
        for (int a = 0; a < 3; ++a)
        {
            d[a] = s.to[a] - s.from[a];
            len += d[a] * d[a];
        }
        len = std::sqrt(len);
        rh.ray.org_x = static_cast<float>(s.from[0] - origin[0]);
        rh.ray.org_y = static_cast<float>(s.from[1] - origin[1]);
        rh.ray.org_z = static_cast<float>(s.from[2] - origin[2]);
        rh.ray.dir_x = static_cast<float>(d[0] / len);
        rh.ray.dir_y = static_cast<float>(d[1] / len);
        rh.ray.dir_z = static_cast<float>(d[2] / len);
        rh.ray.tnear = static_cast<float>(s.skip_m);
        rh.ray.tfar = static_cast<float>(len);
        rh.ray.mask = 0xFFFFFFFFu;
        rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
        rtcIntersect1(embree.scene, &context, &rh);
        return rh.hit.geomID != RTC_INVALID_GEOMETRY_ID;
    }
};

struct Fixture
{
    // The segments start among the first kPanels panels; the last variant adds three times as
    // many panel layers further north, to show whether a ray pays for panels it never meets.
    Variant bare{0}, withPanels{kPanels}, withMorePanels{4 * kPanels};
    Raw raw{bare.scene.layer(0)};
    // For each test point, its rays of consecutive sun hours, as the analysis casts them.
    std::vector<Segment> segments;
    Fixture()
    {
        std::mt19937_64 rng(2024);
        std::uniform_real_distribution<double> u(0.0, 1.0);
        segments.reserve(kSegments);
        while (segments.size() < kSegments)
        {
            const int k = static_cast<int>(u(rng) * kPanels) % kPanels;
            double c[3];
            panelCentre(k, c);
            const double corner = std::floor(u(rng) * 5);
            if (corner > 0)
            {
                c[0] += corner < 3 ? -1 : 1;
                c[1] += std::fmod(corner, 2) ? -0.43 : 0.43;
            }
            // A day of the year: the sun from east to west, as high as the season makes it.
            const double noon = 20 + 50 * u(rng);
            for (int h = 0; h < 16 && segments.size() < kSegments; ++h)
            {
                const double azimuth = (70 + 14.0 * h) * M_PI / 180;
                const double altitude = std::max(6.0, noon * std::sin(M_PI * (h + 0.5) / 16)) * M_PI / 180;
                Segment s{};
                for (int a = 0; a < 3; ++a)
                    s.from[a] = c[a];
                s.to[0] = c[0] + 1000 * std::sin(azimuth) * std::cos(altitude);
                s.to[1] = c[1] + 1000 * std::cos(azimuth) * std::cos(altitude);
                s.to[2] = c[2] + 1000 * std::sin(altitude);
                s.skip_m = 0.5;
                segments.push_back(s);
            }
        }
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

using Side = std::function<void(const Segment* s, std::size_t n)>;

// first over second, batch by batch in turns; median of the batch ratios.
void ratio(benchmark::State& state, const Side& first, const Side& second)
{
    const Fixture& f = fixture();
    std::vector<double> ratios;
    double seconds[2] = {0, 0};
    std::size_t block = 0;
    for (auto _ : state)
    {
        double batch[2];
        for (int turn = 0; turn < 2; ++turn)
        {
            const int which = (turn + static_cast<int>(block)) % 2;
            const std::size_t s = ((2 * block + static_cast<std::size_t>(which)) * kBatch) & (kSegments - 1);
            const double t0 = bench::threadSeconds();
            (which == 0 ? first : second)(&f.segments[s], kBatch);
            batch[which] = bench::threadSeconds() - t0;
            seconds[which] += batch[which];
        }
        ratios.push_back(batch[0] / batch[1]);
        ++block;
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["ratio"] = ratios[ratios.size() / 2];
    state.counters["first_ns"] = 1e9 * seconds[0] / double(kBatch * ratios.size());
    state.counters["second_ns"] = 1e9 * seconds[1] / double(kBatch * ratios.size());
}

Side nearest(const Variant& v)
{
    return [&v](const Segment* s, std::size_t n)
    {
        for (std::size_t k = 0; k < n; ++k)
            benchmark::DoNotOptimize(v.snapshot->nearestHit(s[k].from, s[k].to, s[k].skip_m));
    };
}

Side blocked(const Variant& v)
{
    return [&v](const Segment* s, std::size_t n)
    {
        std::uint8_t out[kBatch];
        benchmark::DoNotOptimize(v.snapshot->blocked(&s->from[0], n, out));
    };
}

Side raw()
{
    return [](const Segment* s, std::size_t n)
    {
        for (std::size_t k = 0; k < n; ++k)
            benchmark::DoNotOptimize(fixture().raw.intersect(s[k]));
    };
}

// The segment query with the 500 panels in the scene over the same query without them.
void BM_NearestHitPanelsOverNoPanels(benchmark::State& state)
{
    ratio(state, nearest(fixture().withPanels), nearest(fixture().bare));
}
BENCHMARK(BM_NearestHitPanelsOverNoPanels)->Iterations(400)->Unit(benchmark::kMillisecond);

// The same for the occlusion packets.
void BM_BlockedPanelsOverNoPanels(benchmark::State& state)
{
    ratio(state, blocked(fixture().withPanels), blocked(fixture().bare));
}
BENCHMARK(BM_BlockedPanelsOverNoPanels)->Iterations(400)->Unit(benchmark::kMillisecond);

// The same segments with 2,000 panels in the scene over 500: the cost of panel layers a ray
// does not meet.
void BM_NearestHitFourTimesThePanels(benchmark::State& state)
{
    ratio(state, nearest(fixture().withMorePanels), nearest(fixture().withPanels));
}
BENCHMARK(BM_NearestHitFourTimesThePanels)->Iterations(400)->Unit(benchmark::kMillisecond);

void BM_BlockedFourTimesThePanels(benchmark::State& state)
{
    ratio(state, blocked(fixture().withMorePanels), blocked(fixture().withPanels));
}
BENCHMARK(BM_BlockedFourTimesThePanels)->Iterations(400)->Unit(benchmark::kMillisecond);

// The engine's queries (with the panels in the scene) over raw rtcIntersect1 on the terrain.
void BM_NearestHitOverRawIntersect1(benchmark::State& state)
{
    ratio(state, nearest(fixture().withPanels), raw());
}
BENCHMARK(BM_NearestHitOverRawIntersect1)->Iterations(400)->Unit(benchmark::kMillisecond);

void BM_BlockedOverRawIntersect1(benchmark::State& state)
{
    ratio(state, blocked(fixture().withPanels), raw());
}
BENCHMARK(BM_BlockedOverRawIntersect1)->Iterations(400)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
