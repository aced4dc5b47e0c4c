#include "engine/query/RayQueries.h"

#include "engine/query/RayGeometry.h"
#include "engine/scene/LayerMotion.h"
#include "engine/scene/Scene.h"

#include <embree3/rtcore.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mx::engine
{
namespace
{

// Relative rounding of a float, and the error above which hit distances are recomputed.
constexpr double kFloatEpsilon = 1.2e-7;
constexpr double kRefineAbove_m = 1e-4;

// Floats per vertex in a layer's vertex buffer: the position relative to the layer's origin as
// floats (what Embree reads), then what rounding left over, so that origin + float + remainder
// gives the double back to about a nanometre.
constexpr std::size_t kVertexFloats = 6;

// Small structures build on the calling thread: waking the builder's worker threads would cost
// more than the build.
constexpr std::size_t kParallelBuildFrom = 20000;

void commitScene(RTCScene scene, std::size_t primitives)
{
    if (primitives >= kParallelBuildFrom)
    {
        rtcCommitScene(scene);
        return;
    }
    static tbb::task_arena alone(1);
    alone.execute([&] { rtcCommitScene(scene); });
}

bool finite3(const double* p)
{
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

struct Device
{
    RTCDevice device = rtcNewDevice(nullptr);
    Device()
    {
        if (!device)
            throw std::runtime_error("ray queries: the Embree device could not be made");
    }
    ~Device() { rtcReleaseDevice(device); }
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    // Throws when Embree reported a failure (memory runs out on huge meshes).
    void check(const char* what) const
    {
        if (rtcGetDeviceError(device) != RTC_ERROR_NONE)
            throw std::runtime_error(std::string("ray queries: ") + what + " failed (out of memory?)");
    }
};

// One layer's own search structure, frozen at its build. Embree reads the vertex and index
// buffers in place; the hit recomputation reads them too.
struct LayerRays
{
    std::shared_ptr<Device> device;
    RTCScene scene = nullptr;
    std::vector<float> vertices;                 // kVertexFloats per vertex
    std::vector<std::uint32_t> indices;          // three per primitive
    std::vector<std::uint32_t> faceOfPrimitive;  // empty when every face is a primitive
    double origin[3] = {0, 0, 0};                // subtracted from every vertex
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0}; // extent of the vertices, build frame
    LayerMotion motionAtBuild;

    LayerRays() = default;
    LayerRays(const LayerRays&) = delete;
    LayerRays& operator=(const LayerRays&) = delete;
    ~LayerRays()
    {
        if (scene)
            rtcReleaseScene(scene);
    }

    // Corner k of primitive prim in double, relative to origin.
    void corner(std::uint32_t prim, int k, double out[3]) const
    {
        const float* v = &vertices[kVertexFloats * indices[3 * static_cast<std::size_t>(prim) + k]];
        for (int a = 0; a < 3; ++a)
            out[a] = double(v[a]) + double(v[3 + a]);
    }
};

// A layer as the top level places it.
struct Placed
{
    std::shared_ptr<const LayerRays> rays;
    std::size_t layerIndex = 0;
    std::uint64_t layerId = 0;
    LayerMotion motion;          // from the frame the layer was built in to the scene's frame now
    double shift[3] = {0, 0, 0}; // a scene point p is at turn^T * p - shift in the layer's buffers
    bool turned = false;         // the turn is not the identity

    // A scene point and direction in the layer's buffer frame (exact but for the subtraction).
    void toLayer(const double from[3], const double dir[3], double local[3], double localDir[3]) const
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

    bool samePlace(const Placed& o) const
    {
        return rays == o.rays && layerIndex == o.layerIndex && motion == o.motion;
    }
};

// The extent of the layer's finite vertices, and its middle as the layer's origin.
void takeExtent(const Layer& layer, LayerRays& rays)
{
    const double* p = layer.positions.data();
    std::fill_n(rays.lo, 3, std::numeric_limits<double>::infinity());
    std::fill_n(rays.hi, 3, -std::numeric_limits<double>::infinity());
    for (std::size_t i = 0; i < layer.vertexCount(); ++i)
        for (int a = 0; a < 3; ++a)
            if (std::isfinite(p[3 * i + a]))
            {
                rays.lo[a] = std::min(rays.lo[a], p[3 * i + a]);
                rays.hi[a] = std::max(rays.hi[a], p[3 * i + a]);
            }
    for (int a = 0; a < 3; ++a)
        rays.origin[a] = rays.lo[a] <= rays.hi[a] ? (rays.lo[a] + rays.hi[a]) / 2.0 : 0.0;
}

// The faces that can hit: every index in range and an area above zero.
void takeFaces(const Layer& layer, LayerRays& rays)
{
    const std::size_t nv = layer.vertexCount(), nf = layer.faceCount();
    const double* p = layer.positions.data();
    rays.indices.reserve(3 * nf);
    bool leftOut = false;
    for (std::size_t f = 0; f < nf; ++f)
    {
        const std::uint32_t* t = &layer.triangles[3 * f];
        if (t[0] >= nv || t[1] >= nv || t[2] >= nv ||
            isDegenerateTriangle(&p[3 * t[0]], &p[3 * t[1]], &p[3 * t[2]]))
        {
            // The face map is needed only once a face was left out.
            if (!std::exchange(leftOut, true))
                for (std::uint32_t k = 0; k < f; ++k)
                    rays.faceOfPrimitive.push_back(k);
            continue;
        }
        rays.indices.insert(rays.indices.end(), t, t + 3);
        if (leftOut)
            rays.faceOfPrimitive.push_back(static_cast<std::uint32_t>(f));
    }
}

// Vertices relative to the origin as floats, each followed by its rounding remainder.
void takeVertices(const Layer& layer, LayerRays& rays)
{
    const double* p = layer.positions.data();
    rays.vertices.resize(kVertexFloats * layer.vertexCount());
    for (std::size_t i = 0; i < layer.vertexCount(); ++i)
        for (int a = 0; a < 3; ++a)
        {
            const double d = p[3 * i + a] - rays.origin[a];
            const float f = static_cast<float>(d);
            rays.vertices[kVertexFloats * i + a] = f;
            rays.vertices[kVertexFloats * i + 3 + a] = static_cast<float>(d - double(f));
        }
}

// One layer's search structure; its scene stays null when no face can hit.
std::shared_ptr<LayerRays> buildLayer(const std::shared_ptr<Device>& device, const Layer& layer)
{
    auto rays = std::make_shared<LayerRays>();
    rays->device = device;
    rays->motionAtBuild = layer.motion();
    takeExtent(layer, *rays);
    takeFaces(layer, *rays);
    if (rays->indices.empty())
        return rays;
    takeVertices(layer, *rays);

    // Embree reads both buffers where they are, and takes no copy of its own.
    RTCGeometry geom = rtcNewGeometry(device->device, RTC_GEOMETRY_TYPE_TRIANGLE);
    rtcSetSharedGeometryBuffer(geom, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, rays->vertices.data(), 0,
                               kVertexFloats * sizeof(float), layer.vertexCount());
    rtcSetSharedGeometryBuffer(geom, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, rays->indices.data(), 0,
                               3 * sizeof(std::uint32_t), rays->indices.size() / 3);
    rtcCommitGeometry(geom);
    rays->scene = rtcNewScene(device->device);
    rtcSetSceneBuildQuality(rays->scene, RTC_BUILD_QUALITY_HIGH);
    rtcAttachGeometry(rays->scene, geom);
    rtcReleaseGeometry(geom);
    commitScene(rays->scene, rays->indices.size() / 3);
    device->check("building a layer's search structure");
    return rays;
}

// Extent of a placed layer in the scene's frame: the turn only permutes and mirrors the axes.
void placedExtent(const Placed& p, double lo[3], double hi[3])
{
    for (int r = 0; r < 3; ++r)
    {
        int c = 0;
        while (c < 2 && p.motion.turn[r][c] == 0)
            ++c;
        const bool mirrored = p.motion.turn[r][c] < 0;
        lo[r] = (mirrored ? -p.rays->hi[c] : p.rays->lo[c]) + p.motion.offset[r];
        hi[r] = (mirrored ? -p.rays->lo[c] : p.rays->hi[c]) + p.motion.offset[r];
    }
}

} // namespace

// ---- The snapshot --------------------------------------------------------------------------

// The layer that holds most of the triangles (a terrain) is searched on its own, without the
// instance's float transform and its cost on every ray; the others (panels, small parts) through
// the top level, whose instance ids are their places in `placed`.
struct RaySnapshot::Impl
{
    std::shared_ptr<Device> device;
    RTCScene top = nullptr;       // instances of the placed layers but the direct one
    long direct = -1;             // index in placed of the layer searched on its own
    double origin[3] = {0, 0, 0}; // subtracted from rays so floats stay small
    double radius = 0;            // farthest corner of the extent from origin [m]
    std::vector<Placed> placed;

    ~Impl()
    {
        // The top level goes first: it refers to the layers' structures.
        if (top)
            rtcReleaseScene(top);
    }

    // exact: always recompute the hit in double (picks and obstruction points, whose ends are
    // compared with mesh points); otherwise only where float rounding could reach 0.1 mm.
    std::optional<RayHit> cast(const double from[3], const double unitDir[3], double tnear, double tfar,
                               bool exact) const noexcept;
    // The nearest hit within (tnear, tfar) as Embree reports it; the index in placed of the layer
    // hit, or -1.
    long search(const double from[3], const double unitDir[3], double tnear, double tfar,
                RTCRayHit& rh) const noexcept;
};

namespace
{

void setRay(RTCRayHit& rh, const double org[3], const double dir[3], double tnear, double tfar)
{
    rh.ray.org_x = static_cast<float>(org[0]);
    rh.ray.org_y = static_cast<float>(org[1]);
    rh.ray.org_z = static_cast<float>(org[2]);
    rh.ray.dir_x = static_cast<float>(dir[0]);
    rh.ray.dir_y = static_cast<float>(dir[1]);
    rh.ray.dir_z = static_cast<float>(dir[2]);
    rh.ray.tnear = static_cast<float>(tnear);
    rh.ray.tfar = static_cast<float>(tfar);
    rh.ray.time = 0;
    rh.ray.mask = 0xFFFFFFFFu;
    rh.ray.id = 0;
    rh.ray.flags = 0;
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
}

} // namespace

long RaySnapshot::Impl::search(const double from[3], const double unitDir[3], double tnear, double tfar,
                               RTCRayHit& rh) const noexcept
{
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    long found = -1;
    if (direct >= 0)
    {
        // The ray moved into the layer's frame in double: the turn only permutes axes.
        const Placed& p = placed[static_cast<std::size_t>(direct)];
        double local[3], dir[3];
        p.toLayer(from, unitDir, local, dir);
        setRay(rh, local, dir, tnear, tfar);
        rtcIntersect1(p.rays->scene, &context, &rh);
        if (rh.hit.geomID != RTC_INVALID_GEOMETRY_ID)
            found = direct;
    }
    if (top)
    {
        RTCRayHit nearer;
        const double shifted[3] = {from[0] - origin[0], from[1] - origin[1], from[2] - origin[2]};
        setRay(nearer, shifted, unitDir, tnear, found >= 0 ? double(rh.ray.tfar) : tfar);
        rtcIntersect1(top, &context, &nearer);
        if (nearer.hit.instID[0] < placed.size())
        {
            rh = nearer;
            found = nearer.hit.instID[0];
        }
    }
    return found;
}

std::optional<RayHit> RaySnapshot::Impl::cast(const double from[3], const double unitDir[3], double tnear,
                                              double tfar, bool exact) const noexcept
{
    RTCRayHit rh;
    const long found = search(from, unitDir, tnear, tfar, rh);
    if (found < 0)
        return std::nullopt;
    // The float ray parameter may round just past the asked interval; keep the contract strict.
    const double t = rh.ray.tfar;
    if (!(t > tnear) || t > tfar)
        return std::nullopt;
    const Placed& p = placed[static_cast<std::size_t>(found)];
    const LayerRays& rays = *p.rays;
    const std::uint32_t prim = rh.hit.primID;
    RayHit hit;
    hit.layerIndex = p.layerIndex;
    hit.triangle = rays.faceOfPrimitive.empty() ? prim : rays.faceOfPrimitive[prim];
    // Float rounding grows with the distance from the scene's middle; the segment queries of the
    // shading analysis skip the recomputation (a few cache misses) where it stays below 0.1 mm.
    const double reach = radius + t;
    double precise = t;
    if (exact || reach * kFloatEpsilon > kRefineAbove_m)
    {
        // The ray in the layer's own frame: its buffers hold points relative to its origin as
        // they were when it was built.
        double local[3], dir[3], c0[3], c1[3], c2[3];
        p.toLayer(from, unitDir, local, dir);
        rays.corner(prim, 0, c0);
        rays.corner(prim, 1, c1);
        rays.corner(prim, 2, c2);
        precise = std::clamp(refineDistance(c0, c1, c2, local, dir, t), tnear, tfar);
    }
    for (int a = 0; a < 3; ++a)
        hit.point[a] = from[a] + unitDir[a] * precise;
    hit.distance_m = precise;
    hit.u = rh.hit.u;
    hit.v = rh.hit.v;
    return hit;
}

RaySnapshot::RaySnapshot(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
RaySnapshot::~RaySnapshot() = default;

std::size_t RaySnapshot::layerCount() const
{
    return m_impl->placed.size();
}

std::optional<RayHit> RaySnapshot::nearestHit(const double from[3], const double to[3],
                                              double skip_m) const noexcept
{
    if (!finite3(from) || !finite3(to) || !std::isfinite(skip_m))
        return std::nullopt;
    const double d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const double skip = std::max(skip_m, 0.0);
    if (!(length > 0) || skip >= length)
        return std::nullopt;
    const double unit[3] = {d[0] / length, d[1] / length, d[2] / length};
    return m_impl->cast(from, unit, skip, length, false);
}

std::optional<RayHit> RaySnapshot::obstruction(const double a[3], const double b[3],
                                               double tolerance_m) const noexcept
{
    if (!finite3(a) || !finite3(b) || !std::isfinite(tolerance_m))
        return std::nullopt;
    const double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const double tol = std::max(tolerance_m, 0.0);
    if (!(length > 2 * tol))
        return std::nullopt;
    const double unit[3] = {d[0] / length, d[1] / length, d[2] / length};
    return m_impl->cast(a, unit, tol, length - tol, true);
}

std::optional<RayHit> RaySnapshot::nearestHitAlongRay(const double origin[3],
                                                      const double direction[3]) const noexcept
{
    if (!finite3(origin) || !finite3(direction))
        return std::nullopt;
    const double length =
        std::sqrt(direction[0] * direction[0] + direction[1] * direction[1] + direction[2] * direction[2]);
    if (!(length > 0))
        return std::nullopt;
    const double unit[3] = {direction[0] / length, direction[1] / length, direction[2] / length};
    return m_impl->cast(origin, unit, 0.0, std::numeric_limits<float>::max(), true);
}

// ---- Commits -------------------------------------------------------------------------------

namespace
{

// Owns one reference to an Embree geometry.
struct GeometryRef
{
    RTCGeometry geometry = nullptr;
    GeometryRef() = default;
    explicit GeometryRef(RTCGeometry g) : geometry(g) {}
    GeometryRef(GeometryRef&& o) noexcept : geometry(std::exchange(o.geometry, nullptr)) {}
    GeometryRef& operator=(GeometryRef&& o) noexcept
    {
        std::swap(geometry, o.geometry);
        return *this;
    }
    ~GeometryRef()
    {
        if (geometry)
            rtcReleaseGeometry(geometry);
    }
};

} // namespace

struct RayQueries::Impl
{
    struct Entry
    {
        std::shared_ptr<const LayerRays> rays; // null when no face can hit
        std::uint64_t shapeRevision = 0;
        // The instance that places it under the top level: a top level only attaches it, so that
        // a new top level costs little per layer. Made anew when the layer moves.
        GeometryRef instance;
        LayerMotion instanceMotion;
        std::uint64_t instanceFrame = 0;
        std::uint64_t seen = 0; // the commit that last found its layer
    };

    std::shared_ptr<Device> device = std::make_shared<Device>();
    std::unordered_map<std::uint64_t, Entry> entries; // by layer id
    const std::vector<Placed>* placed = nullptr;      // what the current snapshot holds
    // The top level's frame: kept while the scene's extent stays around it, so that instances
    // outlive the snapshots; frame counts how often it moved.
    double origin[3] = {0, 0, 0};
    double radius = 0;
    std::uint64_t frame = 0;
    std::uint64_t commits = 0;

    std::unique_ptr<RaySnapshot::Impl> makeSnapshot(std::vector<Placed> list);
    void placeFrame(const std::vector<Placed>& list);
    RTCGeometry instanceFor(const Placed& p, const float xfm[12]);
};

void RayQueries::Impl::placeFrame(const std::vector<Placed>& list)
{
    double lo[3], hi[3];
    std::fill_n(lo, 3, std::numeric_limits<double>::infinity());
    std::fill_n(hi, 3, -std::numeric_limits<double>::infinity());
    for (const Placed& p : list)
    {
        double l[3], h[3];
        placedExtent(p, l, h);
        for (int a = 0; a < 3; ++a)
        {
            lo[a] = std::min(lo[a], l[a]);
            hi[a] = std::max(hi[a], h[a]);
        }
    }
    // Rays start inside the extent: their float rounding grows with the farthest corner.
    auto farthest = [&](const double at[3])
    {
        double d = 0;
        for (int a = 0; a < 3; ++a)
        {
            const double e = std::max(std::fabs(lo[a] - at[a]), std::fabs(hi[a] - at[a]));
            d += e * e;
        }
        return std::sqrt(d);
    };
    const double middle[3] = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    const double best = farthest(middle);
    if (frame == 0 || farthest(origin) > 1.25 * best)
    {
        std::copy_n(middle, 3, origin);
        ++frame;
    }
    radius = farthest(origin);
}

RTCGeometry RayQueries::Impl::instanceFor(const Placed& p, const float xfm[12])
{
    Entry& entry = entries.at(p.layerId);
    if (!entry.instance.geometry || !(entry.instanceMotion == p.motion) || entry.instanceFrame != frame)
    {
        RTCGeometry geom = rtcNewGeometry(device->device, RTC_GEOMETRY_TYPE_INSTANCE);
        rtcSetGeometryInstancedScene(geom, p.rays->scene);
        rtcSetGeometryTransform(geom, 0, RTC_FORMAT_FLOAT3X4_COLUMN_MAJOR, xfm);
        rtcCommitGeometry(geom);
        entry.instance = GeometryRef(geom);
        entry.instanceMotion = p.motion;
        entry.instanceFrame = frame;
    }
    return entry.instance.geometry;
}

std::unique_ptr<RaySnapshot::Impl> RayQueries::Impl::makeSnapshot(std::vector<Placed> list)
{
    auto snapshot = std::make_unique<RaySnapshot::Impl>();
    snapshot->device = device;
    snapshot->placed = std::move(list);
    if (snapshot->placed.empty())
        return snapshot;
    placeFrame(snapshot->placed);
    std::copy_n(origin, 3, snapshot->origin);
    snapshot->radius = radius;

    // The direct layer: the largest, when it holds at least half of the triangles.
    std::size_t total = 0, largest = 0;
    for (std::size_t k = 0; k < snapshot->placed.size(); ++k)
    {
        const std::size_t n = snapshot->placed[k].rays->indices.size();
        total += n;
        if (n > snapshot->placed[largest].rays->indices.size())
            largest = k;
    }
    if (2 * snapshot->placed[largest].rays->indices.size() >= total)
        snapshot->direct = static_cast<long>(largest);

    for (std::size_t k = 0; k < snapshot->placed.size(); ++k)
    {
        Placed& p = snapshot->placed[k];
        // The way back for the recomputation: q = turn^T * p - (turn^T * offset + origin_layer).
        p.turned = !p.motion.turnIsIdentity();
        p.motion.turnBack(p.motion.offset, p.shift);
        for (int a = 0; a < 3; ++a)
            p.shift[a] += p.rays->origin[a];
        if (static_cast<long>(k) == snapshot->direct)
            continue;
        // Instance transform: buffer point q -> turn * (origin_layer + q) + offset - origin_top.
        double moved[3];
        p.motion.apply(p.rays->origin, moved);
        float xfm[12];
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                xfm[3 * c + r] = static_cast<float>(p.motion.turn[r][c]);
        for (int r = 0; r < 3; ++r)
            xfm[9 + r] = static_cast<float>(moved[r] - origin[r]);
        if (!snapshot->top)
            snapshot->top = rtcNewScene(device->device);
        rtcAttachGeometryByID(snapshot->top, instanceFor(p, xfm), static_cast<unsigned>(k));
    }
    if (snapshot->top)
        commitScene(snapshot->top, snapshot->placed.size());
    device->check("building the top level");
    return snapshot;
}

RayQueries::RayQueries(Scene& scene)
    : m_scene(scene), m_impl(std::make_unique<Impl>()),
      m_snapshot(std::make_shared<RaySnapshot>(std::make_unique<RaySnapshot::Impl>()))
{
}

RayQueries::~RayQueries() = default;

void RayQueries::commit()
{
    if (m_seenRevision == m_scene.revision())
        return;
    std::vector<Placed> list;
    list.reserve(m_impl->placed ? m_impl->placed->size() + 1 : 1);
    const std::uint64_t commit = ++m_impl->commits;
    std::size_t seen = 0;
    for (std::size_t i = 0; i < m_scene.layerCount(); ++i)
    {
        const Layer& layer = m_scene.layer(i);
        auto found = m_impl->entries.find(layer.id());
        if (found != m_impl->entries.end())
        {
            found->second.seen = commit;
            ++seen;
        }
        // Hidden and empty layers keep what they had, so showing them again costs nothing.
        if (!layer.shown || layer.faceCount() == 0)
            continue;
        if (found == m_impl->entries.end() || found->second.shapeRevision != layer.shapeRevision())
        {
            auto rays = buildLayer(m_impl->device, layer);
            ++m_counts.layers;
            m_counts.triangles += rays->indices.size() / 3;
            Impl::Entry& entry = m_impl->entries[layer.id()];
            entry.rays = rays->scene ? std::shared_ptr<const LayerRays>(std::move(rays)) : nullptr;
            entry.shapeRevision = layer.shapeRevision();
            entry.instance = GeometryRef(); // it placed the old structure
            if (entry.seen != commit)
                ++seen;
            entry.seen = commit;
            found = m_impl->entries.find(layer.id());
        }
        const auto& rays = found->second.rays;
        if (rays)
            list.push_back({rays, i, layer.id(), LayerMotion::between(rays->motionAtBuild, layer.motion())});
    }
    // Entries of deleted layers go.
    if (seen != m_impl->entries.size())
        std::erase_if(m_impl->entries, [&](const auto& entry) { return entry.second.seen != commit; });

    // Colour and texture changes, and edits of hidden layers, leave the top level as it was.
    const bool same =
        m_impl->placed ? std::equal(list.begin(), list.end(), m_impl->placed->begin(), m_impl->placed->end(),
                                    [](const Placed& a, const Placed& b) { return a.samePlace(b); })
                       : list.empty();
    if (!same)
    {
        auto snapshot = m_impl->makeSnapshot(std::move(list));
        m_impl->placed = &snapshot->placed;
        m_snapshot = std::make_shared<RaySnapshot>(std::move(snapshot));
        ++m_counts.topLevels;
    }
    m_seenRevision = m_scene.revision();
}

std::shared_ptr<const RaySnapshot> RayQueries::snapshot()
{
    commit();
    return m_snapshot;
}

std::optional<RayHit> RayQueries::nearestHit(const double from[3], const double to[3], double skip_m)
{
    commit();
    return m_snapshot->nearestHit(from, to, skip_m);
}

std::optional<RayHit> RayQueries::obstruction(const double a[3], const double b[3], double tolerance_m)
{
    commit();
    return m_snapshot->obstruction(a, b, tolerance_m);
}

std::optional<RayHit> RayQueries::nearestHitAlongRay(const double origin[3], const double direction[3])
{
    commit();
    return m_snapshot->nearestHitAlongRay(origin, direction);
}

} // namespace mx::engine
