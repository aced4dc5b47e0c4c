// One Collada primitive (<triangles>, <polylist>, <polygons>, <trifans>, <tristrips>, <lines>,
// <linestrips>) made into a layer.
#include "engine/io/CornerTable.h"
#include "engine/io/Polygon.h"
#include "engine/io/detail/ColladaReading.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace mx::engine::collada
{

namespace
{

constexpr std::uint32_t kNone = 0xFFFFFFFFu;

// Primitives that keep one <p> per polygon, fan or strip.
bool onePerPolygon(std::string_view n)
{
    return n == "polygons" || n == "trifans" || n == "tristrips" || n == "linestrips";
}

// Builds the layer of one primitive: each distinct combination of position, normal and texture
// coordinate indices becomes one vertex, placed by the node's matrix.
class LayerBuilder
{
public:
    LayerBuilder(const Inputs& in, const Matrix& m, Layer& layer)
        : m_in(in), m_m(m), m_layer(layer), m_identity(m == kIdentity),
          m_useNormals(in.normals && in.normals->stride >= 3 && in.nOff >= 0),
          m_useTex(in.texcoords && in.texcoords->stride >= 2 && in.tOff >= 0),
          // Files whose inputs share one index per corner map that index straight to a vertex.
          m_single((!m_useNormals || in.nOff == in.vOff) && (!m_useTex || in.tOff == in.vOff))
    {
        if (m_single)
            m_direct.assign(in.positions->count, kNone);
    }

    // Room for the vertices of corners corners, so the arrays are not copied while they grow.
    void reserve(std::size_t corners)
    {
        const std::size_t vertices = m_single ? std::min(corners, m_in.positions->count) : corners;
        m_layer.positions.reserve(3 * vertices);
        if (m_useNormals)
            m_layer.normals.reserve(3 * vertices);
        if (m_useTex)
            m_layer.texCoords.reserve(2 * vertices);
    }

    // The layer vertex of the corner whose index slots start at slots; false when an index is
    // out of range or the position is not a number (problem says which).
    bool vertex(const std::uint32_t* slots, std::uint32_t& out, const char*& problem)
    {
        const std::uint32_t v = slots[m_in.vOff];
        const std::uint32_t n = m_useNormals ? slots[m_in.nOff] : 0;
        const std::uint32_t t = m_useTex ? slots[m_in.tOff] : 0;
        if (v >= m_in.positions->count || (m_useNormals && n >= m_in.normals->count) ||
            (m_useTex && t >= m_in.texcoords->count))
        {
            problem = "index out of range";
            return false;
        }
        std::uint32_t* slot = nullptr;
        bool inserted = false;
        if (m_single)
        {
            slot = &m_direct[v];
            inserted = *slot == kNone;
        }
        else
            slot = m_table.find(v, t, n, inserted);
        if (inserted)
        {
            *slot = static_cast<std::uint32_t>(m_layer.vertexCount());
            if (!add(v, n, t))
            {
                problem = "coordinates that are not numbers";
                return false;
            }
        }
        out = *slot;
        return true;
    }

    // A line end at position index v, placed; false when out of range or not a number.
    bool point(std::uint32_t v, double out[3]) const
    {
        if (v >= m_in.positions->count)
            return false;
        place(m_in.positions->at(v), out);
        return std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]);
    }

    std::size_t badNormals = 0, badTexCoords = 0;

private:
    void place(const double* p, double* out) const
    {
        if (m_identity)
            std::copy_n(p, 3, out);
        else
            for (int r = 0; r < 3; ++r)
                out[r] = m_m[r] * p[0] + m_m[4 + r] * p[1] + m_m[8 + r] * p[2] + m_m[12 + r];
    }

    bool add(std::uint32_t v, std::uint32_t n, std::uint32_t t)
    {
        double q[3];
        place(m_in.positions->at(v), q);
        if (!std::isfinite(q[0]) || !std::isfinite(q[1]) || !std::isfinite(q[2]))
            return false;
        m_layer.positions.insert(m_layer.positions.end(), q, q + 3);
        if (m_useNormals)
        {
            const double* nn = m_in.normals->at(n);
            float f[3];
            for (int r = 0; r < 3; ++r)
                f[r] = static_cast<float>(
                    m_identity ? nn[r] : m_m[r] * nn[0] + m_m[4 + r] * nn[1] + m_m[8 + r] * nn[2]);
            // Normals are computed anew once the model is open, so a broken one costs nothing.
            if (!std::isfinite(f[0]) || !std::isfinite(f[1]) || !std::isfinite(f[2]))
            {
                f[0] = f[1] = f[2] = 0;
                ++badNormals;
            }
            m_layer.normals.insert(m_layer.normals.end(), f, f + 3);
        }
        if (m_useTex)
        {
            const double* uv = m_in.texcoords->at(t);
            float f[2] = {static_cast<float>(uv[0]), static_cast<float>(uv[1])};
            if (!std::isfinite(f[0]) || !std::isfinite(f[1]))
            {
                f[0] = f[1] = 0;
                ++badTexCoords;
            }
            m_layer.texCoords.insert(m_layer.texCoords.end(), f, f + 2);
        }
        return true;
    }

    const Inputs& m_in;
    const Matrix& m_m;
    Layer& m_layer;
    const bool m_identity, m_useNormals, m_useTex, m_single;
    std::vector<std::uint32_t> m_direct;
    CornerTable m_table;
};

