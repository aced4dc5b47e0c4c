#pragma once
// What a RaySnapshot holds, for the query folder only.

#include "engine/query/RayQueries.h"
#include "engine/query/detail/RayParts.h"

#include <memory>
#include <vector>

namespace mx::engine
{

// The layer that holds most of the triangles (a terrain) is searched on its own, without an
// instance's float transform and its cost on every ray. The other large layers are instances
// under the top level, with their places in `placed` as instance ids; the merged structures of
// the small layers follow them, with ids placed.size() + their index.
struct RaySnapshot::Impl
{
    std::shared_ptr<rays::Device> device;
    std::vector<rays::Placed> placed;
    std::vector<std::shared_ptr<const rays::MergedLayers>> merged;
    // Per merged structure, the index in placed of each of its members.
    std::vector<std::vector<std::uint32_t>> mergedPlaced;
    long direct = -1;             // index in placed of the layer searched on its own
    rays::SceneRef top;           // the other layers; none when there are none
    double origin[3] = {0, 0, 0}; // of the top level, subtracted from rays so floats stay small
    double radius = 0;            // farthest corner of the extent from origin [m]

    ~Impl()
    {
        // The top level goes first: it refers to the other structures.
        top = rays::SceneRef();
    }

    // Where a search met the scene: the index in placed, the face and its barycentric u, v, and
    // the distance as Embree found it.
    struct Found
    {
        long placed = -1;
        std::uint32_t face = 0;
        float u = 0, v = 0, t = 0;
    };
    // The nearest hit within (tnear, tfar) as Embree reports it.
    Found search(const double from[3], const double unitDir[3], double tnear, double tfar) const noexcept;
    // exact: always recompute the hit in double (picks and obstruction points, whose ends are
    // compared with mesh points); otherwise only where float rounding could reach 0.1 mm.
    std::optional<RayHit> cast(const double from[3], const double unitDir[3], double tnear, double tfar,
                               bool exact) const noexcept;
    // Up to 16 segments of seven doubles: blocked[k] set for the ones that meet the scene.
    void blockedPacket(const double* segments, int count, std::uint8_t* blocked) const noexcept;
};

} // namespace mx::engine
