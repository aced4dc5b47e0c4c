#pragma once
// The generated terrain the click and rubber-band benchmarks run on: about one million triangles
// at UTM-sized coordinates, centred as an opened model is (local coordinates around the origin,
// the UTM position in the model shift), seen slantwise from 700 m in a 1280 x 800 view.
#include "engine/Engine.h"
#include "engine/ov3dx.h"
#include "engine/query/RayQueries.h"
#include "engine/scene/Scene.h"
#include "shell/ModelState.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace bench
{

constexpr double kEast_m = 512000.0, kNorth_m = 5812000.0, kSize_m = 1000.0;
constexpr int kCells = 707; // 2 * 707 * 707 = 999,698 triangles
constexpr int kWidth_px = 1280, kHeight_px = 800;

inline double terrainHeight(double x, double y)
{
    return 100.0 + 8.0 * std::sin(x / 37.0) * std::cos(y / 23.0) + 0.01 * x;
}

// Adds the terrain to the engine's scene, sets the model shift and the view; returns its
// triangle count.
inline std::size_t addUtmTerrainAndView()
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
            const auto a = static_cast<std::uint32_t>(j * (kCells + 1) + i), b = a + 1,
                       c = a + static_cast<std::uint32_t>(kCells) + 1, d = c + 1;
            layer.triangles.insert(layer.triangles.end(), {a, b, d, a, d, c});
        }
    layer.touch();
    Ov3d_Size(kWidth_px, kHeight_px + 30);
    // Looking down slantwise from 700 m over the middle of the terrain.
    Ov3d_SetCameraViewPoint(0, 0, 0);
    Ov3d_RotateCamera(0, 45, 0, 30);
    Ov3d_SetCameraDistance(700);
    Ov3d_SetCameraFieldOfView(0, 60);
    mx::engine::instance().rays().commit();
    return layer.faceCount();
}

} // namespace bench