// Joins layer to the last layer when both come from the same geometry and look the same; lines
// of a geometry always join its mesh layer. True when joined.
bool joinLast(LayerList& layers, Layer& layer)
{
    if (layers.empty())
        return false;
    Layer& last = *layers.back();
    const bool linesOnly = layer.faceCount() == 0;
    const bool sameLook =
        last.material.textureFile == layer.material.textureFile &&
        std::memcmp(last.material.diffuse, layer.material.diffuse, sizeof layer.material.diffuse) == 0 &&
        last.normals.empty() == layer.normals.empty() && last.texCoords.empty() == layer.texCoords.empty();
    if (last.name != layer.name || !(linesOnly || sameLook))
        return false;
    const auto base = static_cast<std::uint32_t>(last.vertexCount());
    last.positions.insert(last.positions.end(), layer.positions.begin(), layer.positions.end());
    last.normals.insert(last.normals.end(), layer.normals.begin(), layer.normals.end());
    last.texCoords.insert(last.texCoords.end(), layer.texCoords.begin(), layer.texCoords.end());
    for (std::uint32_t i : layer.triangles)
        last.triangles.push_back(base + i);
    last.lineVertices.insert(last.lineVertices.end(), layer.lineVertices.begin(), layer.lineVertices.end());
    return true;
}

} // namespace

