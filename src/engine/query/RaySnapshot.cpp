// The queries of a snapshot: nearest hits (segments, picks, obstruction points) and occlusion of
// segments in packets. Any thread; nothing here allocates, locks or changes the snapshot.
#include "engine/query/RayGeometry.h"
#include "engine/query/RayQueries.h"
#include "engine/query/detail/SnapshotImpl.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace mx::engine
{
namespace
{

// Relative rounding of a float, and the error above which hit distances are recomputed.
constexpr double kFloatEpsilon = 1.2e-7;
constexpr double kRefineAbove_m = 1e-4;
// Segments cast together.
constexpr int kPacket = 16;

bool finite3(const double* p)
{
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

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

// Where a lane's ray starts and runs; the lane's other fields are set once by setPacketLane.
inline void placePacketRay(RTCRay16& r, int k, const double org[3], const double dir[3], double tnear,
                           double tfar)
{
    r.org_x[k] = static_cast<float>(org[0]);
    r.org_y[k] = static_cast<float>(org[1]);
    r.org_z[k] = static_cast<float>(org[2]);
    r.dir_x[k] = static_cast<float>(dir[0]);
    r.dir_y[k] = static_cast<float>(dir[1]);
    r.dir_z[k] = static_cast<float>(dir[2]);
    r.tnear[k] = static_cast<float>(tnear);
    r.tfar[k] = static_cast<float>(tfar);
}

inline void setPacketLane(RTCRay16& r, int k, const double org[3], const double dir[3], double tnear,
                          double tfar)
{
    placePacketRay(r, k, org, dir, tnear, tfar);
    r.time[k] = 0;
    r.mask[k] = 0xFFFFFFFFu;
    r.id[k] = 0;
    r.flags[k] = 0;
}

// A segment as a unit direction, its length and the distance skipped at its start; false when it
// cannot meet anything (not finite, no length, all skipped). Inline: in a loop over segments the
// square roots and divisions of consecutive segments then overlap.
[[gnu::always_inline]] inline bool segmentRay(const double from[3], const double to[3], double skip_m,
                                              double unit[3], double& length, double& skip)
{
    if (!finite3(from) || !finite3(to) || !std::isfinite(skip_m))
        return false;
    const double d[3] = {to[0] - from[0], to[1] - from[1], to[2] - from[2]};
    length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    skip = std::max(skip_m, 0.0);
    if (!(length > 0) || skip >= length)
        return false;
    for (int a = 0; a < 3; ++a)
        unit[a] = d[a] / length;
    return true;
}

} // namespace

RaySnapshot::Impl::Found RaySnapshot::Impl::search(const double from[3], const double unitDir[3],
                                                   double tnear, double tfar) const noexcept
{
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    Found found;
    RTCRayHit rh;
    if (direct >= 0)
    {
        // The ray moved into the layer's frame in double: the turn only permutes axes.
        const rays::Placed& p = placed[static_cast<std::size_t>(direct)];
        double local[3], dir[3];
        p.toLayer(from, unitDir, local, dir);
        setRay(rh, local, dir, tnear, tfar);
        rtcIntersect1(p.rays->scene.scene, &context, &rh);
        if (rh.hit.geomID != RTC_INVALID_GEOMETRY_ID)
            found = {direct, p.rays->faceOf(rh.hit.geomID, rh.hit.primID), rh.hit.u, rh.hit.v, rh.ray.tfar};
    }
    if (top.scene)
    {
        RTCRayHit nearer;
        const double shifted[3] = {from[0] - origin[0], from[1] - origin[1], from[2] - origin[2]};
        setRay(nearer, shifted, unitDir, tnear, found.placed >= 0 ? double(rh.ray.tfar) : tfar);
        rtcIntersect1(top.scene, &context, &nearer);
        const unsigned id = nearer.hit.instID[0];
        const std::uint32_t prim = nearer.hit.primID;
        if (id < placed.size())
            found = {static_cast<long>(id), placed[id].rays->faceOf(nearer.hit.geomID, prim), nearer.hit.u,
                     nearer.hit.v, nearer.ray.tfar};
        else if (id != RTC_INVALID_GEOMETRY_ID && id - placed.size() < merged.size())
        {
            const std::size_t m = id - placed.size();
            found = {static_cast<long>(mergedPlaced[m][merged[m]->memberOf[prim]]), merged[m]->faceOf[prim],
                     nearer.hit.u, nearer.hit.v, nearer.ray.tfar};
        }
    }
    return found;
}

std::optional<RayHit> RaySnapshot::Impl::cast(const double from[3], const double unitDir[3], double tnear,
                                              double tfar, bool exact) const noexcept
{
    const Found found = search(from, unitDir, tnear, tfar);
    if (found.placed < 0)
        return std::nullopt;
    // The float ray parameter may round just past the asked interval; keep the contract strict.
    const double t = found.t;
    if (!(t > tnear) || t > tfar)
        return std::nullopt;
    const rays::Placed& p = placed[static_cast<std::size_t>(found.placed)];
    RayHit hit;
    hit.layerIndex = p.layerIndex;
    hit.triangle = found.face;
    // Float rounding grows with the distance from the scene's middle; the segment queries of the
    // shading analysis skip the recomputation (a few cache misses) where it stays below 0.1 mm.
    const double reach = radius + t;
    double precise = t;
    if (exact || reach * kFloatEpsilon > kRefineAbove_m)
    {
        // The ray in the layer's own frame, relative to its origin, as the layer's positions were
        // when its view was made.
        double local[3], dir[3], c0[3], c1[3], c2[3];
        p.toLayer(from, unitDir, local, dir);
        p.rays->corner(found.face, 0, c0);
        p.rays->corner(found.face, 1, c1);
        p.rays->corner(found.face, 2, c2);
        precise = std::clamp(refineDistance(c0, c1, c2, local, dir, t), tnear, tfar);
    }
    for (int a = 0; a < 3; ++a)
        hit.point[a] = from[a] + unitDir[a] * precise;
    hit.distance_m = precise;
    hit.u = found.u;
    hit.v = found.v;
    return hit;
}

void RaySnapshot::Impl::blockedPacket(const double* segments, int count, std::uint8_t* blocked) const noexcept
{
    alignas(64) int valid[kPacket];
    alignas(64) RTCRay16 packet;
    double unit[kPacket][3], length[kPacket], skip[kPacket];
    int open = 0;
    const rays::Placed* own = direct >= 0 ? &placed[static_cast<std::size_t>(direct)] : nullptr;
    const double nowhere[3] = {0, 0, 0}, up[3] = {0, 0, 1};
    // Each lane is written once: a segment that can meet something as a ray in the frame of the
    // first structure searched, any other lane as a ray of no length (Embree passes over it).
    for (int k = 0; k < kPacket; ++k)
    {
        const double* s = k < count ? segments + 7 * static_cast<std::ptrdiff_t>(k) : nullptr;
        if (s)
            blocked[k] = 0;
        if (!s || !segmentRay(s, s + 3, s[6], unit[k], length[k], skip[k]))
        {
            valid[k] = 0;
            setPacketLane(packet, k, nowhere, up, 0, 0);
            continue;
        }
        valid[k] = -1;
        ++open;
        double local[3], dir[3];
        if (own)
            own->toLayer(s, unit[k], local, dir);
        else
            for (int a = 0; a < 3; ++a)
            {
                local[a] = s[a] - origin[a];
                dir[a] = unit[k][a];
            }
        setPacketLane(packet, k, local, dir, skip[k], length[k]);
    }
    if (open == 0)
        return;
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    // Occluded rays come back with tfar set to minus infinity.
    const auto take = [&]
    {
        for (int k = 0; k < count; ++k)
            if (valid[k] && packet.tfar[k] < 0)
            {
                blocked[k] = 1;
                valid[k] = 0;
                --open;
            }
    };
    if (own)
    {
        rtcOccluded16(valid, own->rays->scene.scene, &context, &packet);
        take();
        if (open == 0 || !top.scene)
            return;
        for (int k = 0; k < count; ++k)
            if (valid[k])
            {
                const double* f = segments + 7 * static_cast<std::ptrdiff_t>(k);
                const double shifted[3] = {f[0] - origin[0], f[1] - origin[1], f[2] - origin[2]};
                placePacketRay(packet, k, shifted, unit[k], skip[k], length[k]);
            }
    }
    if (top.scene)
    {
        rtcOccluded16(valid, top.scene, &context, &packet);
        take();
    }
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
    double unit[3], length = 0, skip = 0;
    if (!segmentRay(from, to, skip_m, unit, length, skip))
        return std::nullopt;
    return m_impl->cast(from, unit, skip, length, false);
}

std::size_t RaySnapshot::blocked(const double* segments, std::size_t count,
                                 std::uint8_t* blocked) const noexcept
{
    std::size_t total = 0;
    for (std::size_t first = 0; first < count; first += kPacket)
    {
        const int n = static_cast<int>(std::min<std::size_t>(kPacket, count - first));
        m_impl->blockedPacket(segments + 7 * first, n, blocked + first);
        for (int k = 0; k < n; ++k)
            total += blocked[first + static_cast<std::size_t>(k)];
    }
    return total;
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

} // namespace mx::engine
