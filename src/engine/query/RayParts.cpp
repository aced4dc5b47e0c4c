#include "engine/query/detail/RayParts.h"

#include "engine/query/RayGeometry.h"
#include "engine/scene/Scene.h"

#include <embree3/rtcore.h>
#include <tbb/task_arena.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace mx::engine::rays
{
namespace
{

// Structures with fewer primitives build on the calling thread.
constexpr std::size_t kParallelBuildFrom = 20000;

// Embree's builder hands each of its threads blocks for nodes and leaves that grow up to 2 MB;
// the part of each thread's last block left empty stays with the structure, about 2 bytes per
// triangle of a million-triangle layer built on eight threads. Blocks of 8 KB leave under 0.1
// byte, build the same structure (the same hits, at the same speed) and cost small layers,
// built on one thread, at most a few KB more.
constexpr const char* kDeviceConfig = "alloc_thread_block_size=8192";

// A large layer with faces left out searches each run of the others as a geometry of its own
// while there are at most this many runs, or one per this many faces that can hit; beyond that
// it copies the corners of the faces that can hit.
constexpr std::size_t kRunsAlways = 16;
constexpr std::size_t kFacesPerRun = 256;

// Embree reads vertex buffers with 16-byte loads: one float of room after the last vertex.
constexpr std::size_t kVertexPadding = 1;

// The extent of the layer's finite vertices, and its middle as the layer's origin.
void takeExtent(const std::vector<double>& p, LayerRays& rays)
{
    std::fill_n(rays.lo, 3, std::numeric_limits<double>::infinity());
    std::fill_n(rays.hi, 3, -std::numeric_limits<double>::infinity());
    for (std::size_t i = 0; i + 2 < p.size(); i += 3)
        for (int a = 0; a < 3; ++a)
            if (std::isfinite(p[i + a]))
            {
                rays.lo[a] = std::min(rays.lo[a], p[i + a]);
                rays.hi[a] = std::max(rays.hi[a], p[i + a]);
            }
    for (int a = 0; a < 3; ++a)
        rays.origin[a] = rays.lo[a] <= rays.hi[a] ? (rays.lo[a] + rays.hi[a]) / 2.0 : 0.0;
}

// The faces that can hit: every index in range and an area above zero. kept stays empty while
// every face can.
void takeFaces(LayerRays& rays)
{
    const std::vector<double>& p = *rays.positions;
    const std::vector<std::uint32_t>& t = *rays.triangles;
    const std::size_t nv = p.size() / 3, nf = t.size() / 3;
    bool leftOut = false;
    for (std::size_t f = 0; f < nf; ++f)
    {
        const std::uint32_t* c = &t[3 * f];
        if (c[0] >= nv || c[1] >= nv || c[2] >= nv ||
            isDegenerateTriangle(&p[3 * std::size_t(c[0])], &p[3 * std::size_t(c[1])],
                                 &p[3 * std::size_t(c[2])]))
        {
            // The face list is needed only once a face was left out.
            if (!std::exchange(leftOut, true))
                for (std::uint32_t k = 0; k < f; ++k)
                    rays.kept.push_back(k);
            continue;
        }
        if (leftOut)
            rays.kept.push_back(static_cast<std::uint32_t>(f));
    }
    rays.primitives = leftOut ? rays.kept.size() : nf;
}

// A triangle geometry over float vertices and corner indices that Embree reads where they are.
RTCGeometry triangleGeometry(const Device& device, const float* vertices, std::size_t vertexCount,
                             const std::uint32_t* corners, std::size_t triangles)
{
    RTCGeometry geom = rtcNewGeometry(device.get(), RTC_GEOMETRY_TYPE_TRIANGLE);
    rtcSetSharedGeometryBuffer(geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, vertices, 0,
                               3 * sizeof(float), vertexCount);
    rtcSetSharedGeometryBuffer(geom, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, corners, 0,
                               3 * sizeof(std::uint32_t), triangles);
    rtcCommitGeometry(geom);
    return geom;
}

// A structure over the geometries, each under its index as geometry id.
SceneRef sceneOf(const Device& device, const std::vector<RTCGeometry>& geometries, std::size_t primitives)
{
    SceneRef scene(rtcNewScene(device.get()));
    rtcSetSceneBuildQuality(scene.scene, RTC_BUILD_QUALITY_HIGH);
    for (std::size_t g = 0; g < geometries.size(); ++g)
    {
        rtcAttachGeometryByID(scene.scene, geometries[g], static_cast<unsigned>(g));
        rtcReleaseGeometry(geometries[g]);
    }
    commitScene(scene.scene, primitives);
    return scene;
}

// The runs of consecutive faces in kept (ascending): the first face and the count of each.
std::vector<std::pair<std::uint32_t, std::uint32_t>> runsOf(const std::vector<std::uint32_t>& kept)
{
    std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;
    for (std::uint32_t f : kept)
        if (!runs.empty() && runs.back().first + runs.back().second == f)
            ++runs.back().second;
        else
            runs.push_back({f, 1});
    return runs;
}

} // namespace

Device::Device() : m_device(rtcNewDevice(kDeviceConfig))
{
    if (!m_device)
        m_device = rtcNewDevice(nullptr); // an Embree that does not take the setting
    if (!m_device)
        throw std::runtime_error("ray queries: the Embree device could not be made");
    rtcSetDeviceMemoryMonitorFunction(m_device, &Device::count, this);
}

bool Device::count(void* self, std::ptrdiff_t bytes, bool post)
{
    // Embree reports each allocation before it is made (post false) and each release after it
    // (bytes negative, post true); a refused allocation is never made.
    (void)post;
    static_cast<Device*>(self)->m_bytes.fetch_add(bytes, std::memory_order_relaxed);
    return true;
}

Device::~Device()
{
    rtcReleaseDevice(m_device);
}

void Device::check(const char* what) const
{
    if (rtcGetDeviceError(m_device) != RTC_ERROR_NONE)
        throw std::runtime_error(std::string("ray queries: ") + what + " failed (out of memory?)");
}

SceneRef::~SceneRef()
{
    if (scene)
        rtcReleaseScene(scene);
}

GeometryRef::~GeometryRef()
{
    if (geometry)
        rtcReleaseGeometry(geometry);
}

LayerRays::~LayerRays()
{
    // The structure goes before the buffers it reads.
    scene = SceneRef();
}

std::size_t LayerRays::copyBytes() const
{
    return sizeof(float) * vertices.capacity() +
           sizeof(std::uint32_t) * (kept.capacity() + keptCorners.capacity() + runFirst.capacity());
}

std::size_t MergedLayers::copyBytes() const
{
    return sizeof(float) * vertices.capacity() +
           sizeof(std::uint32_t) * (corners.capacity() + memberOf.capacity() + faceOf.capacity());
}

MergedLayers::~MergedLayers()
{
    instance = GeometryRef();
    scene = SceneRef();
}

void commitScene(RTCSceneTy* scene, std::size_t primitives)
{
    if (primitives >= kParallelBuildFrom)
    {
        rtcCommitScene(scene);
        return;
    }
    static tbb::task_arena alone(1);
    alone.execute([&] { rtcCommitScene(scene); });
}

std::shared_ptr<const LayerRays> buildLayer(const std::shared_ptr<Device>& device, const Layer& layer)
{
    auto rays = std::make_shared<LayerRays>();
    rays->device = device;
    rays->motionAtBuild = layer.motion();
    rays->positions = layer.positions.share();
    rays->triangles = layer.triangles.share();
    takeExtent(*rays->positions, *rays);
    takeFaces(*rays);
    if (rays->primitives == 0)
        return nullptr;
    if (rays->primitives <= kMergeUpTo)
        return rays; // searched inside a merged structure

    // Floats relative to the layer's middle, which Embree searches; hits are recomputed in
    // double on the layer's own positions where float rounding could matter.
    const std::vector<double>& p = *rays->positions;
    const std::size_t vertexCount = p.size() / 3;
    rays->vertices.resize(p.size() + kVertexPadding);
    for (std::size_t i = 0; i < vertexCount; ++i)
        for (int a = 0; a < 3; ++a)
            rays->vertices[3 * i + a] = static_cast<float>(p[3 * i + a] - rays->origin[a]);
    const std::uint32_t* corners = rays->triangles->data();
    std::vector<RTCGeometry> geometries;
    const auto runs = runsOf(rays->kept);
    if (rays->kept.empty())
        geometries.push_back(
            triangleGeometry(*device, rays->vertices.data(), vertexCount, corners, rays->primitives));
    else if (runs.size() <= std::max(kRunsAlways, rays->primitives / kFacesPerRun))
    {
        // Each run of faces that can hit is a geometry of its own over the scene's triangles
        // where they are: no copy of the corners, and no face list beside the run starts.
        for (const auto& [first, count] : runs)
        {
            rays->runFirst.push_back(first);
            geometries.push_back(triangleGeometry(*device, rays->vertices.data(), vertexCount,
                                                  corners + 3 * std::size_t(first), count));
        }
        std::vector<std::uint32_t>().swap(rays->kept);
    }
    else
    {
        // Faces left out all over: one geometry over a copy of the corners of the others.
        rays->keptCorners.reserve(3 * rays->kept.size());
        for (std::uint32_t f : rays->kept)
            rays->keptCorners.insert(rays->keptCorners.end(), corners + 3 * std::size_t(f),
                                     corners + 3 * std::size_t(f) + 3);
        geometries.push_back(triangleGeometry(*device, rays->vertices.data(), vertexCount,
                                              rays->keptCorners.data(), rays->primitives));
    }
    rays->scene = sceneOf(*device, geometries, rays->primitives);
    device->check("building a layer's search structure");
    return rays;
}

void Placed::prepare()
{
    // The way back: q = turn^T * p - (turn^T * offset + origin_layer).
    turned = !motion.turnIsIdentity();
    motion.turnBack(motion.offset, shift);
    for (int a = 0; a < 3; ++a)
        shift[a] += rays->origin[a];
}

void Placed::toLayer(const double from[3], const double dir[3], double local[3], double localDir[3]) const
{
    if (turned)
    {
        motion.turnBack(from, local);
        motion.turnBack(dir, localDir);
    }
    else
    {
        std::copy_n(from, 3, local);
        std::copy_n(dir, 3, localDir);
    }
    for (int a = 0; a < 3; ++a)
        local[a] -= shift[a];
}

bool MergedLayers::holds(const std::vector<const Placed*>& layers, std::uint64_t topFrame) const
{
    if (frame != topFrame || layers.size() != members.size())
        return false;
    for (std::size_t k = 0; k < layers.size(); ++k)
        if (layers[k]->rays != members[k].rays || !(layers[k]->motion == members[k].motion))
            return false;
    return true;
}

std::shared_ptr<const MergedLayers> mergeLayers(const std::shared_ptr<Device>& device,
                                                const std::vector<const Placed*>& layers,
                                                const double origin[3], std::uint64_t frame)
{
    auto merged = std::make_shared<MergedLayers>();
    merged->device = device;
    merged->frame = frame;
    std::size_t vertexCount = 0, primitives = 0;
    for (const Placed* p : layers)
    {
        merged->members.push_back({p->rays, p->motion});
        vertexCount += p->rays->positions->size() / 3;
        primitives += p->rays->primitives;
    }
    merged->vertices.reserve(3 * vertexCount + kVertexPadding);
    merged->corners.reserve(3 * primitives);
    merged->memberOf.reserve(primitives);
    merged->faceOf.reserve(primitives);
    for (std::size_t m = 0; m < layers.size(); ++m)
    {
        const LayerRays& rays = *layers[m]->rays;
        const std::vector<double>& p = *rays.positions;
        const auto first = static_cast<std::uint32_t>(merged->vertices.size() / 3);
        // Each vertex where the layer is now, relative to the top level's origin.
        for (std::size_t i = 0; i + 2 < p.size(); i += 3)
        {
            double now[3];
            layers[m]->motion.apply(&p[i], now);
            for (int a = 0; a < 3; ++a)
                merged->vertices.push_back(static_cast<float>(now[a] - origin[a]));
        }
        const std::vector<std::uint32_t>& t = *rays.triangles;
        for (std::uint32_t k = 0; k < rays.primitives; ++k)
        {
            const std::uint32_t f = rays.faceOf(k);
            for (int c = 0; c < 3; ++c)
                merged->corners.push_back(first + t[3 * std::size_t(f) + c]);
            merged->memberOf.push_back(static_cast<std::uint32_t>(m));
            merged->faceOf.push_back(f);
        }
    }
    merged->vertices.resize(merged->vertices.size() + kVertexPadding);
    merged->scene = sceneOf(
        *device,
        {triangleGeometry(*device, merged->vertices.data(), vertexCount, merged->corners.data(), primitives)},
        primitives);
    RTCGeometry instance = rtcNewGeometry(device->get(), RTC_GEOMETRY_TYPE_INSTANCE);
    rtcSetGeometryInstancedScene(instance, merged->scene.scene);
    const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    rtcSetGeometryTransform(instance, 0, RTC_FORMAT_FLOAT3X4_COLUMN_MAJOR, identity);
    rtcCommitGeometry(instance);
    merged->instance = GeometryRef(instance);
    device->check("merging small layers");
    return merged;
}

} // namespace mx::engine::rays