bool ColladaReader::addPrimitive(const XmlNode& geometry, const XmlNode& prim, const Matrix& m,
                                 const MaterialBinding& binding, LayerList& layers)
{
    const Inputs in = inputsOf(prim);
    if (!m_error.empty())
        return false; // a source that reads past its array
    if (in.stride == 0)
        return fail("bad input offset in geometry " + idOf(geometry));
    if (!in.positions || in.vOff < 0 || in.positions->stride < 3)
    {
        m_warnings.push_back("geometry without positions skipped: " + idOf(geometry));
        return true;
    }
    if (!checkCounts(geometry, prim, in.stride))
        return false;

    // The corners: one index list, or one per polygon.
    std::vector<const std::vector<std::uint32_t>*> lists;
    prim.forEach("p", [&](const XmlNode& p) { lists.push_back(&p.indices); });
    std::vector<std::uint32_t> joined; // several lists where one is expected (lenient)
    if (!onePerPolygon(prim.name) && lists.size() > 1)
    {
        for (const auto* l : lists)
            joined.insert(joined.end(), l->begin(), l->end());
        lists = {&joined};
    }
    const std::vector<std::uint32_t>* vcount = nullptr;
    if (prim.name == "polylist")
        if (const XmlNode* vc = prim.child("vcount"))
            vcount = &vc->indices;

    auto layer = std::make_unique<Layer>();
    std::string name(geometry.attribute("id"));
    if (name.empty())
        name = std::string(geometry.attribute("name"));
    std::replace(name.begin(), name.end(), '/', '_');
    layer->name = name.empty() ? std::string("geometry") : name;
    const std::string symbol(prim.attribute("material"));
    auto bound = binding.find(symbol);
    layer->material = materialFor(bound != binding.end() ? bound->second : symbol);

    const bool lines = isLines(prim.name);
    LayerBuilder builder(in, m, *layer);
    if (!lines)
    {
        std::size_t corners = 0;
        for (const auto* list : lists)
            corners += list->size() / in.stride;
        builder.reserve(corners);
    }
    const char* problem = "";
    std::vector<std::uint32_t> poly;
    auto fault = [&](const char* what) { return fail("geometry " + idOf(geometry) + ": " + what); };
    for (const auto* list : lists)
    {
        const std::size_t corners = list->size() / in.stride;
        std::size_t c = 0, polygon = 0;
        if (!lines && (prim.name == "triangles" || vcount))
            layer->triangles.reserve(layer->triangles.size() + corners);
        while (c < corners)
        {
            std::size_t size = corners - c; // one polygon per list
            if (prim.name == "triangles")
                size = 3;
            else if (prim.name == "lines")
                size = 2;
            else if (vcount)
                size = (*vcount)[polygon++];
            if (size > corners - c)
                return fault("polygon sizes exceed the index list");
            const std::uint32_t* slots = list->data() + c * in.stride;
            c += size;
            if (lines)
            {
                for (std::size_t k = 0; k + 1 < size; k += prim.name == "lines" ? 2 : 1)
                {
                    double a[3], b[3];
                    if (!builder.point(slots[k * in.stride + in.vOff], a) ||
                        !builder.point(slots[(k + 1) * in.stride + in.vOff], b))
                        return fault("line index out of range or not a number");
                    layer->lineVertices.insert(layer->lineVertices.end(), a, a + 3);
                    layer->lineVertices.insert(layer->lineVertices.end(), b, b + 3);
                }
                continue;
            }
            poly.resize(size);
            for (std::size_t k = 0; k < size; ++k)
                if (!builder.vertex(slots + k * in.stride, poly[k], problem))
                    return fault(problem);
            if (prim.name == "tristrips")
            {
                for (std::size_t k = 2; k < size; ++k)
                    if (k % 2 == 0)
                        layer->triangles.insert(layer->triangles.end(), {poly[k - 2], poly[k - 1], poly[k]});
                    else
                        layer->triangles.insert(layer->triangles.end(), {poly[k - 2], poly[k], poly[k - 1]});
            }
            else if (prim.name == "trifans" || size == 3)
                for (std::size_t k = 1; k + 1 < size; ++k)
                    layer->triangles.insert(layer->triangles.end(), {poly[0], poly[k], poly[k + 1]});
            else
                triangulatePolygon(poly.data(), size, std::as_const(layer->positions).data(),
                                   layer->triangles.edit());
        }
    }
    m_badNormals += builder.badNormals;
    m_badTexCoords += builder.badTexCoords;
    if (lines)
    {
        // Line geometry keeps only its ends, not mesh vertices.
        layer->positions.clear();
        layer->normals.clear();
        layer->texCoords.clear();
    }
    if (layer->faceCount() == 0 && layer->lineVertexCount() == 0)
        return true;
    if (!joinLast(layers, *layer))
        layers.push_back(std::move(layer));
    return true;
}

} // namespace mx::engine::collada
