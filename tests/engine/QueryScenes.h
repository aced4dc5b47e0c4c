#pragma once
// Scenes for the ray query tests, built in code: a terrain patch at project-sized coordinates
// with panels above it, and a fixed set of segments over whatever the scene's extent is.

#include "engine/Engine.h"
#include "engine/ov3dx.h"
#include "engine/scene/Scene.h"

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace test
{

constexpr double kTerrainEast_m = 512000.0, kTerrainNorth_m = 5812000.0;
constexpr int kTerrainCells = 40; // 40 x 40 cells of 1 m: 3200 triangles

inline double terrainHeight(double x, double y)
{
    return 100.0 + 0.1 * (x - kTerrainEast_m) + 0.8 * std::sin((y - kTerrainNorth_m) / 3.0);
}

// The terrain as layer "terrain" of the engine's scene.
inline mx::engine::Layer& addTerrain()
{
    auto& layer = mx::engine::instance().scene().addLayer("terrain");
    for (int j = 0; j <= kTerrainCells; ++j)
        for (int i = 0; i <= kTerrainCells; ++i)
        {
            const double x = kTerrainEast_m + i, y = kTerrainNorth_m + j;
            layer.positions.insert(layer.positions.end(), {x, y, terrainHeight(x, y)});
        }
    for (int j = 0; j < kTerrainCells; ++j)
        for (int i = 0; i < kTerrainCells; ++i)
        {
            const std::uint32_t a = j * (kTerrainCells + 1) + i, b = a + 1, c = a + kTerrainCells + 1,
                                d = c + 1;
            layer.triangles.insert(layer.triangles.end(), {a, b, d, a, d, c});
        }
    layer.touch();
    return layer;
}

// A level panel of 1.7 x 1.0 m (two triangles) as layer prefix + "_panel", its corner at cell
// (i, j) of the terrain and lift_m above the ground there.
inline mx::engine::Layer& addPanelAt(const std::string& prefix, double x, double y, double z)
{
    auto& layer = mx::engine::instance().scene().addLayer(prefix + "_panel");
    layer.positions = {x, y, z, x + 1.7, y, z, x + 1.7, y + 1.0, z, x, y + 1.0, z};
    layer.triangles = {0, 1, 2, 0, 2, 3};
    layer.touch();
    return layer;
}
inline mx::engine::Layer& addPanel(const std::string& prefix, int i, int j, double lift_m = 2.0)
{
    const double x = kTerrainEast_m + i, y = kTerrainNorth_m + j;
    return addPanelAt(prefix, x, y, terrainHeight(x, y) + lift_m);
}

struct Segment
{
    double from[3], to[3];
};

// count segments from above the scene's extent down through it, in many directions; the same
// set for the same extent.
inline std::vector<Segment> segmentsThroughScene(int count)
{
    double mm[6];
    Ov3d_GetObjectMinMax(mm);
    std::mt19937_64 rng(4711);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<Segment> segments(static_cast<std::size_t>(count));
    for (auto& s : segments)
    {
        s.from[0] = mm[0] + (mm[1] - mm[0]) * u(rng);
        s.from[1] = mm[2] + (mm[3] - mm[2]) * u(rng);
        s.from[2] = mm[5] + 5.0;
        s.to[0] = mm[0] + (mm[1] - mm[0]) * u(rng);
        s.to[1] = mm[2] + (mm[3] - mm[2]) * u(rng);
        s.to[2] = mm[4] - 5.0;
    }
    return segments;
}

} // namespace test
