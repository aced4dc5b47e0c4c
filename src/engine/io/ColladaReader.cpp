#include "engine/io/ModelIo.h"
#include "engine/scene/Scene.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QXmlStreamReader>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <unordered_map>

namespace mx::engine
{

namespace
{

// A small element tree of the document; Collada files refer across the whole file by id.
struct XmlNode
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string text;
    std::vector<std::unique_ptr<XmlNode>> children;

    std::string_view attribute(std::string_view key) const
    {
        for (const auto &[k, v] : attributes)
            if (k == key)
                return v;
        return {};
    }
    const XmlNode *child(std::string_view childName) const
    {
        for (const auto &c : children)
            if (c->name == childName)
                return c.get();
        return nullptr;
    }
    template <typename F> void forEach(std::string_view childName, F f) const
    {
        for (const auto &c : children)
            if (c->name == childName)
                f(*c);
    }
    // First element of that name anywhere below, depth first.
    const XmlNode *find(std::string_view childName) const
    {
        for (const auto &c : children)
        {
            if (c->name == childName)
                return c.get();
            if (const XmlNode *n = c->find(childName))
                return n;
        }
        return nullptr;
    }
};

bool isValidUtf8(const QByteArray &bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto *e = p + bytes.size();
    while (p < e)
    {
        const unsigned char c = *p;
        int more = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (more < 0 || e - p <= more)
            return false;
        for (int i = 1; i <= more; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        p += more + 1;
    }
    return true;
}

// Windows-era files declare utf-8 but hold 8-bit text; such bytes are read as Latin-1.
QByteArray asReadableXml(QByteArray bytes)
{
    if (isValidUtf8(bytes))
        return bytes;
    const qsizetype declEnd = bytes.indexOf("?>");
    const QByteArray decl =
        declEnd > 0 && bytes.startsWith("<?xml") ? bytes.left(declEnd).toLower() : QByteArray();
    if (!decl.isEmpty() && decl.contains("encoding") && !decl.contains("utf-8") && !decl.contains("utf8"))
        return bytes; // a declared 8-bit encoding is decoded by the XML reader itself
    return QString::fromLatin1(bytes).toUtf8();
}

// Deeper documents are refused: the tree is walked recursively.
constexpr std::size_t kMaxXmlDepth = 200;

std::unique_ptr<XmlNode> parseXml(const QByteArray &bytes, std::string &error)
{
    QXmlStreamReader xml(bytes);
    auto root = std::make_unique<XmlNode>();
    std::vector<XmlNode *> stack{root.get()};
    while (!xml.atEnd())
    {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement)
        {
            if (stack.size() > kMaxXmlDepth)
            {
                error = "XML nested too deeply at line " + std::to_string(xml.lineNumber());
                return nullptr;
            }
            auto node = std::make_unique<XmlNode>();
            node->name = xml.name().toString().toStdString();
            for (const auto &a : xml.attributes())
                node->attributes.emplace_back(a.name().toString().toStdString(),
                                              a.value().toString().toStdString());
            XmlNode *raw = node.get();
            stack.back()->children.push_back(std::move(node));
            stack.push_back(raw);
        }
        else if (token == QXmlStreamReader::EndElement)
        {
            if (stack.size() > 1)
                stack.pop_back();
        }
        else if (token == QXmlStreamReader::Characters && !xml.isWhitespace())
            stack.back()->text += xml.text().toString().toStdString();
    }
    if (xml.hasError())
    {
        error =
            "broken XML at line " + std::to_string(xml.lineNumber()) + ": " + xml.errorString().toStdString();
        return nullptr;
    }
    return root;
}

std::vector<double> parseDoubles(std::string_view text)
{
    std::vector<double> out;
    const char *p = text.data();
    const char *e = p + text.size();
    while (p < e)
    {
        while (p < e && std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        if (p >= e)
            break;
        if (*p == '+')
            ++p;
        double v = 0;
        const auto r = std::from_chars(p, e, v);
        if (r.ec != std::errc())
        {
            // Skip a word that is not a number (some writers put "nan" or garbage).
            while (p < e && !std::isspace(static_cast<unsigned char>(*p)))
                ++p;
            out.push_back(0.0);
            continue;
        }
        out.push_back(std::isfinite(v) ? v : 0.0);
        p = r.ptr;
    }
    return out;
}

bool parseIndices(std::string_view text, std::vector<long long> &out)
{
    const char *p = text.data();
    const char *e = p + text.size();
    while (p < e)
    {
        while (p < e && std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        if (p >= e)
            break;
        long long v = 0;
        const auto r = std::from_chars(p, e, v);
        if (r.ec != std::errc())
            return false;
        out.push_back(v);
        p = r.ptr;
    }
    return true;
}

std::string_view fragment(std::string_view url)
{
    return !url.empty() && url.front() == '#' ? url.substr(1) : url;
}

// Column-major 4x4 matrix in double.
using Matrix = std::array<double, 16>;
constexpr Matrix kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

Matrix multiply(const Matrix &a, const Matrix &b)
{
    Matrix r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row)
        {
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = s;
        }
    return r;
}

Matrix nodeTransform(const XmlNode &node)
{
    Matrix m = kIdentity;
    for (const auto &c : node.children)
    {
        const std::vector<double> v = parseDoubles(c->text);
        Matrix t = kIdentity;
        if (c->name == "matrix" && v.size() >= 16)
        {
            for (int row = 0; row < 4; ++row) // stored row by row
                for (int col = 0; col < 4; ++col)
                    t[col * 4 + row] = v[row * 4 + col];
        }
        else if (c->name == "translate" && v.size() >= 3)
        {
            t[12] = v[0];
            t[13] = v[1];
            t[14] = v[2];
        }
        else if (c->name == "scale" && v.size() >= 3)
        {
            t[0] = v[0];
            t[5] = v[1];
            t[10] = v[2];
        }
        else if (c->name == "rotate" && v.size() >= 4)
        {
            double x = v[0], y = v[1], z = v[2];
            const double len = std::sqrt(x * x + y * y + z * z);
            if (!(len > 0))
                continue;
            x /= len, y /= len, z /= len;
            const double a = v[3] * M_PI / 180.0, cs = std::cos(a), sn = std::sin(a), ic = 1 - cs;
            t = {cs + x * x * ic,
                 y * x * ic + z * sn,
                 z * x * ic - y * sn,
                 0,
                 x * y * ic - z * sn,
                 cs + y * y * ic,
                 z * y * ic + x * sn,
                 0,
                 x * z * ic + y * sn,
                 y * z * ic - x * sn,
                 cs + z * z * ic,
                 0,
                 0,
                 0,
                 0,
                 1};
        }
        else
            continue;
        m = multiply(m, t);
    }
    return m;
}

// Input offsets beyond this are refused (real files use a handful).
constexpr long long kMaxInputOffset = 64;

struct Source
{
    std::vector<double> values;
    std::size_t stride = 3;
    std::size_t count() const { return stride ? values.size() / stride : 0; }
};

struct Effect
{
    Material material;
};

struct CornerKey
{
    long long v, t, n;
    bool operator==(const CornerKey &) const = default;
};
struct CornerHash
{
    std::size_t operator()(const CornerKey &k) const
    {
        return std::hash<long long>()(k.v * 73856093LL ^ k.t * 19349663LL ^ k.n * 83492791LL);
    }
};

class ColladaReader
{
public:
    ColladaReader(const XmlNode &root, std::string folder, std::vector<std::string> &warnings)
        : m_root(root), m_folder(std::move(folder)), m_warnings(warnings)
    {
    }
    bool read(LayerList &layers, std::string &error);

private:
    void indexIds(const XmlNode &node);
    const XmlNode *byId(std::string_view id) const
    {
        auto it = m_ids.find(std::string(id));
        return it == m_ids.end() ? nullptr : it->second;
    }
    Material materialFor(std::string_view materialId);
    bool addGeometry(const XmlNode &geometry, const Matrix &m,
                     const std::map<std::string, std::string> &binding, LayerList &layers,
                     std::string &error);
    // Where a primitive's corners find their position, normal and texture coordinate.
    struct Inputs
    {
        const Source *positions = nullptr;
        const Source *normals = nullptr;
        const Source *texcoords = nullptr;
        long long vOff = -1, nOff = -1, tOff = -1;
        long long stride = 1; // -1 for an offset out of range
    };
    Inputs inputsOf(const XmlNode &prim);
    bool addPrimitive(const XmlNode &geometry, const XmlNode &prim, const Matrix &m,
                      const std::map<std::string, std::string> &binding, LayerList &layers,
                      std::string &error);
    bool walkNode(const XmlNode &node, const Matrix &parent, LayerList &layers, std::string &error,
                  int depth);
    const Source *source(std::string_view url);

    const XmlNode &m_root;
    std::string m_folder;
    std::vector<std::string> &m_warnings;
    std::unordered_map<std::string, const XmlNode *> m_ids;
    std::unordered_map<std::string, Source> m_sources;
};

void ColladaReader::indexIds(const XmlNode &node)
{
    for (const auto &c : node.children)
    {
        const std::string_view id = c->attribute("id");
        if (!id.empty())
            m_ids.emplace(std::string(id), c.get());
        indexIds(*c);
    }
}

const Source *ColladaReader::source(std::string_view url)
{
    const std::string id(fragment(url));
    auto it = m_sources.find(id);
    if (it != m_sources.end())
        return &it->second;
    const XmlNode *node = byId(id);
    if (!node || node->name != "source")
        return nullptr;
    Source s;
    if (const XmlNode *fa = node->child("float_array"))
        s.values = parseDoubles(fa->text);
    if (const XmlNode *tc = node->child("technique_common"))
        if (const XmlNode *acc = tc->child("accessor"))
        {
            std::size_t stride = 1;
            const auto st = acc->attribute("stride");
            std::from_chars(st.data(), st.data() + st.size(), stride);
            s.stride = std::max<std::size_t>(stride, 1);
        }
    return &m_sources.emplace(id, std::move(s)).first->second;
}

Material ColladaReader::materialFor(std::string_view materialId)
{
    Material result;
    const XmlNode *material = byId(materialId);
    if (!material)
        return result;
    const XmlNode *inst = material->child("instance_effect");
    const XmlNode *effect = inst ? byId(fragment(inst->attribute("url"))) : nullptr;
    if (!effect)
        return result;
    const XmlNode *technique = effect->find("technique");
    const XmlNode *shading = nullptr;
    if (technique)
        for (const char *kind : {"phong", "lambert", "blinn", "constant"})
            if ((shading = technique->child(kind)))
                break;
    if (!shading)
        return result;
    auto colour = [](const XmlNode *slot, float rgb[3])
    {
        if (const XmlNode *c = slot ? slot->child("color") : nullptr)
        {
            const auto v = parseDoubles(c->text);
            for (std::size_t a = 0; a < 3 && a < v.size(); ++a)
                rgb[a] = static_cast<float>(std::clamp(v[a], 0.0, 1.0));
        }
    };
    colour(shading->child("diffuse"), result.diffuse);
    colour(shading->child("ambient"), result.ambient);
    colour(shading->child("specular"), result.specular);
    if (const XmlNode *tr = shading->child("transparency"))
        if (const XmlNode *f = tr->child("float"))
        {
            const auto v = parseDoubles(f->text);
            if (!v.empty())
                result.opacity = static_cast<float>(std::clamp(v[0], 0.0, 1.0));
        }
    // Texture: sampler -> surface -> image, or an image named directly.
    const XmlNode *diffuse = shading->child("diffuse");
    const XmlNode *texture = diffuse ? diffuse->child("texture") : nullptr;
    if (texture)
    {
        std::string ref(texture->attribute("texture"));
        for (int hops = 0; hops < 3 && !ref.empty(); ++hops)
        {
            const XmlNode *image = byId(ref);
            if (image && image->name == "image")
                break;
            std::string next;
            if (const XmlNode *profile = effect->find("profile_COMMON"))
                profile->forEach("newparam",
                                 [&](const XmlNode &np)
                                 {
                                     if (np.attribute("sid") != ref)
                                         return;
                                     if (const XmlNode *s = np.find("source"))
                                         next = s->text;
                                     else if (const XmlNode *i = np.find("init_from"))
                                         next = i->text;
                                 });
            ref = next;
        }
        if (const XmlNode *image = byId(ref))
        {
            const XmlNode *init = image->find("init_from");
            std::string file = init ? init->text : std::string();
            if (init && init->child("ref"))
                file = init->child("ref")->text;
            if (file.rfind("file://", 0) == 0)
                file = file.substr(7);
            result.textureFile = findCompanionFile(file, m_folder);
            if (result.textureFile.empty())
                m_warnings.push_back("texture not found: " + file);
        }
    }
    return result;
}

ColladaReader::Inputs ColladaReader::inputsOf(const XmlNode &prim)
{
    Inputs in;
    prim.forEach("input",
                 [&](const XmlNode &input)
                 {
                     long long offset = 0;
                     const auto o = input.attribute("offset");
                     std::from_chars(o.data(), o.data() + o.size(), offset);
                     if (offset < 0 || offset > kMaxInputOffset)
                     {
                         in.stride = -1; // refused below
                         return;
                     }
                     if (in.stride >= 0)
                         in.stride = std::max(in.stride, offset + 1);
                     const auto semantic = input.attribute("semantic");
                     if (semantic == "VERTEX")
                     {
                         in.vOff = offset;
                         if (const XmlNode *vertices = byId(fragment(input.attribute("source"))))
                             vertices->forEach(
                                 "input",
                                 [&](const XmlNode &vi)
                                 {
                                     if (vi.attribute("semantic") == "POSITION")
                                         in.positions = source(vi.attribute("source"));
                                     else if (vi.attribute("semantic") == "NORMAL" && !in.normals)
                                     {
                                         in.normals = source(vi.attribute("source"));
                                         in.nOff = offset;
                                     }
                                     else if (vi.attribute("semantic") == "TEXCOORD" && !in.texcoords)
                                     {
                                         in.texcoords = source(vi.attribute("source"));
                                         in.tOff = offset;
                                     }
                                 });
                     }
                     else if (semantic == "NORMAL")
                     {
                         in.normals = source(input.attribute("source"));
                         in.nOff = offset;
                     }
                     else if (semantic == "TEXCOORD" && (!in.texcoords || input.attribute("set") == "0"))
                     {
                         in.texcoords = source(input.attribute("source"));
                         in.tOff = offset;
                     }
                 });
    return in;
}

bool ColladaReader::addPrimitive(const XmlNode &geometry, const XmlNode &prim, const Matrix &m,
                                 const std::map<std::string, std::string> &binding, LayerList &layers,
                                 std::string &error)
{
    const bool isLines = prim.name == "lines" || prim.name == "linestrips";
    const Inputs in = inputsOf(prim);
    if (in.stride < 0)
    {
        error = "bad input offset in geometry " + std::string(geometry.attribute("id"));
        return false;
    }
    const Source *positions = in.positions;
    const Source *normals = in.normals;
    const Source *texcoords = in.texcoords;
    const long long vOff = in.vOff, nOff = in.nOff, tOff = in.tOff, stride = in.stride;
    if (!positions || vOff < 0 || positions->stride < 3)
    {
        m_warnings.push_back("geometry without positions skipped: " + std::string(geometry.attribute("id")));
        return true;
    }

    // Polygons as lists of corners: one <p> for triangles/polylist/lines, one per polygon else.
    std::vector<long long> indices;
    std::vector<long long> polygonSizes;
    const bool perPolygonP = prim.name == "polygons" || prim.name == "trifans" || prim.name == "tristrips" ||
                             prim.name == "linestrips";
    bool bad = false;
    prim.forEach("p",
                 [&](const XmlNode &p)
                 {
                     const std::size_t before = indices.size();
                     if (!parseIndices(p.text, indices))
                         bad = true;
                     if (perPolygonP)
                         polygonSizes.push_back(static_cast<long long>(indices.size() - before) / stride);
                 });
    if (bad)
    {
        error = "bad index list in geometry " + std::string(geometry.attribute("id"));
        return false;
    }
    const long long corners = static_cast<long long>(indices.size()) / stride;
    if (prim.name == "polylist")
    {
        if (const XmlNode *vc = prim.child("vcount"))
            if (!parseIndices(vc->text, polygonSizes))
            {
                error = "bad vcount in geometry " + std::string(geometry.attribute("id"));
                return false;
            }
    }
    else if (!perPolygonP)
        polygonSizes.assign(corners / (isLines ? 2 : 3), isLines ? 2 : 3);

    auto layer = std::make_unique<Layer>();
    std::string name(geometry.attribute("id"));
    if (name.empty())
        name = std::string(geometry.attribute("name"));
    std::replace(name.begin(), name.end(), '/', '_');
    layer->name = name.empty() ? std::string("geometry") : name;
    const std::string symbol(prim.attribute("material"));
    auto bound = binding.find(symbol);
    layer->material = materialFor(bound != binding.end() ? bound->second : symbol);

    const bool identity = m == kIdentity;
    auto transformPoint = [&](const double *p, double *out)
    {
        if (identity)
        {
            std::copy_n(p, 3, out);
            return;
        }
        for (int r = 0; r < 3; ++r)
            out[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
    };
    const bool useNormals = normals && normals->stride >= 3 && nOff >= 0;
    const bool useTex = texcoords && texcoords->stride >= 2 && tOff >= 0;
    std::unordered_map<CornerKey, std::uint32_t, CornerHash> cornerMap;
    auto corner = [&](long long c, std::uint32_t &out) -> bool
    {
        const long long *idx = &indices[c * stride];
        const long long v = idx[vOff];
        const long long n = useNormals ? idx[nOff] : -1;
        const long long t = useTex ? idx[tOff] : -1;
        if (v < 0 || v >= static_cast<long long>(positions->count()) ||
            (useNormals && (n < 0 || n >= static_cast<long long>(normals->count()))) ||
            (useTex && (t < 0 || t >= static_cast<long long>(texcoords->count()))))
            return false;
        auto [it, inserted] = cornerMap.try_emplace(CornerKey{v, t, n}, 0);
        if (inserted)
        {
            it->second = static_cast<std::uint32_t>(layer->vertexCount());
            double q[3];
            transformPoint(&positions->values[v * positions->stride], q);
            layer->positions.insert(layer->positions.end(), q, q + 3);
            if (useNormals)
            {
                const double *nn = &normals->values[n * normals->stride];
                for (int r = 0; r < 3; ++r)
                    layer->normals.push_back(static_cast<float>(
                        identity ? nn[r] : m[r] * nn[0] + m[4 + r] * nn[1] + m[8 + r] * nn[2]));
            }
            if (useTex)
            {
                layer->texCoords.push_back(static_cast<float>(texcoords->values[t * texcoords->stride]));
                layer->texCoords.push_back(static_cast<float>(texcoords->values[t * texcoords->stride + 1]));
            }
        }
        out = it->second;
        return true;
    };

    long long c = 0;
    std::vector<std::uint32_t> poly;
    for (long long size : polygonSizes)
    {
        if (size < 0 || c + size > corners)
        {
            error =
                "polygon sizes exceed the index list in geometry " + std::string(geometry.attribute("id"));
            return false;
        }
        poly.resize(static_cast<std::size_t>(size));
        for (long long k = 0; k < size; ++k)
            if (!corner(c + k, poly[k]))
            {
                error = "index out of range in geometry " + std::string(geometry.attribute("id"));
                return false;
            }
        c += size;
        if (isLines)
        {
            for (std::size_t k = 0; k + 1 < poly.size(); k += (prim.name == "lines" ? 2 : 1))
                for (std::uint32_t i : {poly[k], poly[k + 1]})
                    layer->lineVertices.insert(layer->lineVertices.end(), &layer->positions[3 * i],
                                               &layer->positions[3 * i] + 3);
            continue;
        }
        for (std::size_t k = 1; k + 1 < poly.size(); ++k)
        {
            std::uint32_t a = poly[0], b = poly[k], d = poly[k + 1];
            if (prim.name == "tristrips")
            {
                a = poly[k - 1];
                if (k % 2 == 0)
                    std::swap(b, d);
            }
            layer->triangles.insert(layer->triangles.end(), {a, b, d});
        }
    }
    if (isLines)
    {
        // Line geometry keeps only its ends, not mesh vertices.
        layer->positions.clear();
        layer->normals.clear();
        layer->texCoords.clear();
    }
    if (layer->faceCount() == 0 && layer->lineVertexCount() == 0)
        return true;
    // Layers of one geometry and material join.
    // Lines of a geometry always join its mesh layer.
    if (!layers.empty())
    {
        auto &existing = layers.back();
        const bool linesOnly = layer->faceCount() == 0;
        const bool sameLook = existing->material.textureFile == layer->material.textureFile &&
                              std::memcmp(existing->material.diffuse, layer->material.diffuse,
                                          sizeof layer->material.diffuse) == 0 &&
                              existing->normals.empty() == layer->normals.empty() &&
                              existing->texCoords.empty() == layer->texCoords.empty();
        if (existing->name == layer->name && (linesOnly || sameLook))
        {
            const auto base = static_cast<std::uint32_t>(existing->vertexCount());
            existing->positions.insert(existing->positions.end(), layer->positions.begin(),
                                       layer->positions.end());
            existing->normals.insert(existing->normals.end(), layer->normals.begin(), layer->normals.end());
            existing->texCoords.insert(existing->texCoords.end(), layer->texCoords.begin(),
                                       layer->texCoords.end());
            for (std::uint32_t i : layer->triangles)
                existing->triangles.push_back(base + i);
            existing->lineVertices.insert(existing->lineVertices.end(), layer->lineVertices.begin(),
                                          layer->lineVertices.end());
            return true;
        }
    }
    layers.push_back(std::move(layer));
    return true;
}

bool ColladaReader::addGeometry(const XmlNode &geometry, const Matrix &m,
                                const std::map<std::string, std::string> &binding, LayerList &layers,
                                std::string &error)
{
    const XmlNode *mesh = geometry.child("mesh");
    if (!mesh)
        return true; // splines and other kinds are not meshes
    for (const auto &prim : mesh->children)
    {
        const std::string &n = prim->name;
        if (n == "triangles" || n == "polylist" || n == "polygons" || n == "trifans" || n == "tristrips" ||
            n == "lines" || n == "linestrips")
            if (!addPrimitive(geometry, *prim, m, binding, layers, error))
                return false;
    }
    return true;
}

bool ColladaReader::walkNode(const XmlNode &node, const Matrix &parent, LayerList &layers, std::string &error,
                             int depth)
{
    if (depth > 64)
    {
        error = "nodes nested too deeply (or instancing themselves)";
        return false;
    }
    const Matrix m = multiply(parent, nodeTransform(node));
    for (const auto &c : node.children)
    {
        if (c->name == "instance_geometry")
        {
            const XmlNode *geometry = byId(fragment(c->attribute("url")));
            if (!geometry || geometry->name != "geometry")
            {
                m_warnings.push_back("missing geometry " + std::string(c->attribute("url")));
                continue;
            }
            std::map<std::string, std::string> binding;
            if (const XmlNode *bm = c->child("bind_material"))
                if (const XmlNode *tc = bm->child("technique_common"))
                    tc->forEach("instance_material",
                                [&](const XmlNode &im) {
                                    binding[std::string(im.attribute("symbol"))] =
                                        std::string(fragment(im.attribute("target")));
                                });
            if (!addGeometry(*geometry, m, binding, layers, error))
                return false;
        }
        else if (c->name == "node")
        {
            if (!walkNode(*c, m, layers, error, depth + 1))
                return false;
        }
        else if (c->name == "instance_node")
        {
            const XmlNode *target = byId(fragment(c->attribute("url")));
            if (target && target->name == "node" && !walkNode(*target, m, layers, error, depth + 1))
                return false;
        }
    }
    return true;
}

bool ColladaReader::read(LayerList &layers, std::string &error)
{
    const XmlNode *collada = m_root.child("COLLADA");
    if (!collada)
    {
        error = "not a Collada file (no COLLADA element)";
        return false;
    }
    indexIds(*collada);
    const XmlNode *visualScene = nullptr;
    if (const XmlNode *scene = collada->child("scene"))
        if (const XmlNode *ivs = scene->child("instance_visual_scene"))
            visualScene = byId(fragment(ivs->attribute("url")));
    if (!visualScene)
        if (const XmlNode *lib = collada->child("library_visual_scenes"))
            visualScene = lib->child("visual_scene");
    if (visualScene)
    {
        visualScene->forEach("node",
                             [&](const XmlNode &n)
                             {
                                 if (error.empty())
                                     walkNode(n, kIdentity, layers, error, 0);
                             });
        if (!error.empty())
            return false;
    }
    else if (const XmlNode *lib = collada->child("library_geometries"))
    {
        // Without a scene every geometry stands once, as stored.
        for (const auto &g : lib->children)
            if (g->name == "geometry" && !addGeometry(*g, kIdentity, {}, layers, error))
                return false;
    }
    if (layers.empty())
    {
        error = "the Collada file holds no mesh";
        return false;
    }
    return true;
}

std::string folderOfPath(const std::string &path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

bool readColladaText(std::string_view text, const std::string &folder, LayerList &layers,
                     std::vector<std::string> &warnings, std::string &error)
{
    const QByteArray bytes = asReadableXml(QByteArray(text.data(), static_cast<qsizetype>(text.size())));
    const auto root = parseXml(bytes, error);
    if (!root)
        return false;
    LayerList read;
    ColladaReader reader(*root, folder, warnings);
    if (!reader.read(read, error))
        return false;
    for (auto &l : read)
        layers.push_back(std::move(l));
    return true;
}

bool readCollada(const std::string &path, LayerList &layers, std::vector<std::string> &warnings,
                 std::string &error)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
    {
        error = "cannot open " + path;
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
    {
        error = "empty file: " + path;
        return false;
    }
    if (!readColladaText(std::string_view(bytes.constData(), bytes.size()), folderOfPath(path), layers,
                         warnings, error))
    {
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace mx::engine
