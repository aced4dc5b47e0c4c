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

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

namespace
{

constexpr double kEast_m = 512000.0, kNorth_m = 5812000.0, kSize_m = 1000.0;
constexpr int kCells = 707; // 2 * 707 * 707 = 999,698 triangles
constexpr int kWidth_px = 1280, kHeight_px = 800;

double terrainHeight(double x, double y)
{
    return 100.0 + 8.0 * std::sin(x / 37.0) * std::cos(y / 23.0) + 0.01 * x;
}

// The terrain centred as an opened model is: local coordinates around the origin, the UTM
// position in the model shift.
struct Terrain
{
    Terrain()
    {
        const double centre[3] = {kEast_m + kSize_m / 2, kNorth_m + kSize_m / 2,
                                  terrainHeight(kEast_m + kSize_m / 2, kNorth_m + kSize_m / 2)};
        std::copy_n(centre, 3, OriginalobjectCenter);
        auto& layer = mx::engine::instance().scene().addLayer("terrain");
        const double step = kSize_m / kCells;
        for (int j = 0; j <= kCells; ++j)
            for (int i = 0; i <= kCells; ++i)
            {
                const double x = kEast_m + i * step, y = kNorth_m + j * step;
                layer.positions.insert(layer.positions.end(),
                                       {x - centre[0], y - centre[1], terrainHeight(x, y) - centre[2]});
            }
        for (int j = 0; j < kCells; ++j)
            for (int i = 0; i < kCells; ++i)
            {
                const std::uint32_t a = j * (kCells + 1) + i, b = a + 1, c = a + kCells + 1, d = c + 1;
                layer.triangles.insert(layer.triangles.end(), {a, b, d, a, d, c});
            }
        layer.touch();
        triangles = layer.faceCount();
        Ov3d_Size(kWidth_px, kHeight_px + 30);
        // Looking down slantwise from 700 m over the middle of the terrain.
        Ov3d_SetCameraViewPoint(0, 0, 0);
        Ov3d_RotateCamera(0, 45, 0, 30);
        Ov3d_SetCameraDistance(700);
        Ov3d_SetCameraFieldOfView(0, 60);
        mx::engine::instance().rays().commit();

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
