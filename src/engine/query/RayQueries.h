#pragma once
// Ray and segment queries against the shown mesh layers of a Scene, through one Embree scene
// that is rebuilt lazily when the Scene's revision changes. Once committed, the queries neither
// allocate nor lock, and may run on several threads at once.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

namespace mx::engine
{

class Scene;
class Layer;

// A surface point found by a query.
struct RayHit
{
    double point[3] = {0, 0, 0}; // local frame [m]
    double distance_m = 0;       // from the query's start
    std::size_t layerIndex = 0;  // index in the Scene at the time of the query
    std::uint32_t triangle = 0;  // face index within the layer
    float u = 0, v = 0;          // barycentric: point = (1-u-v)*p0 + u*p1 + v*p2
    void copyTo(double out[3]) const
    {
        out[0] = point[0];
        out[1] = point[1];
        out[2] = point[2];
    }
};

class RayQueries
{
public:
    explicit RayQueries(Scene &scene);
    ~RayQueries();
    RayQueries(const RayQueries &) = delete;
    RayQueries &operator=(const RayQueries &) = delete;

    // Brings the Embree scene up to date with the Scene; cheap when nothing changed. Call on the
    // user-interface thread before queries from other threads.
    void commit();

    // Nearest hit on the segment from->to farther than skip_m from from. Both triangle sides
    // count; zero-area triangles never hit. The point is good to 0.1 mm. nullopt on a miss or
    // non-finite input.
    std::optional<RayHit> nearestHit(const double from[3], const double to[3], double skip_m);
    // Same as nearestHit but on the state of the last commit() (for worker threads).
    std::optional<RayHit> nearestHitCommitted(const double from[3], const double to[3], double skip_m) const;

    // First mesh point between a and b, ignoring tolerance_m at both ends (both lie on the mesh).
    // This and the pick ray give points recomputed in double on the hit triangle.
    std::optional<RayHit> obstruction(const double a[3], const double b[3], double tolerance_m);

    // Nearest hit along an unbounded ray (pixel picks); direction need not be unit length.
    std::optional<RayHit> nearestHitAlongRay(const double origin[3], const double direction[3]);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace mx::engine
