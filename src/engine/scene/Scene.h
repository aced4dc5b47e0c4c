#pragma once
// The engine's scene: named mesh layers in a stable order, held in double precision in the
// engine's local frame. The renderer and the ray queries read the shown layers; every change
// to a layer bumps its revision so both know when to upload or rebuild.

#include "engine/scene/LayerMotion.h"
#include "engine/scene/SharedArray.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mx::engine
{

// Surface look of a layer (colours 0..1).
struct Material
{
    float diffuse[3] = {0.8f, 0.8f, 0.8f};
    float ambient[3] = {0.2f, 0.2f, 0.2f};
    float specular[3] = {0.0f, 0.0f, 0.0f};
    float opacity = 1.0f;    // 1 = opaque
    std::string textureFile; // full path of the texture picture; empty when none
};

// One named mesh with its look. Positions, normals and texture coordinates are parallel
// per-vertex arrays; triangles index them. Line geometry ("2D vertices") is a separate list of
// point pairs. Whoever changes the arrays directly calls touch() afterwards (touchLook() when
// only the look changed). The ray queries read positions and triangles where they are (shared,
// never copied); an edit after that works on a copy of its own.
class Layer
{
public:
    std::string name;
    SharedArray<double> positions;        // x, y, z per vertex, local frame [m]
    std::vector<float> normals;           // x, y, z per vertex, or empty
    std::vector<float> texCoords;         // u, v per vertex, or empty
    SharedArray<std::uint32_t> triangles; // three vertex indices per face
    std::vector<double> lineVertices;     // x, y, z per line end; pairs make segments [m]
    Material material;
    bool shown = true; // output flag: false keeps the layer out of drawing, writers and ray queries

    std::size_t vertexCount() const { return positions.size() / 3; }
    std::size_t faceCount() const { return triangles.size() / 3; }
    std::size_t lineVertexCount() const { return lineVertices.size() / 3; }

    // Changes with every edit of this layer; the renderer re-uploads when it differs from the
    // value it last saw.
    std::uint64_t revision() const { return m_revision; }
    // Marks any change: the ray queries rebuild this layer's search structure.
    void touch();
    // Marks a change of the look only (material, texture, normals, output flag, line geometry):
    // drawing follows, the ray queries keep what they have.
    void touchLook();
    // Changes with touch() only: the edits that can change the mesh other than by its moves.
    std::uint64_t shapeRevision() const { return m_shapeRevision; }

    // Moves every mesh and line point by offset [m]; the ray queries follow without a rebuild.
    void translate(const double offset[3]);
    // The translations and quarter turns applied since the layer was made.
    const LayerMotion& motion() const { return m_motion; }

    // Positions as floats relative to origin (x, y, z per vertex) for GPU buffers.
    void floatPositions(const double origin[3], std::vector<float>& out) const;

    // Unique id, stable while the layer lives (handle for layer enumeration).
    std::uint64_t id() const { return m_id; }

private:
    friend class Scene;
    friend void turnLayerX90Minus(Layer& layer);
    friend void turnLayerX90Plus(Layer& layer);
    std::uint64_t m_revision = 0;
    std::uint64_t m_shapeRevision = 0;
    LayerMotion m_motion;
    std::uint64_t m_id = 0;
    std::uint64_t* m_sceneCounter = nullptr;
};

// True when name equals prefix or begins with prefix followed by "_" ("P1" never matches
// "P17_...").
bool layerHasPrefix(std::string_view name, std::string_view prefix);

// Exact quarter turns about X of one layer's points, line points and normals (an axis
// permutation with sign, no trigonometry): 90Minus maps (x, y, z) to (x, z, -y), 90Plus is its
// inverse. The caller marks the layer changed.
void turnLayerX90Minus(Layer& layer);
void turnLayerX90Plus(Layer& layer);

class Scene
{
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Layers in their stable order.
    std::size_t layerCount() const { return m_layers.size(); }
    Layer& layer(std::size_t index) { return *m_layers[index]; }
    const Layer& layer(std::size_t index) const { return *m_layers[index]; }
    // Exact name match (names are unique); nullptr when absent. The last layer found
    // is remembered, so repeated look-ups of one name cost no scan.
    Layer* find(std::string_view name);
    const Layer* find(std::string_view name) const;
    Layer* findById(std::uint64_t id);
    // Index of the layer after the one with this id (id 0 = first); -1 at the end.
    long nextLayerIndex(std::uint64_t id) const;

    // Appends an empty layer. A name already taken gets "_2", "_3", ... appended.
    Layer& addLayer(const std::string& name);
    // Appends a filled layer (same naming rule); returns it.
    Layer& addLayer(std::unique_ptr<Layer> layer);
    bool deleteLayer(std::string_view name);
    void clear();

    // Changes with every edit of any layer and with every add or delete: the ray queries look
    // for changed layers when it differs from the value they last saw.
    std::uint64_t revision() const { return m_counter; }
    void touch() { ++m_counter; }

    // Extent of the shown and hidden mesh and line vertices: xmin, xmax, ymin, ymax, zmin, zmax.
    // False (and zeros) when the scene is empty.
    bool extent(double minMax[6]) const;
    // Middle of the extent; zeros when empty.
    void centre(double c[3]) const;

    // Moves every vertex by offset [m].
    void translate(const double offset[3]);
    // Moves the layers matched by layerHasPrefix; returns how many were moved.
    int translatePrefix(std::string_view prefix, const double offset[3]);
    // Exact axis turns about X: minus maps (x, y, z) to (x, z, -y), plus maps (x, y, z) to
    // (x, -z, y); each undoes the other bit for bit.
    void rotateX90Minus();
    void rotateX90Plus();
    // Multiplies every coordinate by s per axis.
    void scale(const double s[3]);
    // Smooth vertex normals from the triangles (area weighted) for every layer.
    void computeNormals();

    // Textures wider or higher than 2^exponent pixels are scaled down when loaded (11..15).
    int maxTextureExponent() const { return m_maxTextureExponent; }
    void setMaxTextureExponent(int exponent);
    int maxTextureSize_px() const { return 1 << m_maxTextureExponent; }

    // Producer text written into model files.
    const std::string& producedBy() const { return m_producedBy; }
    void setProducedBy(std::string text) { m_producedBy = std::move(text); }

private:
    std::string uniqueName(const std::string& wanted) const;

    std::vector<std::unique_ptr<Layer>> m_layers;
    Layer* m_lastFound = nullptr; // what find() returned last; cleared when that layer goes
    std::uint64_t m_counter = 1;
    std::uint64_t m_nextId = 1;
    int m_maxTextureExponent = 15;
    std::string m_producedBy;
};

} // namespace mx::engine
