// The Ov3d_ segment queries: the hot path of the shading analysis, on the user-interface thread
// and on worker threads through query snapshots.
#include "engine/ov3dx.h"

#include "engine/Engine.h"
#include "engine/EntryGuard.h"
#include "engine/query/RayQueries.h"

#include <algorithm>
#include <memory>

// What a query snapshot handle holds: one reference to the shared, immutable snapshot.
struct Ov3dQuerySnapshot
{
    std::shared_ptr<const mx::engine::RaySnapshot> rays;
};

namespace
{

// The segment query both entries share, so that a worker's answer is the user-interface
// thread's answer. A miss leaves hit at the segment's end. Allocates nothing.
int segment(const mx::engine::RaySnapshot& rays, const double from[3], const double to[3], double skip,
            double hit[3]) noexcept
{
    std::copy_n(to, 3, hit);
    const auto found = rays.nearestHit(from, to, skip);
    if (!found)
        return 0;
    found->copyTo(hit);
    return 1;
}

// Ov3d_Get_Lines_Mesh_Blocked on a snapshot: the segments go to the packets where they are.
int blockedSegments(const mx::engine::RaySnapshot& rays, int count, const double* segments,
                    unsigned char* blocked) noexcept
{
    return static_cast<int>(rays.blocked(segments, static_cast<std::size_t>(count), blocked));
}

} // namespace

extern "C" int Ov3d_Get_Line_Mesh_Intersection_Point(double from[3], double to[3], double skip, double hit[3],
                                                     int /*mode*/)
{
    return mx::engine::uiEntry(__func__, 0,
                               [&]() -> int
                               {
                                   if (!from || !to || !hit)
                                       return mx::engine::fail("segment query: null point");
                                   // commit() rebuilds only what scene edits changed.
                                   auto& rays = mx::engine::instance().rays();
                                   rays.commit();
                                   return segment(rays.committed(), from, to, skip, hit);
                               });
}

extern "C" int Ov3d_Get_Lines_Mesh_Blocked(int count, const double* segments, unsigned char* blocked)
{
    return mx::engine::uiEntry(__func__, -1,
                               [&]() -> int
                               {
                                   if (count < 0 || (count > 0 && (!segments || !blocked)))
                                   {
                                       mx::engine::fail("blocked segments: no segments");
                                       return -1;
                                   }
                                   auto& rays = mx::engine::instance().rays();
                                   rays.commit();
                                   return blockedSegments(rays.committed(), count, segments, blocked);
                               });
}

extern "C" Ov3dQuerySnapshot* Ov3d_Query_Snapshot_Create(void)
{
    return mx::engine::uiEntry(__func__, static_cast<Ov3dQuerySnapshot*>(nullptr),
                               [&]
                               { return new Ov3dQuerySnapshot{mx::engine::instance().rays().snapshot()}; });
}

extern "C" int Ov3d_Query_Snapshot_Segment(const Ov3dQuerySnapshot* snapshot, const double from[3],
                                           const double to[3], double skip, double hit[3], int /*mode*/)
{
    // Any thread: a failure is recorded without a lock, and nothing here throws.
    if (!from || !to || !hit)
        return mx::engine::failAnyThread("snapshot segment query: null point");
    if (!snapshot || !snapshot->rays)
    {
        std::copy_n(to, 3, hit);
        return mx::engine::failAnyThread("snapshot segment query: no snapshot");
    }
    return segment(*snapshot->rays, from, to, skip, hit);
}

extern "C" int Ov3d_Query_Snapshot_Blocked(const Ov3dQuerySnapshot* snapshot, int count,
                                           const double* segments, unsigned char* blocked)
{
    // Any thread, like Ov3d_Query_Snapshot_Segment.
    if (count < 0 || (count > 0 && (!segments || !blocked)))
    {
        mx::engine::failAnyThread("snapshot blocked segments: no segments");
        return -1;
    }
    if (!snapshot || !snapshot->rays)
    {
        std::fill_n(blocked, count, static_cast<unsigned char>(0));
        mx::engine::failAnyThread("snapshot blocked segments: no snapshot");
        return -1;
    }
    return blockedSegments(*snapshot->rays, count, segments, blocked);
}

extern "C" void Ov3d_Query_Snapshot_Release(Ov3dQuerySnapshot* snapshot)
{
    // Any thread; the last reference frees what no newer snapshot shares.
    delete snapshot;
}
