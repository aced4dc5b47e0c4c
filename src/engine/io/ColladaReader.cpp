/*
 * Turns a parsed Collada XML tree into layers of placed triangles and lines. Reading runs in a
 * fixed order: the ids are indexed first because later references go through them, then the number
 * arrays and the instancing budget are checked, and after that the scene's nodes are walked. The
 * walk multiplies matrices downwards and hands a geometry's primitives, with their material
 * bindings, on to be built. Sources, materials and node counts are cached in the reader. The first
 * error is kept in m_error and ends the reading, while lesser troubles become warnings.
 */
#include "engine/io/detail/ColladaReading.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <numbers>

namespace mx::engine
{
namespace collada
{

namespace
{

// Nodes, triangles and line segments that instancing (nodes that instance nodes) may add beyond
// what the file stores itself; a few kilobytes of nested instances could otherwise ask for
// gigabytes.
constexpr std::uint64_t kInstancedElementBudget = 8'000'000;
// Bounds the recursion of both elementsOfNode and walkNode: depth 64 is still accepted, 65 is
// refused.
constexpr int kMaxNodeDepth = 64;
// Input offsets beyond this are refused (real files use a handful).
constexpr long long kMaxInputOffset = 64;

// Tells a missing attribute from an unreadable one, which countAttribute cannot do because it
// returns the fallback for both. checkCounts relies on this: a count that is present but no number
// is held to be a declared 0.
bool hasAttribute(const XmlNode& node, std::string_view key)
{
    for (const auto& a : node.attributes)
        if (a.first == key)
            return true;
    return false;
}

// Matrices are stored column by column: row r of column c sits at c * 4 + r, and the translation
// at 12 to 14. The product applies b to a point first and a second, so the order of the arguments
// matters.
Matrix multiply(const Matrix& a, const Matrix& b)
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

// v holds the axis in its first three numbers and the angle in degrees in the fourth; the caller
// makes sure there are four and that they are finite. For the axis 0 0 1 and 90 degrees the first
// column becomes 0 1 0, so x turns into y.
Matrix rotation(const std::vector<double>& v)
{
    double x = v[0], y = v[1], z = v[2];
    const double len = std::sqrt(x * x + y * y + z * z);
    // An axis without length gives no direction, and dividing by it would fill the matrix with
    // values that are not numbers.
    if (!(len > 0))
        return kIdentity;
    x /= len, y /= len, z /= len;
    const double a = v[3] * std::numbers::pi / 180.0, cs = std::cos(a), sn = std::sin(a), ic = 1 - cs;
    // Each group of four values is one column, not one row.
    return {cs + x * x * ic,
            y * x * ic + z * sn,
            z * x * ic - y * sn,
            0, //
            x * y * ic - z * sn,
            cs + y * y * ic,
            z * y * ic + x * sn,
            0, //
            x * z * ic + y * sn,
            y * z * ic - x * sn,
            cs + z * z * ic,
            0, //
            0,
            0,
            0,
            1};
}

// Multiplies the node's transform elements in document order, so the one listed last acts on a
// point first. With translate 10 0 0 followed by scale 2 2 2, x = 1 becomes 2 and then 12.
// Elements with too few numbers are passed over.
Matrix nodeTransform(const XmlNode& node)
{
    Matrix m = kIdentity;
    for (const auto& c : node.children)
    {
        if (c->name != "matrix" && c->name != "translate" && c->name != "scale" && c->name != "rotate")
            continue;
        const std::vector<double> v = parseNumberText(c->text);
        // One infinite or undefined number would spread through the product to whatever hangs
        // below this node, so the whole element is dropped instead.
        if (std::any_of(v.begin(), v.end(), [](double d) { return !std::isfinite(d); }))
            continue;
        Matrix t = kIdentity;
        if (c->name == "matrix" && v.size() >= 16)
        {
            // The fourth number of the text, v[3], is the x translation and lands in t[12].
            for (int row = 0; row < 4; ++row) // stored row by row
                for (int col = 0; col < 4; ++col)
                    t[col * 4 + row] = v[row * 4 + col];
        }
        else if (c->name == "translate" && v.size() >= 3)
            t[12] = v[0], t[13] = v[1], t[14] = v[2];
        else if (c->name == "scale" && v.size() >= 3)
            t[0] = v[0], t[5] = v[1], t[10] = v[2];
        else if (c->name == "rotate" && v.size() >= 4)
            t = rotation(v);
        else
            continue;
        m = multiply(m, t);
    }
    return m;
}

// Works out from list lengths alone how many triangles or segments a primitive stands for, without
// building them. It runs before checkCounts, so the lists may still disagree with the declared
// counts.
std::uint64_t elementsOf(const XmlNode& prim)
{
    // strideOf gives 0 for a refused offset; the floor of 1 keeps the divisions below valid until
    // addPrimitive reports the error.
    const std::size_t stride = std::max<std::size_t>(strideOf(prim), 1);
    std::uint64_t n = 0;
    if (prim.name == "triangles" || prim.name == "lines")
    {
        for (const auto& c : prim.children)
            if (c->name == "p")
                n += c->indices.size() / stride / (prim.name == "lines" ? 2 : 3);
    }
    else if (prim.name == "polylist")
    {
        // A polygon of v corners makes v - 2 triangles: a vcount of 4 3 5 gives 2 + 1 + 3 = 6. The
        // bad index marker is left out, as it would otherwise count as a gigantic polygon.
        if (const XmlNode* vc = prim.child("vcount"))
            for (std::uint32_t v : vc->indices)
                n += v > 2 && v != kBadIndex ? v - 2 : 0;
    }
    else
        for (const auto& c : prim.children)
            if (c->name == "p")
            {
                // A polygon, fan or triangle strip of 6 corners counts as 4. The special case lets
                // a line strip of just two corners count as one rather than nothing.
                const std::uint64_t corners = c->indices.size() / stride;
                n += corners > 2 ? corners - 2 : (isLines(prim.name) && corners == 2 ? 1 : 0);
            }
    return n;
}

// A geometry without a mesh counts as 0, in step with addGeometry, which draws nothing from it.
std::uint64_t elementsOfGeometry(const XmlNode& geometry)
{
    std::uint64_t n = 0;
    if (const XmlNode* mesh = geometry.child("mesh"))
        for (const auto& prim : mesh->children)
            if (isPrimitive(prim->name))
                n += elementsOf(*prim);
    return n;
}

// Nested instances can multiply the count at each level, and a sum that wrapped round to a small
// number would pass the budget. Two operands up to half the range still fit when added; beyond
// that the result is pinned at half the range, far above the budget.
std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b)
{
    return a > UINT64_MAX / 2 || b > UINT64_MAX / 2 ? UINT64_MAX / 2 : a + b;
}

} // namespace

// Accepts both "#mesh1" and "mesh1" and gives "mesh1". The result is a view into url, so it must
// not outlive that text.
std::string_view fragment(std::string_view url)
{
    return !url.empty() && url.front() == '#' ? url.substr(1) : url;
}

// Strict on purpose of its callers' checks: the whole text has to be a plain unsigned number.
// Empty text, "-1", "12 " or a value too large for 64 bits yields the fallback.
std::uint64_t countAttribute(const XmlNode& node, std::string_view key, std::uint64_t fallback)
{
    const std::string_view text = node.attribute(key);
    std::uint64_t v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && !text.empty() ? v : fallback;
}

// Both the element count and addGeometry select by this list, so a kind added here is budgeted as
// well as drawn; elementsOf and addPrimitive then have to know how to treat it.
bool isPrimitive(std::string_view n)
{
    return n == "triangles" || n == "polylist" || n == "polygons" || n == "trifans" || n == "tristrips" ||
           n == "lines" || n == "linestrips";
}

bool isLines(std::string_view n)
{
    return n == "lines" || n == "linestrips";
}

// The number of index slots per corner is the highest input offset plus one: offsets 0, 1 and 2
// give 3, and inputs sharing an offset share a slot. The result 0 marks an offset beyond the
// limit, so callers must test for it before dividing.
std::size_t strideOf(const XmlNode& prim)
{
    std::size_t stride = 1;
    bool bad = false;
    prim.forEach("input",
                 [&](const XmlNode& input)
                 {
                     const std::uint64_t offset = countAttribute(input, "offset", 0);
                     if (offset > kMaxInputOffset)
                         bad = true;
                     else
                         stride = std::max<std::size_t>(stride, offset + 1);
                 });
    return bad ? 0 : stride;
}

// Names an element in messages; one without an id is named by its line in the file instead.
std::string idOf(const XmlNode& node)
{
    const std::string_view id = node.attribute("id");
    return id.empty() ? "(line " + std::to_string(node.line) + ")" : std::string(id);
}

// Works once indexIds has run. Ids of different element kinds share one map, so callers that need
// a certain kind must also check the name of what they get.
const XmlNode* ColladaReader::byId(std::string_view id) const
{
    auto it = m_ids.find(std::string(id));
    return it == m_ids.end() ? nullptr : it->second;
}

// Keeps the first message, which is nearest the cause, and returns false so that callers can
// return the call itself. Functions that return a number or pointer signal failure through
// m_error, which their callers have to test.
bool ColladaReader::fail(std::string what)
{
    if (m_error.empty())
        m_error = std::move(what);
    return false;
}

// Repeats are recognised by their full text: a hundred nodes naming the same missing geometry give
// one warning.
void ColladaReader::noteOnce(std::string note)
{
    if (m_noted.insert(note).second)
        m_warnings.push_back(std::move(note));
}

// The map points into the tree, which must therefore outlive the reader's use of it. When an id
// occurs twice, emplace keeps the first element in document order.
void ColladaReader::indexIds(const XmlNode& node)
{
    for (const auto& c : node.children)
    {
        const std::string_view id = c->attribute("id");
        if (!id.empty())
            m_ids.emplace(std::string(id), c.get());
        indexIds(*c);
    }
}

// No number array holds more numbers than it declares (a sign of numbers read wrongly; fewer
// is what some writers do on purpose, and the accessors check what they read). Numbers written
// with decimal commas are noted.
bool ColladaReader::checkArrays(const XmlNode& node)
{
    std::size_t commaArrays = 0;
    // An explicit stack replaces recursion; the order of the visits decides merely which of
    // several faults is reported.
    std::vector<const XmlNode*> pending{&node};
    while (!pending.empty())
    {
        const XmlNode* n = pending.back();
        pending.pop_back();
        for (const auto& c : n->children)
            pending.push_back(c.get());
        if (n->name == "float_array")
        {
            // Without a readable count the actual size stands in, so such an array passes.
            const std::uint64_t declared = countAttribute(*n, "count", n->numbers.size());
            if (declared < n->numbers.size())
                return fail("the number array " + idOf(*n) + " declares " + std::to_string(declared) +
                            " numbers but holds " + std::to_string(n->numbers.size()));
            // Adds one per array, not per number, to match the wording of the warning.
            commaArrays += n->commaNumbers > 0;
        }
        else if (n->badIndex)
            return fail("an index list at line " + std::to_string(n->line) +
                        " holds words that are no index");
    }
    if (commaArrays)
        m_warnings.push_back("numbers with decimal commas read in " + std::to_string(commaArrays) +
                             " arrays");
    return true;
}

// Counts what walking this node would produce, with instances expanded. Each finished node is
// remembered: in a chain where every node instances the next one twice, the total doubles per
// level but a node is still summed just once. It has to follow the same children as walkNode, or
// the budget would not bound the real work.
std::uint64_t ColladaReader::elementsOfNode(const XmlNode& node, int depth)
{
    // A node enters the cache after its children are done, so a node that instances itself is not
    // found there and keeps descending until this limit stops it.
    if (depth > kMaxNodeDepth)
    {
        fail("nodes nested too deeply (or instancing themselves)");
        return 0;
    }
    if (auto it = m_nodeElements.find(&node); it != m_nodeElements.end())
        return it->second;
    std::uint64_t n = 1; // every node visited counts, so instances of empty nodes are bounded too
    for (const auto& c : node.children)
    {
        const XmlNode* target = nullptr;
        if (c->name == "instance_geometry")
        {
            // The instance counts by itself too, since walkNode spends work on it even when the
            // geometry is empty or missing.
            n = saturatingAdd(n, 1);
            if ((target = byId(fragment(c->attribute("url")))) && target->name == "geometry")
                n = saturatingAdd(n, elementsOfGeometry(*target));
        }
        else if (c->name == "node")
            n = saturatingAdd(n, elementsOfNode(*c, depth + 1));
        else if (c->name == "instance_node")
        {
            // The reference itself counts: a file of references to a missing node costs a look-up each.
            n = saturatingAdd(n, 1);
            if ((target = byId(fragment(c->attribute("url")))) && target->name == "node")
                n = saturatingAdd(n, elementsOfNode(*target, depth + 1));
        }
        // Leaves before the partial sum could be stored as if it were complete.
        if (!m_error.empty())
            return 0;
    }
    m_nodeElements.emplace(&node, n);
    return n;
}

// Compares the expanded scene with the geometries counted once each. With 1,000,000 stored
// triangles the limit is 9,000,000: eight nodes instancing them come to 8,000,016 and pass, nine
// come to 9,000,018 and fail. Without a scene nothing is expanded.
bool ColladaReader::checkBudget(const XmlNode* visualScene, const XmlNode* geometries)
{
    std::uint64_t stored = 0, expanded = 0;
    if (geometries)
        for (const auto& g : geometries->children)
            if (g->name == "geometry")
                stored = saturatingAdd(stored, elementsOfGeometry(*g));
    if (!visualScene)
        return true;
    for (const auto& n : visualScene->children)
        if (n->name == "node")
            expanded = saturatingAdd(expanded, elementsOfNode(*n, 0));
    // elementsOfNode returns 0 on failure, which would look like a small scene if the error were
    // not tested first.
    if (!m_error.empty())
        return false;
    if (expanded > saturatingAdd(stored, kInstancedElementBudget))
        return fail("the file's instances add up to " + std::to_string(expanded) +
                    " nodes, triangles and lines, more than the file's own " + std::to_string(stored) +
                    " and " + std::to_string(kInstancedElementBudget) + " more");
    return true;
}

// Finds a source's numbers and the way its accessor steps through them, caching the result by id.
// Null has two meanings: with m_error unset the source is missing or has no number array, with it
// set the accessor asks for too much.
const Source* ColladaReader::source(std::string_view url)
{
    const std::string id(fragment(url));
    if (auto it = m_sources.find(id); it != m_sources.end())
        return &it->second;
    const XmlNode* node = byId(id);
    const XmlNode* array = node && node->name == "source" ? node->child("float_array") : nullptr;
    if (!array)
        return nullptr;
    Source s;
    s.values = &array->numbers;
    s.count = array->numbers.size();
    if (const XmlNode* tc = node->child("technique_common"))
        if (const XmlNode* acc = tc->child("accessor"))
        {
            // A stride of 0 would divide by zero below.
            s.stride = std::max<std::uint64_t>(countAttribute(*acc, "stride", 1), 1);
            s.offset = countAttribute(*acc, "offset", 0);
            // Whole items that fit behind the offset: 100 numbers with offset 1 and stride 3 hold
            // 33.
            const std::uint64_t available =
                s.offset < array->numbers.size() ? (array->numbers.size() - s.offset) / s.stride : 0;
            s.count = countAttribute(*acc, "count", available);
            // Vertex building compares indices with this count alone, so the count must not
            // promise more items than the array has.
            if (s.count > available)
            {
                fail("the source " + id + " reads " + std::to_string(s.count) +
                     " items but its array holds " + std::to_string(available));
                return nullptr;
            }
        }
    return &m_sources.emplace(id, s).first->second;
}

// Opacity by the Collada rules: <transparent> weighs <transparency> by its colour's alpha
// (A_ONE, the default, and A_ZERO) or luminance (RGB_ZERO, RGB_ONE). Without <transparent> the
// value is the opacity itself (1 = opaque), as the panel files write it.
float opacityOf(const XmlNode& shading)
{
    const XmlNode* transparency = shading.child("transparency");
    const XmlNode* transparent = shading.child("transparent");
    double t = 1.0;
    // An unreadable value leaves t at 1, and one outside 0 to 1 is clamped.
    if (const XmlNode* f = transparency ? transparency->child("float") : nullptr)
    {
        const std::vector<double> v = parseNumberText(f->text);
        if (!v.empty() && std::isfinite(v[0]))
            t = std::clamp(v[0], 0.0, 1.0);
    }
    if (!transparent)
        return static_cast<float>(t);
    double rgba[4] = {1, 1, 1, 1}; // a texture in <transparent> counts as white
    if (const XmlNode* c = transparent->child("color"))
    {
        // Components that are missing or not finite stay 1, so a colour of three numbers has full
        // alpha.
        const std::vector<double> v = parseNumberText(c->text);
        for (std::size_t a = 0; a < 4 && a < v.size(); ++a)
            if (std::isfinite(v[a]))
                rgba[a] = std::clamp(v[a], 0.0, 1.0);
    }
    const std::string_view mode = transparent->attribute("opaque");
    const double luminance = 0.212671 * rgba[0] + 0.715160 * rgba[1] + 0.072169 * rgba[2];
    // With alpha 1 and a transparency of 0.25 this gives 0.25, and A_ZERO gives 0.75. The
    // luminance weights add up to 1, so white under RGB_ZERO also gives 0.75. A missing or unknown
    // mode stays with this first formula.
    double opacity = rgba[3] * t; // A_ONE
    if (mode == "A_ZERO")
        opacity = 1.0 - rgba[3] * t;
    else if (mode == "RGB_ZERO")
        opacity = 1.0 - luminance * t;
    else if (mode == "RGB_ONE")
        opacity = luminance * t;
    // Exporters that write <transparency>0</transparency> with an opaque colour mean "not
    // transparent": a material nobody could see is taken as opaque.
    return opacity <= 0.0 ? 1.0f : static_cast<float>(std::clamp(opacity, 0.0, 1.0));
}

// Texture: sampler -> surface -> image, or an image named directly.
std::string ColladaReader::textureOf(const XmlNode& effect, const XmlNode& shading)
{
    const XmlNode* diffuse = shading.child("diffuse");
    const XmlNode* texture = diffuse ? diffuse->child("texture") : nullptr;
    if (!texture)
        return {};
    std::string ref(texture->attribute("texture"));
    // The usual chain takes two steps: the sampler's source names the surface, whose init_from
    // names the image, and the third round finds it and stops. The limit also ends parameters that
    // refer to each other in a circle, and a name that leads nowhere empties ref.
    for (int hops = 0; hops < 3 && !ref.empty(); ++hops)
    {
        const XmlNode* image = byId(ref);
        if (image && image->name == "image")
            break;
        std::string next;
        if (const XmlNode* profile = effect.find("profile_COMMON"))
            profile->forEach("newparam",
                             [&](const XmlNode& np)
                             {
                                 if (np.attribute("sid") != ref)
                                     return;
                                 if (const XmlNode* s = np.find("source"))
                                     next = s->text;
                                 else if (const XmlNode* i = np.find("init_from"))
                                     next = i->text;
                             });
        ref = next;
    }
    const XmlNode* image = byId(ref);
    if (!image)
        return {};
    const XmlNode* init = image->find("init_from");
    std::string file = init ? init->text : std::string();
    // A path wrapped in a ref element takes precedence over the text of init_from itself.
    if (init && init->child("ref"))
        file = init->child("ref")->text;
    if (file.rfind("file://", 0) == 0)
        file = file.substr(7);
    std::string found = findCompanionFile(file, m_folder);
    // A missing texture does not stop the reading; the material simply carries no file name.
    if (found.empty())
        noteOnce("texture not found: " + file);
    return found;
}

// Follows material, instance_effect, effect and technique to the shading element. A broken link
// anywhere on the way gives the default material instead of an error.
Material ColladaReader::readMaterial(std::string_view materialId)
{
    Material result;
    const XmlNode* material = byId(materialId);
    const XmlNode* inst = material ? material->child("instance_effect") : nullptr;
    const XmlNode* effect = inst ? byId(fragment(inst->attribute("url"))) : nullptr;
    const XmlNode* technique = effect ? effect->find("technique") : nullptr;
    const XmlNode* shading = nullptr;
    // Takes the first kind present in this order, whatever their order in the file.
    if (technique)
        for (const char* kind : {"phong", "lambert", "blinn", "constant"})
            if ((shading = technique->child(kind)))
                break;
    if (!shading)
        return result;
    // Overwrites just the components that are present and finite, so the others keep the defaults
    // of Material.
    auto colour = [](const XmlNode* slot, float rgb[3])
    {
        if (const XmlNode* c = slot ? slot->child("color") : nullptr)
        {
            const auto v = parseNumberText(c->text);
            for (std::size_t a = 0; a < 3 && a < v.size(); ++a)
                if (std::isfinite(v[a]))
                    rgb[a] = static_cast<float>(std::clamp(v[a], 0.0, 1.0));
        }
    };
    colour(shading->child("diffuse"), result.diffuse);
    colour(shading->child("ambient"), result.ambient);
    colour(shading->child("specular"), result.specular);
    result.opacity = opacityOf(*shading);
    result.textureFile = textureOf(*effect, *shading);
    return result;
}

// Unknown ids are cached as default materials too, so the search for a texture file runs once per
// id, however many primitives use it.
const Material& ColladaReader::materialFor(std::string_view materialId)
{
    const std::string key(materialId);
    if (auto it = m_materials.find(key); it != m_materials.end())
        return it->second;
    return m_materials.emplace(key, readMaterial(materialId)).first->second;
}

// Gathers the sources and index offsets of a primitive. A failing source leaves its message in
// m_error, which the caller must check before using the result.
Inputs ColladaReader::inputsOf(const XmlNode& prim)
{
    Inputs in;
    in.stride = strideOf(prim);
    // The inputs inside the vertices element have no index of their own and take the offset of
    // VERTEX. Normals found earlier are not replaced here, while the primitive's own NORMAL is
    // assigned outright, so it wins whichever comes first.
    auto takeVertexInputs = [&](const XmlNode& vertices, long long offset)
    {
        vertices.forEach("input",
                         [&](const XmlNode& vi)
                         {
                             const std::string_view semantic = vi.attribute("semantic");
                             if (semantic == "POSITION")
                                 in.positions = source(vi.attribute("source"));
                             else if (semantic == "NORMAL" && !in.normals)
                                 in.normals = source(vi.attribute("source")), in.nOff = offset;
                             else if (semantic == "TEXCOORD" && !in.texcoords)
                                 in.texcoords = source(vi.attribute("source")), in.tOff = offset;
                         });
    };
    // Of several texture sets the first is taken unless one is marked set 0: sets 1 and 0 give set
    // 0 in either order, sets 1 and 2 give whichever is listed first.
    prim.forEach("input",
                 [&](const XmlNode& input)
                 {
                     const auto offset = static_cast<long long>(countAttribute(input, "offset", 0));
                     const std::string_view semantic = input.attribute("semantic");
                     if (semantic == "VERTEX")
                     {
                         in.vOff = offset;
                         if (const XmlNode* vertices = byId(fragment(input.attribute("source"))))
                             takeVertexInputs(*vertices, offset);
                     }
                     else if (semantic == "NORMAL")
                         in.normals = source(input.attribute("source")), in.nOff = offset;
                     else if (semantic == "TEXCOORD" && (!in.texcoords || input.attribute("set") == "0"))
                         in.texcoords = source(input.attribute("source")), in.tOff = offset;
                 });
    return in;
}

// Each primitive holds what its count says: a damaged or misread file is refused rather than
// drawn with its corners shifted.
bool ColladaReader::checkCounts(const XmlNode& geometry, const XmlNode& prim, std::size_t stride)
{
    // The stride must not be 0 here; addPrimitive refuses that beforehand. For polygons, fans and
    // strips the count may include the ones with holes or leave them out: two p and one ph pass
    // with a count of 2 or 3.
    std::size_t pCount = 0, slots = 0, withHoles = 0;
    for (const auto& c : prim.children)
        if (c->name == "ph")
            ++withHoles; // polygons with holes count, though they are not drawn
        else if (c->name == "p")
        {
            ++pCount;
            slots += c->indices.size();
            if (c->indices.size() % stride != 0)
                return fail("geometry " + idOf(geometry) + ": an index list does not hold whole corners");
        }
    const std::string where = "geometry " + idOf(geometry) + ": <" + prim.name + "> declares ";
    const bool counted = hasAttribute(prim, "count");
    const std::uint64_t count = countAttribute(prim, "count", 0);
    const std::uint64_t corners = slots / stride;
    if (prim.name == "triangles" || prim.name == "lines")
    {
        // Four triangles need exactly 12 corners. Without a count the corners must at least divide
        // evenly.
        const std::uint64_t per = prim.name == "lines" ? 2 : 3;
        if ((counted && corners != count * per) || (!counted && corners % per != 0))
            return fail(where + std::to_string(count) + " " + (per == 2 ? "lines" : "triangles") +
                        " but holds " + std::to_string(corners) + " corners");
    }
    else if (prim.name == "polylist")
    {
        const XmlNode* vc = prim.child("vcount");
        std::uint64_t sum = 0, polygons = vc ? vc->indices.size() : 0;
        // The bad index marker pushes the sum far beyond what a list can hold, so the comparison
        // below fails.
        if (vc)
            for (std::uint32_t v : vc->indices)
                sum = v == kBadIndex ? UINT64_MAX / 2 : sum + v;
        // addPrimitive steps through vcount without a bounds check. It can do so because the sizes
        // add up to exactly the corners present, so the sizes cannot run out before the corners
        // do.
        if ((counted && polygons != count) || sum != corners)
            return fail(where + std::to_string(count) + " polygons of " + std::to_string(sum) +
                        " corners but holds " + std::to_string(polygons) + " polygons and " +
                        std::to_string(corners) + " corners");
    }
    else if (counted && pCount != count && pCount + withHoles != count)
        return fail(where + std::to_string(count) + " polygons but holds " + std::to_string(pCount));
    return true;
}

// Runs once per instance, so the vertices are built anew with that instance's matrix. False means
// a fatal error; a geometry that yields nothing to draw still returns true.
bool ColladaReader::addGeometry(const XmlNode& geometry, const Matrix& m, const MaterialBinding& binding,
                                LayerList& layers)
{
    const XmlNode* mesh = geometry.child("mesh");
    if (!mesh)
        return true; // splines and other kinds are not meshes
    for (const auto& prim : mesh->children)
        if (isPrimitive(prim->name) && !addPrimitive(geometry, *prim, m, binding, layers))
            return false;
    return true;
}

// Goes depth first in document order, which matters because a primitive can be joined only to the
// layer added last. An instanced node is placed by the instancing node's matrix and then by its
// own transform.
bool ColladaReader::walkNode(const XmlNode& node, const Matrix& parent, LayerList& layers, int depth)
{
    if (depth > kMaxNodeDepth)
        return fail("nodes nested too deeply (or instancing themselves)");
    // The node's full transform is worked out before its children are visited, so transform
    // elements written after an instance still apply to it.
    const Matrix m = multiply(parent, nodeTransform(node));
    for (const auto& c : node.children)
    {
        if (c->name == "instance_geometry")
        {
            const XmlNode* geometry = byId(fragment(c->attribute("url")));
            if (!geometry || geometry->name != "geometry")
            {
                noteOnce("missing geometry " + std::string(c->attribute("url")));
                continue;
            }
            // Maps the symbols used by primitives to material ids. For a symbol that is not bound,
            // addPrimitive tries the symbol itself as the id.
            MaterialBinding binding;
            if (const XmlNode* bm = c->child("bind_material"))
                if (const XmlNode* tc = bm->child("technique_common"))
                    tc->forEach("instance_material",
                                [&](const XmlNode& im) {
                                    binding[std::string(im.attribute("symbol"))] =
                                        std::string(fragment(im.attribute("target")));
                                });
            if (!addGeometry(*geometry, m, binding, layers))
                return false;
        }
        else if (c->name == "node")
        {
            if (!walkNode(*c, m, layers, depth + 1))
                return false;
        }
        else if (c->name == "instance_node")
        {
            const XmlNode* target = byId(fragment(c->attribute("url")));
            if (target && target->name == "node" && !walkNode(*target, m, layers, depth + 1))
                return false;
        }
    }
    return true;
}

// On failure layers may already hold part of the model, so the caller has to discard them.
bool ColladaReader::read(LayerList& layers, std::string& error)
{
    const XmlNode* collada = m_root.child("COLLADA");
    bool ok = collada != nullptr;
    if (!collada)
        fail("not a Collada file (no COLLADA element)");
    else
    {
        indexIds(*collada);
        const XmlNode* visualScene = nullptr;
        if (const XmlNode* scene = collada->child("scene"))
            if (const XmlNode* ivs = scene->child("instance_visual_scene"))
                visualScene = byId(fragment(ivs->attribute("url")));
        // Also reached when the scene's reference leads nowhere; the first scene of the library is
        // then used.
        if (!visualScene)
            if (const XmlNode* lib = collada->child("library_visual_scenes"))
                visualScene = lib->child("visual_scene");
        const XmlNode* geometries = collada->child("library_geometries");
        // Both checks must pass before the walk, since that is where memory for expanded instances
        // is spent.
        ok = checkArrays(*collada) && checkBudget(visualScene, geometries);
        if (ok && visualScene)
        {
            for (const auto& n : visualScene->children)
                if (n->name == "node" && !(ok = walkNode(*n, kIdentity, layers, 0)))
                    break;
        }
        else if (ok && geometries)
        {
            // Without a scene every geometry stands once, as stored.
            for (const auto& g : geometries->children)
                if (g->name == "geometry" && !(ok = addGeometry(*g, kIdentity, {}, layers)))
                    break;
        }
    }
    // A scene can be read without error and still yield nothing, for example when its nodes hold
    // no geometry.
    if (ok && layers.empty())
        ok = fail("the Collada file holds no mesh");
    if (!ok)
    {
        error = m_error;
        return false;
    }
    if (m_badNormals)
        m_warnings.push_back(std::to_string(m_badNormals) + " normals that are not numbers set to zero");
    if (m_badTexCoords)
        m_warnings.push_back(std::to_string(m_badTexCoords) +
                             " texture coordinates that are not numbers set to zero");
    return true;
}

namespace
{

// The slash stays on the result: "a/b/c.dae" gives "a/b/", and a bare file name gives an empty
// folder.
std::string folderOfPath(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool readTree(const XmlNode& root, const std::string& folder, LayerList& layers,
              std::vector<std::string>& warnings, std::string& error)
{
    // Reading into a separate list leaves the caller's layers untouched on failure. It also keeps
    // new primitives from being joined to a layer that was there before.
    LayerList read;
    ColladaReader reader(root, folder, warnings);
    if (!reader.read(read, error))
        return false;
    for (auto& l : read)
        layers.push_back(std::move(l));
    return true;
}

} // namespace
} // namespace collada

bool readColladaText(std::string_view text, const std::string& folder, LayerList& layers,
                     std::vector<std::string>& warnings, std::string& error)
{
    // The tree is held here until the reading is over, because the reader's ids and sources point
    // into it.
    const auto root = readXmlText(text, error);
    return root && collada::readTree(*root, folder, layers, warnings, error);
}

bool readCollada(const std::string& path, LayerList& layers, std::vector<std::string>& warnings,
                 std::string& error)
{
    std::error_code ec;
    // When the size cannot be read, ec is set and the file is not called empty; readXmlFile then
    // meets the problem itself.
    if (std::filesystem::file_size(path, ec) == 0 && !ec)
    {
        error = "empty file: " + path;
        return false;
    }
    const auto root = readXmlFile(path, error);
    if (!root || !collada::readTree(*root, collada::folderOfPath(path), layers, warnings, error))
    {
        // The inner messages do not know the file, so its path is put in front here; the message
        // for an empty file above already has it.
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace mx::engine
