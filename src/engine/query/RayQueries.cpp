// Commits: the layers' views and structures kept between commits, and the snapshots made of them.
#include "engine/query/RayQueries.h"

#include "engine/query/detail/RayParts.h"
#include "engine/query/detail/SnapshotImpl.h"
#include "engine/scene/LayerMotion.h"
#include "engine/scene/Scene.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mx::engine
{
namespace
{

using rays::Placed;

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

struct RayQueries::Impl
{
    struct Entry
    {
        std::shared_ptr<const rays::LayerRays> rays; // null when no face can hit
        std::uint64_t shapeRevision = 0;
        // The instance that places a large layer under the top level: a top level only attaches
        // it, so that a new top level costs little per layer. Made anew when the layer moves.
        rays::GeometryRef instance;
        LayerMotion instanceMotion;
        std::uint64_t instanceFrame = 0;
        std::uint64_t seen = 0; // the commit that last found its layer
    };

    std::shared_ptr<rays::Device> device = std::make_shared<rays::Device>();
    std::unordered_map<std::uint64_t, Entry> entries; // by layer id
    const std::vector<Placed>* placed = nullptr;      // what the current snapshot holds
    // The merged structures of the current snapshot, reused while their layers stay as they are.
    std::vector<std::shared_ptr<const rays::MergedLayers>> merged;
    // The top level's frame: kept while the scene's extent stays around it, so that instances
    // outlive the snapshots; frame counts how often it moved.
    double origin[3] = {0, 0, 0};
    double radius = 0;
    std::uint64_t frame = 0;
    std::uint64_t commits = 0;

    std::unique_ptr<RaySnapshot::Impl> makeSnapshot(std::vector<Placed> list, RayBuildCounts& counts);
    void placeFrame(const std::vector<Placed>& list);
    RTCGeometry instanceFor(const Placed& p, const float xfm[12]);
    void mergeSmallLayers(RaySnapshot::Impl& snapshot, RayBuildCounts& counts);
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
        RTCGeometry geom = rtcNewGeometry(device->get(), RTC_GEOMETRY_TYPE_INSTANCE);
        rtcSetGeometryInstancedScene(geom, p.rays->scene.scene);
        rtcSetGeometryTransform(geom, 0, RTC_FORMAT_FLOAT3X4_COLUMN_MAJOR, xfm);
        rtcCommitGeometry(geom);
        entry.instance = rays::GeometryRef(geom);
        entry.instanceMotion = p.motion;
        entry.instanceFrame = frame;
    }
    return entry.instance.geometry;
}

// The small layers, in scene order, go into merged structures of about kMergedTriangles each; a
// structure whose layers are all where they were is taken over from the last snapshot.
void RayQueries::Impl::mergeSmallLayers(RaySnapshot::Impl& snapshot, RayBuildCounts& counts)
{
    std::vector<std::shared_ptr<const rays::MergedLayers>> kept;
    std::vector<const Placed*> run;
    std::vector<std::uint32_t> runPlaced;
    std::size_t runTriangles = 0;
    const auto close = [&]
    {
        if (run.empty())
            return;
        std::shared_ptr<const rays::MergedLayers> structure;
        for (const auto& earlier : merged)
            if (earlier->holds(run, frame))
                structure = earlier;
        if (!structure)
        {
            structure = rays::mergeLayers(device, run, origin, frame);
            ++counts.merged;
        }
        kept.push_back(structure);
        snapshot.merged.push_back(structure);
        snapshot.mergedPlaced.push_back(runPlaced);
        run.clear();
        runPlaced.clear();
        runTriangles = 0;
    };
    for (std::size_t k = 0; k < snapshot.placed.size(); ++k)
    {
        const Placed& p = snapshot.placed[k];
        if (!p.rays->merged())
            continue;
        if (runTriangles > 0 && runTriangles + p.rays->primitives > rays::kMergedTriangles)
            close();
        run.push_back(&p);
        runPlaced.push_back(static_cast<std::uint32_t>(k));
        runTriangles += p.rays->primitives;
    }
    close();
    merged = std::move(kept);
}

std::unique_ptr<RaySnapshot::Impl> RayQueries::Impl::makeSnapshot(std::vector<Placed> list,
                                                                  RayBuildCounts& counts)
{
    auto snapshot = std::make_unique<RaySnapshot::Impl>();
    snapshot->device = device;
    snapshot->placed = std::move(list);
    if (snapshot->placed.empty())
    {
        merged.clear();
        return snapshot;
    }
    placeFrame(snapshot->placed);
    std::copy_n(origin, 3, snapshot->origin);
    snapshot->radius = radius;

    // The direct layer: the largest with its own structure, when it holds at least half of the
    // triangles.
    std::size_t total = 0;
    long largest = -1;
    for (std::size_t k = 0; k < snapshot->placed.size(); ++k)
    {
        const rays::LayerRays& r = *snapshot->placed[k].rays;
        total += r.primitives;
        if (!r.merged() &&
            (largest < 0 || r.primitives > snapshot->placed[std::size_t(largest)].rays->primitives))
            largest = static_cast<long>(k);
    }
    if (largest >= 0 && 2 * snapshot->placed[std::size_t(largest)].rays->primitives >= total)
        snapshot->direct = largest;

    RTCScene top = nullptr;
    const auto attach = [&](RTCGeometry geometry, std::size_t id)
    {
        if (!top)
            top = rtcNewScene(device->get());
        rtcAttachGeometryByID(top, geometry, static_cast<unsigned>(id));
    };
    for (std::size_t k = 0; k < snapshot->placed.size(); ++k)
    {
        Placed& p = snapshot->placed[k];
        p.prepare();
        if (static_cast<long>(k) == snapshot->direct || p.rays->merged())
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
        attach(instanceFor(p, xfm), k);
    }
    mergeSmallLayers(*snapshot, counts);
    for (std::size_t m = 0; m < snapshot->merged.size(); ++m)
        attach(snapshot->merged[m]->instance.geometry, snapshot->placed.size() + m);
    snapshot->top = rays::SceneRef(top);
    if (top)
        rays::commitScene(top, snapshot->placed.size());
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
            auto rays = rays::buildLayer(m_impl->device, layer);
            ++m_counts.layers;
            m_counts.triangles += rays ? rays->primitives : 0;
            Impl::Entry& entry = m_impl->entries[layer.id()];
            entry.rays = std::move(rays);
            entry.shapeRevision = layer.shapeRevision();
            entry.instance = rays::GeometryRef(); // it placed the old structure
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
        auto snapshot = m_impl->makeSnapshot(std::move(list), m_counts);
        m_impl->placed = &snapshot->placed;
        m_snapshot = std::make_shared<RaySnapshot>(std::move(snapshot));
        ++m_counts.topLevels;
    }
    m_seenRevision = m_scene.revision();
}

RayMemory RayQueries::memory() const
{
    RayMemory memory;
    memory.structures = m_impl->device->bytes();
    for (const auto& [id, entry] : m_impl->entries)
        if (entry.rays)
            memory.copies += entry.rays->copyBytes();
    for (const auto& structure : m_impl->merged)
        memory.copies += structure->copyBytes();
    return memory;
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
