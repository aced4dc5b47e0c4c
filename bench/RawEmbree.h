#pragma once
// What the ray benchmarks weigh the engine against: a layer as a plain Embree scene (one triangle
// geometry, no instance, floats around an origin), and this thread's processor time, which other
// programs' load does not count into.
#include "engine/scene/Scene.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <ctime>

namespace bench
{

inline double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + 1e-9 * double(t.tv_nsec);
}

// The layer's triangles as floats of (position - origin), built at high quality.
struct RawEmbreeScene
{
    RTCDevice device = rtcNewDevice(nullptr);
    RTCScene scene = rtcNewScene(device);
    RawEmbreeScene(const mx::engine::Layer& layer, const double origin[3])
    {
        rtcSetSceneBuildQuality(scene, RTC_BUILD_QUALITY_HIGH);
        RTCGeometry geom = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        auto* v = static_cast<float*>(rtcSetNewGeometryBuffer(
            geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), layer.vertexCount()));
        for (std::size_t i = 0; i < layer.positions.size(); ++i)
            v[i] = static_cast<float>(layer.positions[i] - origin[i % 3]);
        auto* idx = static_cast<std::uint32_t*>(rtcSetNewGeometryBuffer(
            geom, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(std::uint32_t), layer.faceCount()));
        std::copy(layer.triangles.begin(), layer.triangles.end(), idx);
        rtcCommitGeometry(geom);
        rtcAttachGeometry(scene, geom);
        rtcReleaseGeometry(geom);
        rtcCommitScene(scene);
    }
    ~RawEmbreeScene()
    {
        rtcReleaseScene(scene);
        rtcReleaseDevice(device);
    }
    RawEmbreeScene(const RawEmbreeScene&) = delete;
    RawEmbreeScene& operator=(const RawEmbreeScene&) = delete;
};

} // namespace bench
