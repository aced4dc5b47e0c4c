// What one click and one rubber-band move cost on a generated terrain of about one million
// triangles at UTM-sized coordinates: the pick under the mouse with the coordinate read-out the
// click dispatcher shows, and the segment query between the band's points (line of sight).
#include "engine/Engine.h"
#include "engine/ov3dx.h"
#include "engine/query/RayQueries.h"
#include "engine/scene/Scene.h"
#include "shell/ModelState.h"
#include "view/ClickReadout.h"

#include "UtmTerrain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{

using namespace bench;

struct Terrain
{
    Terrain() { triangles = addUtmTerrainAndView(); }
    std::size_t triangles = 0;
};

// The click dispatcher's work for a Shift+click: two picks at the pixel and the read-out text.
void BM_ClickPickAndReadout(benchmark::State& state)
{
    static Terrain terrain;
    int step = 0, missed = 0;
    for (auto _ : state)
    {
        const int x = kWidth_px / 2 + static_cast<int>(300 * std::sin(step * 0.01));
        const int y = kHeight_px / 2 + static_cast<int>(100 * std::cos(step * 0.013));
        ++step;
        int hit = 0;
        double xyz[3];
        char name[256], item[256];
        float rgb[3];
        if (Ov3d_Get_Mesh_Location_At_Point(x, y, &hit, xyz, name, item, rgb) == 0 ||
            Ov3d_Get_Mesh_Location_At_Point(x, y, &hit, xyz, name, item, rgb) == 0)
        {
            ++missed;
            continue;
        }
        mx::view::Readout r;
        for (int i = 0; i < 3; ++i)
            r.project[i] = xyz[i] + OriginalobjectCenter[i];
        r.layer = name;
        r.x_px = x;
        r.y_px = y;
        benchmark::DoNotOptimize(mx::view::readoutText(r));
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["triangles"] = double(terrain.triangles);
    state.counters["missed_picks"] = missed;
}
BENCHMARK(BM_ClickPickAndReadout)->Unit(benchmark::kMicrosecond);

// The rubber band's segment query: from a fixed mesh point 2 m above the ground to a point that
// moves with the mouse, nearest hit beyond a small skip.
void BM_RubberbandSegmentQuery(benchmark::State& state)
{
    static Terrain terrain;
    int hit = 0;
    double from[3];
    char name[256], item[256];
    float rgb[3];
    Ov3d_Get_Mesh_Location_At_Point(kWidth_px / 4, 3 * kHeight_px / 4, &hit, from, name, item, rgb);
    from[2] += 2.0;
    int step = 0, hits = 0;
    for (auto _ : state)
    {
        double to[3] = {300.0 * std::sin(step * 0.01), 300.0 * std::cos(step * 0.013), 0.0}, found[3];
        ++step;
        hits += Ov3d_Get_Line_Mesh_Intersection_Point(from, to, 0.05, found, 0) != 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["triangles"] = double(terrain.triangles);
    state.counters["hit_ratio"] = double(hits) / double(state.iterations());
}
BENCHMARK(BM_RubberbandSegmentQuery)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
