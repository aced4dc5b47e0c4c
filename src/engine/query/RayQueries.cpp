#include "engine/query/RayQueries.h"

#include "engine/scene/Scene.h"

#include <embree3/rtcore.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace mx::engine
{

namespace
{

// A triangle counts as zero-area when its doubled area is below this fraction of its longest
// edge squared: exact duplicates and collinear corners fall under it, real slivers do not.
constexpr double kDegenerateRatio = 1e-10;

// Relative rounding of a float, and the error above which hit distances are recomputed.
constexpr double kFloatEpsilon = 1.2e-7;
constexpr double kRefineAbove_m = 1e-4;

bool isDegenerate(const double *p0, const double *p1, const double *p2)
{
    const double e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const double e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    const double e3[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    const double c[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                         e1[0] * e2[1] - e1[1] * e2[0]};
    const double cross = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    const double l1 = e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2];
    const double l2 = e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2];
    const double l3 = e3[0] * e3[0] + e3[1] * e3[1] + e3[2] * e3[2];
    const double longest = std::max(l1, std::max(l2, l3));
    return !(cross > kDegenerateRatio * longest); // also true for NaN corners
}

bool finite3(const double *p)
{
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

// The float distance found by Embree, recomputed in double against the triangle's plane so that
// hit points far from the origin keep millimetres. Falls back to t for grazing rays.
double refineDistance(const Layer &layer, std::uint32_t triangle, const double from[3], const double dir[3],
                      double t)
{
    const std::uint32_t *idx = &layer.triangles[3 * static_cast<std::size_t>(triangle)];
    const double *p0 = &layer.positions[3 * static_cast<std::size_t>(idx[0])];
    const double *p1 = &layer.positions[3 * static_cast<std::size_t>(idx[1])];
    const double *p2 = &layer.positions[3 * static_cast<std::size_t>(idx[2])];
    const double e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const double e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                         e1[0] * e2[1] - e1[1] * e2[0]};
    const double nLength = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const double denom = n[0] * dir[0] + n[1] * dir[1] + n[2] * dir[2];
    if (!(std::fabs(denom) > 1e-6 * nLength))
        return t;
    const double refined =
        (n[0] * (p0[0] - from[0]) + n[1] * (p0[1] - from[1]) + n[2] * (p0[2] - from[2])) / denom;
    // Keep Embree's answer if the two disagree by more than float rounding could explain.
    return std::isfinite(refined) && std::fabs(refined - t) <= 1e-3 * std::max(1.0, t) ? refined : t;
}

// What one Embree geometry stands for.
struct GeometryInfo
{
    std::size_t layerIndex = 0;
    std::vector<std::uint32_t> triangleOfPrimitive; // Embree primitive id -> layer face index
    bool identity = false;                          // no face was left out: primitive id = face index
};

} // namespace

struct RayQueries::Impl
{
    Scene &scene;
    RTCDevice device = nullptr;
    RTCScene rtcScene = nullptr;
    std::uint64_t builtRevision = 0;
    double origin[3] = {0, 0, 0}; // subtracted from every vertex so floats stay small
    double radius = 0;            // half the extent's diagonal [m]
    std::vector<GeometryInfo> geometries;

    explicit Impl(Scene &s) : scene(s)
    {
        device = rtcNewDevice(nullptr);
        if (!device)
            throw std::runtime_error("ray queries: Embree device could not be made");
    }
    ~Impl()
    {
        if (rtcScene)
            rtcReleaseScene(rtcScene);
        rtcReleaseDevice(device);
    }

    void rebuild();
    // exact: always recompute the hit in double (picks and obstruction points, whose ends are
    // compared with mesh points); otherwise only where float rounding could reach 0.1 mm.
    std::optional<RayHit> cast(const double from[3], const double unitDir[3], double tnear, double tfar,
                               bool exact) const;
};

