// One rubber-band update while the user drags point 2 over a generated terrain of about one
// million triangles at UTM-sized coordinates (the terrain of engine_queries.cpp): the pick under
// the mouse, the point read back with its layer, the obstruction search along the line of sight,
// the distances and the status texts. It runs on every mouse move, so it must fit in one frame
// (16.7 ms at 60 Hz).
#include "engine/Engine.h"
#include "engine/ov3dx.h"
#include "engine/overlay/Overlay.h"
#include "engine/query/RayQueries.h"
#include "engine/scene/Scene.h"
#include "measure/MeasureState.h"
#include "measure/Rubberband.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"

#include "UtmTerrain.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

namespace
{

using namespace bench;

struct Terrain
{
    Terrain()
    {
        triangles = addUtmTerrainAndView();

        // Point 1 where the user pressed: under the view's lower left quarter.
        int hit = 0;
        double xyz[3];
        char name[256], item[256];
        float rgb[3];
        if (Ov3d_Get_Mesh_Location_At_Point(kWidth_px / 4, 3 * kHeight_px / 4, &hit, xyz, name, item, rgb) ==
            0)
            std::fprintf(stderr, "point 1: nothing under the pixel\n");
        auto& band = mx::engine::instance().overlay().rubberBand;
        band.point1.hit = 2;
        std::copy_n(xyz, 3, band.point1.xyz);
        band.clicks = 2;
        mx::measure::resetMeasureState();
    }
    std::size_t triangles = 0;
};

void BM_RubberbandUpdate(benchmark::State& state)
{
    static Terrain terrain;
    auto& band = mx::engine::instance().overlay().rubberBand;
    int step = 0, obstructed = 0, missed = 0;
    for (auto _ : state)
    {
        // The mouse moves along an arc around the middle of the view.
        const int x = kWidth_px / 2 + static_cast<int>(300 * std::sin(step * 0.01));
        const int y = kHeight_px / 2 + static_cast<int>(100 * std::cos(step * 0.013));
        ++step;
        int hit = 0;
        double xyz[3];
        char name[256], item[256];
        float rgb[3];
        if (Ov3d_Get_Mesh_Location_At_Point(x, y, &hit, xyz, name, item, rgb) == 0)
        {
            ++missed;
            continue;
        }
        band.point2.hit = 2;
        std::copy_n(xyz, 3, band.point2.xyz);
        band.point2.screenX = x;
        band.point2.screenY = y;
        mx::measure::displayRubberbandData(5); // point 2 and the obstruction changed
        obstructed += hitFlagObstruction == 2;
        benchmark::DoNotOptimize(Dist3D);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["triangles"] = double(terrain.triangles);
    state.counters["missed_picks"] = missed;
    state.counters["obstructed_ratio"] = double(obstructed) / double(state.iterations());
}
BENCHMARK(BM_RubberbandUpdate)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
