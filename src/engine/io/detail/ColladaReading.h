#pragma once
// The Collada reader's pieces shared by its two files: the document walk and materials
// (ColladaReader.cpp) and the mesh building of one primitive (ColladaPrimitive.cpp).

#include "engine/io/ColladaXml.h"
#include "engine/io/ModelIo.h"
#include "engine/scene/Scene.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace mx::engine::collada
{

// "#id" -> "id".
std::string_view fragment(std::string_view url);
// A non-negative integer attribute; fallback when missing or not a number.
std::uint64_t countAttribute(const XmlNode& node, std::string_view key, std::uint64_t fallback);
// The element's id, or where it stands when it has none.
std::string idOf(const XmlNode& node);

bool isPrimitive(std::string_view name);
bool isLines(std::string_view name);
// Index slots per corner: the largest input offset + 1; 0 for an offset out of range.
std::size_t strideOf(const XmlNode& prim);

// Column-major 4x4 matrix in double.
using Matrix = std::array<double, 16>;
constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Values of a <source>: item i is stride numbers from offset + i * stride.
struct Source
{
    const std::vector<double>* values = nullptr;
    std::size_t offset = 0, stride = 1, count = 0;
    const double* at(std::size_t i) const { return values->data() + offset + i * stride; }
};

// Where a primitive's corners find their position, normal and texture coordinate.
struct Inputs
{
    const Source *positions = nullptr, *normals = nullptr, *texcoords = nullptr;
    long long vOff = -1, nOff = -1, tOff = -1;
    std::size_t stride = 1;
};

using MaterialBinding = std::map<std::string, std::string>; // symbol -> material id

class ColladaReader
{
public:
    ColladaReader(const XmlNode& root, std::string folder, std::vector<std::string>& warnings)
        : m_root(root), m_folder(std::move(folder)), m_warnings(warnings)
    {
    }
    // Reads the visual scene (or, without one, every geometry once). False with error set.
    bool read(LayerList& layers, std::string& error);

private:
    void indexIds(const XmlNode& node);
    const XmlNode* byId(std::string_view id) const;
    bool checkArrays(const XmlNode& node);
    bool checkBudget(const XmlNode* visualScene, const XmlNode* geometries);
    std::uint64_t elementsOfNode(const XmlNode& node, int depth);
    const Source* source(std::string_view url);
    const Material& materialFor(std::string_view materialId);
    Material readMaterial(std::string_view materialId);
    std::string textureOf(const XmlNode& effect, const XmlNode& shading);
    Inputs inputsOf(const XmlNode& prim);
    bool checkCounts(const XmlNode& geometry, const XmlNode& prim, std::size_t stride);
    bool walkNode(const XmlNode& node, const Matrix& parent, LayerList& layers, int depth);
    bool addGeometry(const XmlNode& geometry, const Matrix& m, const MaterialBinding& binding,
                     LayerList& layers);
    // ColladaPrimitive.cpp: one <triangles>, <polylist>, ... as a layer (joined to the last
    // layer when it belongs to the same geometry and looks the same).
    bool addPrimitive(const XmlNode& geometry, const XmlNode& prim, const Matrix& m,
                      const MaterialBinding& binding, LayerList& layers);
    bool fail(std::string what);
    // Adds a note unless it was added before (a set, so many missing references stay cheap).
    void noteOnce(std::string note);

    const XmlNode& m_root;
    std::string m_folder;
    std::vector<std::string>& m_warnings;
    std::string m_error;
    std::unordered_map<std::string, const XmlNode*> m_ids;
    std::unordered_map<std::string, Source> m_sources;
    std::unordered_map<std::string, Material> m_materials;
    std::unordered_map<const XmlNode*, std::uint64_t> m_nodeElements;
    std::unordered_set<std::string> m_noted;
    std::size_t m_badNormals = 0, m_badTexCoords = 0; // set to zero, noted once at the end
};

// Opacity of a <phong>, <lambert>, ... element by the Collada rules (ColladaReader.cpp).
float opacityOf(const XmlNode& shading);

} // namespace mx::engine::collada
