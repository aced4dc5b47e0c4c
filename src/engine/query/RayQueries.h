#pragma once
// Ray and segment queries against the shown mesh layers of a Scene. Each large shown layer has
// its own search structure, built once for its shape and placed by its moves; small layers
// (panels and the like) are merged, a run of them at a time, into shared structures, so that a
// ray meets a few of those whatever the number of panels. A small top level holds them, made anew
// (from parts kept between commits) whenever a layer is added, moved, shown, hidden, edited or
// deleted: a panel added beside a million-triangle terrain costs the panels merged with it, never
// the terrain. The layer holding most of the triangles is searched beside the top level rather
// than through an instance, which spares every ray the instance's transform. The structures read
// the layers' own position and triangle arrays, which the scene shares instead of copying.
// What a commit produces is a RaySnapshot: immutable, shared, safe to query from any number of
// threads at once, without allocation or lock, while the user-interface thread edits the scene.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace mx::engine
{

class Scene;

// A surface point found by a query.
struct RayHit
{
    double point[3] = {0, 0, 0}; // local frame [m]
    double distance_m = 0;       // from the query's start
    std::size_t layerIndex = 0;  // index in the Scene at the time of the commit
    std::uint32_t triangle = 0;  // face index within the layer
    float u = 0, v = 0;          // barycentric: point = (1-u-v)*p0 + u*p1 + v*p2
    void copyTo(double out[3]) const
    {
        out[0] = point[0];
        out[1] = point[1];
        out[2] = point[2];
    }
};

// Everything a query reads, frozen at one commit: the top level, the layers' own structures and
// the double-precision copies of their triangles. Later scene edits never reach it; it lives as
// long as a shared_ptr holds it.
class RaySnapshot
{
public:
    struct Impl;
    explicit RaySnapshot(std::unique_ptr<Impl> impl);
    ~RaySnapshot();
    RaySnapshot(const RaySnapshot&) = delete;
    RaySnapshot& operator=(const RaySnapshot&) = delete;

    // Nearest hit on the segment from->to farther than skip_m from from. Both triangle sides
    // count; zero-area triangles never hit. The point is good to 0.1 mm. nullopt on a miss or
    // non-finite input.
    std::optional<RayHit> nearestHit(const double from[3], const double to[3], double skip_m) const noexcept;
    // First mesh point between a and b, ignoring tolerance_m at both ends (both lie on the mesh).
    // This and the pick ray give points recomputed in double on the hit triangle.
    std::optional<RayHit> obstruction(const double a[3], const double b[3],
                                      double tolerance_m) const noexcept;
    // Nearest hit along an unbounded ray (pixel picks); direction need not be unit length.
    std::optional<RayHit> nearestHitAlongRay(const double origin[3],
                                             const double direction[3]) const noexcept;
    // Whether each segment meets the scene farther than its skip from its start (blocked[k] 1 or
    // 0): nearestHit's answer, without the point, for many segments at once, cast in packets.
    // segments holds seven doubles per segment, read where they are: from x, y, z, to x, y, z and
    // the skip [m]. Returns how many are blocked.
    std::size_t blocked(const double* segments, std::size_t count, std::uint8_t* blocked) const noexcept;

    // Shown layers with triangles in this snapshot.
    std::size_t layerCount() const;

private:
    std::unique_ptr<Impl> m_impl;
};

// How much work the commits did, for tests and benchmarks.
struct RayBuildCounts
{
    std::uint64_t layers = 0;    // layers prepared (with a structure of their own when large)
    std::uint64_t triangles = 0; // triangles in them
    std::uint64_t topLevels = 0; // top levels made
    std::uint64_t merged = 0;    // merged structures of small layers built
};

// The memory the ray queries hold beside the scene's own arrays, for tests and benchmarks.
struct RayMemory
{
    std::size_t structures = 0; // Embree's search structures and its allocator's slack [bytes]
    std::size_t copies = 0;     // float vertex copies, corner and face lists [bytes]
};

class RayQueries
{
public:
    explicit RayQueries(Scene& scene);
    ~RayQueries();
    RayQueries(const RayQueries&) = delete;
    RayQueries& operator=(const RayQueries&) = delete;

    // Brings the snapshot up to date with the Scene: builds the structures of new or reshaped
    // shown layers and a new top level when anything a query sees changed; cheap when nothing
    // did. User-interface thread only.
    void commit();
    // The committed snapshot after commit(); worker threads keep and query it.
    std::shared_ptr<const RaySnapshot> snapshot();
    // The snapshot of the last commit, without committing.
    const RaySnapshot& committed() const { return *m_snapshot; }

    // The snapshot's queries after commit().
    std::optional<RayHit> nearestHit(const double from[3], const double to[3], double skip_m);
    std::optional<RayHit> obstruction(const double a[3], const double b[3], double tolerance_m);
    std::optional<RayHit> nearestHitAlongRay(const double origin[3], const double direction[3]);
    // nearestHit on the last commit's snapshot.
    std::optional<RayHit> nearestHitCommitted(const double from[3], const double to[3], double skip_m) const
    {
        return m_snapshot->nearestHit(from, to, skip_m);
    }

    const RayBuildCounts& buildCounts() const { return m_counts; }
    // What the current snapshot's structures hold, with Embree's structures of every snapshot
    // still alive.
    RayMemory memory() const;

private:
    struct Impl;
    Scene& m_scene;
    std::unique_ptr<Impl> m_impl;
    std::shared_ptr<const RaySnapshot> m_snapshot;
    std::uint64_t m_seenRevision = 0;
    RayBuildCounts m_counts;
};

} // namespace mx::engine
