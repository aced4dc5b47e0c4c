#pragma once
// The parts the ray queries are made of, for the query folder only: each shown layer's frozen
// view of its mesh, the small layers merged into shared structures, and how the snapshot places
// each layer. Every part is immutable once made and shared by the snapshots that use it; the
// arrays of the scene are read where they are (shared, never copied).

#include "engine/scene/LayerMotion.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct RTCDeviceTy;
struct RTCSceneTy;
struct RTCGeometryTy;

namespace mx::engine
{

class Layer;

namespace rays
{

// Layers with at most this many triangles share merged structures instead of one each: a ray then
// walks a few merged structures, never one instance per panel.
constexpr std::size_t kMergeUpTo = 1024;
// A merged structure takes layers until it holds about this many triangles; an edit of one of
// them rebuilds that structure only.
constexpr std::size_t kMergedTriangles = 65536;

// The Embree device that every structure of one RayQueries shares.
class Device
{
public:
    Device();
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;
    RTCDeviceTy* get() const { return m_device; }
    // Throws when Embree reported a failure (memory runs out on huge meshes).
    void check(const char* what) const;
    // What Embree holds for this device's structures now [bytes], as its allocations report it.
    std::size_t bytes() const { return static_cast<std::size_t>(std::max<long long>(m_bytes.load(), 0)); }

private:
    static bool count(void* self, std::ptrdiff_t bytes, bool post);
    RTCDeviceTy* m_device = nullptr;
    std::atomic<long long> m_bytes{0};
};

// Owns one reference to an Embree scene or geometry.
struct SceneRef
{
    RTCSceneTy* scene = nullptr;
    SceneRef() = default;
    explicit SceneRef(RTCSceneTy* s) : scene(s) {}
    SceneRef(SceneRef&& o) noexcept : scene(o.scene) { o.scene = nullptr; }
    SceneRef& operator=(SceneRef&& o) noexcept
    {
        std::swap(scene, o.scene);
        return *this;
    }
    ~SceneRef();
};
struct GeometryRef
{
    RTCGeometryTy* geometry = nullptr;
    GeometryRef() = default;
    explicit GeometryRef(RTCGeometryTy* g) : geometry(g) {}
    GeometryRef(GeometryRef&& o) noexcept : geometry(o.geometry) { o.geometry = nullptr; }
    GeometryRef& operator=(GeometryRef&& o) noexcept
    {
        std::swap(geometry, o.geometry);
        return *this;
    }
    ~GeometryRef();
};

// One layer's mesh as the queries see it, frozen at one shape: the layer's own position and
// triangle arrays (shared with the scene, which copies before it edits them), the faces that can
// hit, and for a large layer its own search structure.
struct LayerRays
{
    std::shared_ptr<Device> device;
    std::shared_ptr<const std::vector<double>> positions;        // x, y, z per vertex
    std::shared_ptr<const std::vector<std::uint32_t>> triangles; // three per face
    // The faces that can hit, in order, when some cannot (an index out of range, no area);
    // empty when every face can. Primitive k of the search structure is face kept[k].
    std::vector<std::uint32_t> kept;
    std::vector<std::uint32_t> keptCorners; // their corners, for an own structure only
    // An own structure whose faces that can hit come in a few runs has one geometry per run over
    // the scene's triangles, and instead of kept the first face of each run, by geometry id:
    // primitive k of geometry g is face runFirst[g] + k.
    std::vector<std::uint32_t> runFirst;
    std::vector<float> vertices;  // own structure only: x, y, z - origin per vertex
    SceneRef scene;               // own structure; none for merged layers
    std::size_t primitives = 0;   // faces that can hit
    double origin[3] = {0, 0, 0}; // middle of the extent
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    LayerMotion motionAtBuild;

    LayerRays() = default;
    LayerRays(const LayerRays&) = delete;
    LayerRays& operator=(const LayerRays&) = delete;
    ~LayerRays();

    bool merged() const { return !scene.scene; }
    // What this view keeps beside the scene's arrays and Embree's structure [bytes].
    std::size_t copyBytes() const;
    std::uint32_t faceOf(std::uint32_t primitive) const { return kept.empty() ? primitive : kept[primitive]; }
    // The face of a hit on primitive of geometry in the layer's own structure.
    std::uint32_t faceOf(unsigned geometry, std::uint32_t primitive) const
    {
        return runFirst.empty() ? faceOf(primitive) : runFirst[geometry] + primitive;
    }
    // Corner k of a face in double, relative to origin.
    void corner(std::uint32_t face, int k, double out[3]) const
    {
        const double* p =
            positions->data() + 3 * static_cast<std::size_t>((*triangles)[3 * std::size_t(face) + k]);
        for (int a = 0; a < 3; ++a)
            out[a] = p[a] - origin[a];
    }
};

// The layer's view for the queries; a large one (more than kMergeUpTo faces that can hit) gets its
// own search structure. Null when no face can hit.
std::shared_ptr<const LayerRays> buildLayer(const std::shared_ptr<Device>& device, const Layer& layer);

// A layer as one snapshot places it.
struct Placed
{
    std::shared_ptr<const LayerRays> rays;
    std::size_t layerIndex = 0;
    std::uint64_t layerId = 0;
    LayerMotion motion;          // from the frame the layer was built in to the scene's frame now
    double shift[3] = {0, 0, 0}; // a scene point p is at turn^T * p - shift in the layer's buffers
    bool turned = false;         // the turn is not the identity

    // Fills shift and turned from motion.
    void prepare();
    // A scene point and direction relative to the layer's origin in its build frame (exact but
    // for the subtraction).
    void toLayer(const double from[3], const double dir[3], double local[3], double localDir[3]) const;
    bool samePlace(const Placed& o) const
    {
        return rays == o.rays && layerIndex == o.layerIndex && motion == o.motion;
    }
};

// Small layers merged into one search structure in a top level's frame: each primitive maps back
// to its layer (member) and face.
struct MergedLayers
{
    struct Member
    {
        std::shared_ptr<const LayerRays> rays;
        LayerMotion motion;
    };
    std::shared_ptr<Device> device;
    std::vector<Member> members;
    std::uint64_t frame = 0; // of the top level whose origin the vertices are relative to
    std::vector<float> vertices;
    std::vector<std::uint32_t> corners;
    std::vector<std::uint32_t> memberOf, faceOf; // per primitive
    SceneRef scene;
    GeometryRef instance; // the structure under a top level, unmoved

    MergedLayers() = default;
    MergedLayers(const MergedLayers&) = delete;
    MergedLayers& operator=(const MergedLayers&) = delete;
    ~MergedLayers();

    // What this structure keeps beside Embree's own memory [bytes].
    std::size_t copyBytes() const;
    // True when it holds exactly these layers where they are now, in this frame.
    bool holds(const std::vector<const Placed*>& layers, std::uint64_t topFrame) const;
};

// Merges the placed layers (all merged() ones) in the frame whose origin is given.
std::shared_ptr<const MergedLayers> mergeLayers(const std::shared_ptr<Device>& device,
                                                const std::vector<const Placed*>& layers,
                                                const double origin[3], std::uint64_t frame);

// Commits an Embree scene; small ones on the calling thread alone (waking the builder's worker
// threads would cost more than the build).
void commitScene(RTCSceneTy* scene, std::size_t primitives);

} // namespace rays
} // namespace mx::engine