void RayQueries::Impl::rebuild()
{
    if (rtcScene)
        rtcReleaseScene(rtcScene);
    geometries.clear();
    rtcScene = rtcNewScene(device);
    rtcSetSceneBuildQuality(rtcScene, RTC_BUILD_QUALITY_HIGH);

    double mm[6];
    scene.extent(mm);
    for (int a = 0; a < 3; ++a)
        origin[a] = (mm[2 * a] + mm[2 * a + 1]) / 2.0;
    radius = 0.5 * std::sqrt((mm[1] - mm[0]) * (mm[1] - mm[0]) + (mm[3] - mm[2]) * (mm[3] - mm[2]) +
                             (mm[5] - mm[4]) * (mm[5] - mm[4]));

    for (std::size_t li = 0; li < scene.layerCount(); ++li)
    {
        const Layer &layer = scene.layer(li);
        if (!layer.shown || layer.faceCount() == 0)
            continue;
        const std::size_t nv = layer.vertexCount();
        GeometryInfo info;
        info.layerIndex = li;
        for (std::size_t f = 0; f < layer.faceCount(); ++f)
        {
            const std::uint32_t *t = &layer.triangles[3 * f];
            if (t[0] >= nv || t[1] >= nv || t[2] >= nv)
                continue;
            if (isDegenerate(&layer.positions[3 * t[0]], &layer.positions[3 * t[1]],
                             &layer.positions[3 * t[2]]))
                continue;
            info.triangleOfPrimitive.push_back(static_cast<std::uint32_t>(f));
        }
        if (info.triangleOfPrimitive.empty())
            continue;

        RTCGeometry geom = rtcNewGeometry(device, RTC_GEOMETRY_TYPE_TRIANGLE);
        auto *v = static_cast<float *>(rtcSetNewGeometryBuffer(geom, RTC_BUFFER_TYPE_VERTEX, 0,
                                                               RTC_FORMAT_FLOAT3, 3 * sizeof(float), nv));
        for (std::size_t i = 0; i < nv; ++i)
            for (int a = 0; a < 3; ++a)
                v[3 * i + a] = static_cast<float>(layer.positions[3 * i + a] - origin[a]);
        const std::size_t nt = info.triangleOfPrimitive.size();
        auto *idx = static_cast<std::uint32_t *>(rtcSetNewGeometryBuffer(
            geom, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(std::uint32_t), nt));
        for (std::size_t p = 0; p < nt; ++p)
            for (int k = 0; k < 3; ++k)
                idx[3 * p + k] = layer.triangles[3 * info.triangleOfPrimitive[p] + k];
        rtcCommitGeometry(geom);
        // Without left-out faces the map is the identity; dropping it saves memory and a cache
        // miss per hit.
        if (nt == layer.faceCount())
        {
            info.identity = true;
            info.triangleOfPrimitive = {};
        }
        const unsigned id = rtcAttachGeometry(rtcScene, geom);
        rtcReleaseGeometry(geom);
        if (id >= geometries.size())
            geometries.resize(id + 1);
        geometries[id] = std::move(info);
    }
    rtcCommitScene(rtcScene);
    builtRevision = scene.revision();
}

std::optional<RayHit> RayQueries::Impl::cast(const double from[3], const double unitDir[3], double tnear,
                                             double tfar, bool exact) const
{
    if (!rtcScene || geometries.empty())
        return std::nullopt;
    RTCIntersectContext context;
    rtcInitIntersectContext(&context);
    RTCRayHit rh;
    rh.ray.org_x = static_cast<float>(from[0] - origin[0]);
    rh.ray.org_y = static_cast<float>(from[1] - origin[1]);
    rh.ray.org_z = static_cast<float>(from[2] - origin[2]);
    rh.ray.dir_x = static_cast<float>(unitDir[0]);
    rh.ray.dir_y = static_cast<float>(unitDir[1]);
    rh.ray.dir_z = static_cast<float>(unitDir[2]);
    rh.ray.tnear = static_cast<float>(tnear);
    rh.ray.tfar = static_cast<float>(tfar);
    rh.ray.time = 0;
    rh.ray.mask = 0xFFFFFFFFu;
    rh.ray.id = 0;
    rh.ray.flags = 0;
    rh.hit.geomID = RTC_INVALID_GEOMETRY_ID;
    rh.hit.instID[0] = RTC_INVALID_GEOMETRY_ID;
    rtcIntersect1(rtcScene, &context, &rh);
    if (rh.hit.geomID == RTC_INVALID_GEOMETRY_ID || rh.hit.geomID >= geometries.size())
        return std::nullopt;
    // The float ray parameter may round just past the asked interval; keep the contract strict.
    const double t = rh.ray.tfar;
    if (!(t > tnear) || t > tfar)
        return std::nullopt;
    const GeometryInfo &info = geometries[rh.hit.geomID];
    RayHit hit;
    hit.layerIndex = info.layerIndex;
    hit.triangle = info.identity                                     ? rh.hit.primID
                   : rh.hit.primID < info.triangleOfPrimitive.size() ? info.triangleOfPrimitive[rh.hit.primID]
                                                                     : 0;
    // Float rounding grows with the distance from the scene's middle; the segment queries of the
    // shading analysis skip the recomputation (a few cache misses) where it stays below 0.1 mm.
    const double reach = radius + t;
    const double precise =
        exact || reach * kFloatEpsilon > kRefineAbove_m
            ? std::clamp(refineDistance(scene.layer(info.layerIndex), hit.triangle, from, unitDir, t), tnear,
                         tfar)
            : t;
    for (int a = 0; a < 3; ++a)
        hit.point[a] = from[a] + unitDir[a] * precise;
    hit.distance_m = precise;
    hit.u = rh.hit.u;
    hit.v = rh.hit.v;
    return hit;
}

RayQueries::RayQueries(Scene &scene) : m_impl(std::make_unique<Impl>(scene)) {}
RayQueries::~RayQueries() = default;

void RayQueries::commit()
{
    if (!m_impl->rtcScene || m_impl->builtRevision != m_impl->scene.revision())
        m_impl->rebuild();
}

std::optional<RayHit> RayQueries::nearestHit(const double from[3], const double to[3], double skip_m)
{
    commit();
    return nearestHitCommitted(from, to, skip_m);
}

std::optional<RayHit> RayQueries::nearestHitCommitted(const double from[3], const double to[3],
                                                      double skip_m) const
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

std::optional<RayHit> RayQueries::obstruction(const double a[3], const double b[3], double tolerance_m)
{
    commit();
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

std::optional<RayHit> RayQueries::nearestHitAlongRay(const double origin[3], const double direction[3])
{
    commit();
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
