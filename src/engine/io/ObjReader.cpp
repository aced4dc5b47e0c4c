#include "engine/io/CornerTable.h"
#include "engine/io/ModelIo.h"
#include "engine/io/Polygon.h"
#include "engine/scene/Scene.h"
#include "platform/LineReader.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <unordered_map>
#include <utility>

namespace mx::engine
{

namespace
{

// The largest material library read [bytes]: a library of ten thousand materials takes about
// 2 MB, so this holds any real one and stops a huge or endless file at once.
constexpr std::size_t kMaxMaterialLibraryBytes = std::size_t(64) << 20;
// The longest line of a model read [bytes]: a face of a million corners takes some 20 MB.
constexpr std::size_t kMaxObjLineBytes = std::size_t(64) << 20;

struct Group
{
    std::unique_ptr<Layer> layer;
    // The layer's positions and triangles while the file is read: plain arrays, handed to the layer
    // at the end (the layer's own arrays check on every append whether they are shared).
    std::vector<double> positions;
    std::vector<std::uint32_t> triangles;
    std::string materialName;
    CornerTable corners;
    bool hasTexCoords = false;
    bool hasNormals = false;
};

inline bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

inline const char* skipBlanks(const char* p, const char* e)
{
    while (p < e && isBlank(*p))
        ++p;
    return p;
}

// The rest of the line without surrounding blanks.
std::string_view restOfLine(const char* p, const char* e)
{
    p = skipBlanks(p, e);
    while (e > p && isBlank(e[-1]))
        --e;
    return {p, static_cast<std::size_t>(e - p)};
}

// The word after "#" in a number as one common C runtime prints what is not a finite number
// ("1.#INF", "-1.#IND", "1.#QNAN", "1.#SNAN", with digits of the precision after it): infinity
// or NaN with the number's sign. False, and p unchanged, for any other text. p points at "#".
// Rare, so kept out of the number parsing that every vertex runs through.
[[gnu::noinline, gnu::cold]] bool readRuntimeSpecial(const char*& p, const char* e, double& value)
{
    const char* q = p + 1;
    std::string word;
    while (q < e && std::isalpha(static_cast<unsigned char>(*q)) && word.size() < 5)
        word.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(*q++))));
    const double sign = std::signbit(value) ? -1.0 : 1.0;
    if (word == "INF")
        value = sign * std::numeric_limits<double>::infinity();
    else if (word == "IND" || word == "QNAN" || word == "SNAN")
        value = std::copysign(std::numeric_limits<double>::quiet_NaN(), sign);
    else
        return false;
    while (q < e && std::isdigit(static_cast<unsigned char>(*q)))
        ++q;
    p = q;
    return true;
}

// A number that may be "nan", "inf" or a runtime's "1.#IND"; false only when there is no number
// at all.
inline bool parseAnyNumber(const char*& p, const char* e, double& out)
{
    p = skipBlanks(p, e);
    if (p < e && *p == '+')
        ++p;
    const auto r = std::from_chars(p, e, out);
    if (r.ec != std::errc())
        return false;
    p = r.ptr;
    if (p < e && *p == '#')
        readRuntimeSpecial(p, e, out);
    return true;
}

// A finite number; false, with p unchanged, otherwise.
inline bool parseNumber(const char*& p, const char* e, double& out)
{
    const char* q = p;
    if (!parseAnyNumber(q, e, out) || !std::isfinite(out))
        return false;
    p = q;
    return true;
}

// The line-end character of a text: "\r" for files with CR-only line ends, else "\n".
char lineEndOf(const char* p, std::size_t size)
{
    const char* nl = static_cast<const char*>(std::memchr(p, '\n', size));
    const char* cr = static_cast<const char*>(std::memchr(p, '\r', nl ? nl - p : size));
    return cr && cr + 1 < p + size && cr[1] != '\n' ? '\r' : '\n';
}

std::string folderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void parseColour(std::string_view rest, float rgb[3])
{
    const char* p = rest.data();
    const char* e = p + rest.size();
    for (int a = 0; a < 3; ++a)
    {
        double v = 0;
        if (!parseNumber(p, e, v))
            return;
        rgb[a] = static_cast<float>(std::clamp(v, 0.0, 1.0));
    }
}

// Texture statement: without options the whole rest is the file name (names may hold blanks);
// with options ("-s 1 1 1 name.jpg") the last word is.
std::string_view textureFileName(std::string_view rest)
{
    if (rest.empty() || rest.front() != '-')
        return rest;
    const auto space = rest.find_last_of(" \t");
    return space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
}

class ObjParser
{
public:
    ObjParser(std::string folder, std::string stem, std::vector<std::string>& warnings)
        : m_folder(std::move(folder)), m_stem(std::move(stem)), m_warnings(warnings)
    {
    }

    // Line ends are "\n" (CR LF included) unless set to "\r" for files with CR-only line ends.
    void setLineEnd(char eol) { m_eol = eol; }

    // Parses whole lines in [p, e); false with m_error set on the first bad line. A line ending
    // in a backslash continues on the next one, also across calls.
    bool parseLines(const char* p, const char* e)
    {
        if (m_line == 0 && e - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
            p += 3; // byte-order mark
        while (p < e)
        {
            const char* nl = static_cast<const char*>(std::memchr(p, m_eol, e - p));
            const char* lineEnd = nl ? nl : e;
            ++m_line;
            const char* last = lineEnd;
            while (last > p && isBlank(last[-1]))
                --last;
            // A comment may end in a backslash (a Windows folder) without going on.
            if (last > p && last[-1] == '\\' && *skipBlanks(p, last) != '#')
                m_joined.append(p, last - 1).push_back(' ');
            else if (!m_joined.empty())
            {
                m_joined.append(p, lineEnd);
                const bool ok = parseLine(m_joined.data(), m_joined.data() + m_joined.size());
                m_joined.clear();
                if (!ok)
                    return false;
            }
            else if (!parseLine(p, lineEnd))
                return false;
            p = nl ? nl + 1 : e;
        }
        return true;
    }

    bool finish(LayerList& layers);

    // Reserves room for the rest of the file from what the last block added, so the big arrays
    // are not copied again and again while they grow. Called after each block of the file.
    void reserveAhead(double remainingBlocks)
    {
        if (remainingBlocks <= 0)
            return;
        auto ahead = [remainingBlocks](auto& v, std::size_t& sizeBefore)
        {
            const std::size_t added = v.size() - std::min(v.size(), sizeBefore);
            const auto wanted =
                static_cast<std::size_t>(double(v.size()) + 1.1 * double(added) * remainingBlocks);
            if (wanted > v.capacity())
                v.reserve(wanted);
            sizeBefore = v.size();
        };
        ahead(m_v, m_seen[0]);
        ahead(m_vt, m_seen[1]);
        ahead(m_vn, m_seen[2]);
        if (m_current >= 0)
        {
            Group& g = m_groups[m_current];
            Layer& l = *g.layer;
            if (m_seenLayer != &l)
            {
                m_seenLayer = &l;
                std::fill(m_seen + 3, m_seen + 7, std::size_t(0));
            }
            ahead(g.positions, m_seen[3]);
            ahead(l.texCoords, m_seen[4]);
            ahead(l.normals, m_seen[5]);
            ahead(g.triangles, m_seen[6]);
        }
    }

    const std::string& error() const { return m_error; }

private:
    bool parseLine(const char* p, const char* e);
    bool parseFace(const char* p, const char* e);
    bool parseLineElement(const char* p, const char* e);
    bool resolveCorner(const char*& p, const char* e, std::uint32_t& vertex);
    std::uint32_t addVertex(Group& g, std::uint32_t v, std::uint32_t t, std::uint32_t n);
    bool readIndex(const char*& p, const char* e, std::size_t count, std::uint32_t& index);
    Group& currentGroup();
    void readMaterialLibrary(std::string_view names);
    void readMaterialFile(const std::string& path);
    bool fail(const char* what)
    {
        m_error = "line " + std::to_string(m_line) + ": " + what;
        return false;
    }

    std::string m_folder, m_stem;
    std::vector<std::string>& m_warnings;
    std::string m_error;
    std::size_t m_line = 0;
    char m_eol = '\n';
    std::string m_joined; // a line continued with a backslash, so far

    // Elements skipped as other readers skip them, reported as notes.
    std::size_t m_shortFaces = 0;   // faces with fewer than three corners
    std::size_t m_shortLines = 0;   // line elements with fewer than two points
    std::size_t m_badNormals = 0;   // normals that are not numbers, set to zero
    std::size_t m_badTexCoords = 0; // texture coordinates that are not numbers, set to zero

    std::vector<double> m_v;
    std::vector<float> m_vt, m_vn;
    std::vector<Group> m_groups;
    std::map<std::string, std::size_t> m_groupIndex; // group name + '\n' + material name
    std::string m_groupName, m_materialName;
    long m_current = -1;
    std::map<std::string, Material> m_materials;
    std::vector<std::uint32_t> m_faceCorners;

    struct FirstUse
    {
        static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
        std::uint32_t group = kNone, t = 0, n = 0, vertex = 0;
    };
    std::vector<FirstUse> m_firstUse; // per file vertex
    std::size_t m_seen[7] = {};       // array sizes at the last reserveAhead()
    const Layer* m_seenLayer = nullptr;
};

Group& ObjParser::currentGroup()
{
    if (m_current >= 0)
        return m_groups[m_current];
    const std::string key = m_groupName + '\n' + m_materialName;
    auto it = m_groupIndex.find(key);
    if (it == m_groupIndex.end())
    {
        Group g;
        g.layer = std::make_unique<Layer>();
        std::string name =
            m_groupName.empty() ? (m_materialName.empty() ? m_stem : m_materialName) : m_groupName;
        // A group drawn with several materials gets one layer per material.
        for (const auto& other : m_groups)
            if (other.layer->name == name)
            {
                name += "_" + m_materialName;
                break;
            }
        g.layer->name = name;
        g.materialName = m_materialName;
        m_groups.push_back(std::move(g));
        it = m_groupIndex.emplace(key, m_groups.size() - 1).first;
    }
    m_current = static_cast<long>(it->second);
    return m_groups[m_current];
}

bool ObjParser::parseLine(const char* p, const char* e)
{
    p = skipBlanks(p, e);
    if (p >= e || *p == '#')
        return true;
    const char c0 = *p;
    const char c1 = p + 1 < e ? p[1] : '\0';
    if (c0 == 'v' && isBlank(c1))
    {
        p += 2;
        double x, y, z;
        if (!parseNumber(p, e, x) || !parseNumber(p, e, y) || !parseNumber(p, e, z))
            return fail("bad vertex");
        m_v.push_back(x);
        m_v.push_back(y);
        m_v.push_back(z);
        return true; // vertex colours after x y z are ignored
    }
    if (c0 == 'f' && isBlank(c1))
        return parseFace(p + 2, e);
    if (c0 == 'v' && c1 == 't')
    {
        p += 2;
        double u = 0, v = 0;
        if (!parseAnyNumber(p, e, u))
            return fail("bad texture coordinate");
        parseAnyNumber(p, e, v); // a missing v counts as 0
        if (!std::isfinite(u) || !std::isfinite(v))
        {
            u = v = 0;
            ++m_badTexCoords;
        }
        m_vt.push_back(static_cast<float>(u));
        m_vt.push_back(static_cast<float>(v));
        return true;
    }
    if (c0 == 'v' && c1 == 'n')
    {
        p += 2;
        double n[3];
        if (!parseAnyNumber(p, e, n[0]) || !parseAnyNumber(p, e, n[1]) || !parseAnyNumber(p, e, n[2]))
            return fail("bad normal");
        // Normals are computed anew once the model is open, so a broken one costs nothing.
        if (!std::isfinite(n[0]) || !std::isfinite(n[1]) || !std::isfinite(n[2]) ||
            !std::isfinite(float(n[0])) || !std::isfinite(float(n[1])) || !std::isfinite(float(n[2])))
        {
            n[0] = n[1] = n[2] = 0;
            ++m_badNormals;
        }
        for (double c : n)
            m_vn.push_back(static_cast<float>(c));
        return true;
    }
    if (c0 == 'l' && isBlank(c1))
        return parseLineElement(p + 2, e);
    // Keyword statements.
    const char* k = p;
    while (p < e && !isBlank(*p))
        ++p;
    const std::string_view keyword(k, p - k);
    const std::string_view rest = restOfLine(p, e);
    if (keyword == "g" || keyword == "o")
    {
        // "g a b" names several groups; the first name stands for the layer.
        std::string_view name = rest.substr(0, keyword == "g" ? rest.find_first_of(" \t") : rest.size());
        if (name == "default")
            name = {};
        m_groupName.assign(name);
        m_current = -1;
    }
    else if (keyword == "usemtl")
    {
        m_materialName.assign(rest);
        m_current = -1;
    }
    else if (keyword == "mtllib")
        readMaterialLibrary(rest);
    // s, p, curves and anything unknown are skipped.
    return true;
}

bool ObjParser::readIndex(const char*& p, const char* e, std::size_t count, std::uint32_t& index)
{
    long long i = 0;
    const auto r = std::from_chars(p, e, i);
    if (r.ec != std::errc())
        return fail("bad index");
    p = r.ptr;
    // Positive indices count from 1, negative ones back from the last element read.
    const long long resolved = i > 0 ? i - 1 : static_cast<long long>(count) + i;
    if (i == 0 || resolved < 0 || resolved >= static_cast<long long>(count))
        return fail("index out of range");
    index = static_cast<std::uint32_t>(resolved);
    return true;
}

bool ObjParser::resolveCorner(const char*& p, const char* e, std::uint32_t& vertex)
{
    std::uint32_t v = 0, t = 0, n = 0;
    if (!readIndex(p, e, m_v.size() / 3, v))
        return false;
    // Empty slots ("1//", "1/1/") mean no index, as other readers take them.
    auto slotFilled = [&] { return p < e && *p != '/' && !isBlank(*p); };
    if (p < e && *p == '/')
    {
        ++p;
        if (slotFilled())
        {
            if (!readIndex(p, e, m_vt.size() / 2, t))
                return false;
            ++t;
        }
        if (p < e && *p == '/')
        {
            ++p;
            if (slotFilled())
            {
                if (!readIndex(p, e, m_vn.size() / 3, n))
                    return false;
                ++n;
            }
        }
    }
    if (p < e && !isBlank(*p))
        return fail("bad face corner");
    Group& g = currentGroup();
    const auto group = static_cast<std::uint32_t>(m_current);
    // Most file vertices are used with one texture and normal index in one group: the first such
    // use is kept per file vertex, and only other uses go through the group's table.
    if (m_firstUse.size() < m_v.size() / 3)
        m_firstUse.resize(m_v.size() / 3);
    FirstUse& first = m_firstUse[v];
    if (first.group == FirstUse::kNone)
    {
        first = {group, t, n, addVertex(g, v, t, n)};
        vertex = first.vertex;
        return true;
    }
    if (first.group == group && first.t == t && first.n == n)
    {
        vertex = first.vertex;
        return true;
    }
    bool inserted = false;
    std::uint32_t* slot = g.corners.find(v, t, n, inserted);
    if (inserted)
        *slot = addVertex(g, v, t, n);
    vertex = *slot;
    return true;
}

std::uint32_t ObjParser::addVertex(Group& g, std::uint32_t v, std::uint32_t t, std::uint32_t n)
{
    Layer& l = *g.layer;
    const std::size_t index = g.positions.size() / 3;
    const double* p = &m_v[3 * v];
    g.positions.insert(g.positions.end(), p, p + 3);
    // Texture coordinates and normals are kept only once a corner has them; earlier vertices
    // then get zeros.
    if (t && !g.hasTexCoords)
    {
        l.texCoords.assign(2 * index, 0.0f);
        g.hasTexCoords = true;
    }
    if (g.hasTexCoords)
    {
        l.texCoords.push_back(t ? m_vt[2 * (t - 1)] : 0.0f);
        l.texCoords.push_back(t ? m_vt[2 * (t - 1) + 1] : 0.0f);
    }
    if (n && !g.hasNormals)
    {
        l.normals.assign(3 * index, 0.0f);
        g.hasNormals = true;
    }
    if (g.hasNormals)
    {
        if (n)
            l.normals.insert(l.normals.end(), &m_vn[3 * (n - 1)], &m_vn[3 * (n - 1)] + 3);
        else
            l.normals.insert(l.normals.end(), 3, 0.0f);
    }
    return static_cast<std::uint32_t>(index);
}

bool ObjParser::parseFace(const char* p, const char* e)
{
    m_faceCorners.clear();
    while (true)
    {
        p = skipBlanks(p, e);
        if (p >= e)
            break;
        std::uint32_t vertex = 0;
        if (!resolveCorner(p, e, vertex))
            return false;
        m_faceCorners.push_back(vertex);
    }
    if (m_faceCorners.size() < 3)
    {
        ++m_shortFaces;
        return true;
    }
    Group& g = currentGroup();
    if (m_faceCorners.size() == 3)
        g.triangles.insert(g.triangles.end(), m_faceCorners.begin(), m_faceCorners.end());
    else
        triangulatePolygon(m_faceCorners.data(), m_faceCorners.size(), g.positions.data(), g.triangles);
    return true;
}

bool ObjParser::parseLineElement(const char* p, const char* e)
{
    m_faceCorners.clear();
    while (true)
    {
        p = skipBlanks(p, e);
        if (p >= e)
            break;
        std::uint32_t v = 0;
        if (!readIndex(p, e, m_v.size() / 3, v))
            return false;
        if (p < e && *p == '/') // a texture index on a line is ignored
        {
            ++p;
            std::uint32_t t = 0;
            if (!readIndex(p, e, m_vt.size() / 2, t))
                return false;
        }
        m_faceCorners.push_back(v);
    }
    if (m_faceCorners.size() < 2)
    {
        ++m_shortLines;
        return true;
    }
    auto& lines = currentGroup().layer->lineVertices;
    for (std::size_t i = 0; i + 1 < m_faceCorners.size(); ++i)
        for (std::uint32_t v : {m_faceCorners[i], m_faceCorners[i + 1]})
            lines.insert(lines.end(), &m_v[3 * v], &m_v[3 * v] + 3);
    return true;
}

void ObjParser::readMaterialLibrary(std::string_view names)
{
    // "mtllib a.mtl b.mtl" names several libraries, but a single name may hold blanks too.
    std::vector<std::string> paths;
    std::string why;
    if (std::string path = findCompanionFile(names, m_folder, m_folder); !path.empty())
        paths.push_back(path);
    else
        for (std::size_t start = 0; start < names.size();)
        {
            const std::size_t end = std::min(names.find_first_of(" \t", start), names.size());
            const std::string_view name = names.substr(start, end - start);
            start = end + 1;
            if (name.empty())
                continue;
            path = findCompanionFile(name, m_folder, m_folder, &why);
            if (path.empty())
                m_warnings.push_back("material library " + std::string(name) + " " + why);
            else
                paths.push_back(path);
        }
    for (const std::string& path : paths)
        readMaterialFile(path);
}

void ObjParser::readMaterialFile(const std::string& path)
{
    std::string text, why;
    if (!platform::readRegularFile(path, kMaxMaterialLibraryBytes, text, why))
    {
        m_warnings.push_back("material library " + path + " " + why);
        return;
    }
    const std::string folder = folderOf(path);
    Material* current = nullptr;
    // Opacity by material as given: "d" is the opacity, "Tr" its complement; "d" wins.
    struct Opacity
    {
        double d = -1, tr = -1;
    };
    std::map<std::string, Opacity> opacities;
    Opacity* opacity = nullptr;
    const char* p = text.data();
    const char* end = p + text.size();
    if (end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
        p += 3;
    while (p < end)
    {
        const char* e = p;
        while (e < end && *e != '\n' && *e != '\r')
            ++e; // any line end: LF, CR LF or CR
        const char* next = e;
        const char* k = skipBlanks(p, e);
        p = k;
        while (p < e && !isBlank(*p))
            ++p;
        const std::string_view keyword(k, p - k);
        const std::string_view rest = restOfLine(p, e);
        p = next + 1;
        if (keyword == "newmtl")
        {
            current = &m_materials[std::string(rest)];
            opacity = &opacities[std::string(rest)];
        }
        else if (!current)
            continue;
        else if (keyword == "Kd")
            parseColour(rest, current->diffuse);
        else if (keyword == "Ka")
            parseColour(rest, current->ambient);
        else if (keyword == "Ks")
            parseColour(rest, current->specular);
        else if (keyword == "d" || keyword == "Tr")
        {
            double v = 1;
            const char* q = rest.data();
            if (parseNumber(q, rest.data() + rest.size(), v))
                (keyword == "d" ? opacity->d : opacity->tr) = std::clamp(v, 0.0, 1.0);
        }
        else if (keyword == "map_Kd")
        {
            const std::string_view file = textureFileName(rest);
            std::string missing;
            current->textureFile = findCompanionFile(file, folder, m_folder, &missing);
            if (current->textureFile.empty() && !file.empty())
                m_warnings.push_back("texture " + std::string(file) + " " + missing);
        }
    }
    for (auto& [name, o] : opacities)
    {
        Material& m = m_materials[name];
        if (o.d >= 0)
            m.opacity = static_cast<float>(o.d);
        // Exporters that write the opacity as "Tr" give "Tr 1" for opaque: a material nobody
        // could see is taken as opaque.
        else if (o.tr >= 0)
            m.opacity = o.tr >= 1.0 ? 1.0f : static_cast<float>(1.0 - o.tr);
    }
}

bool ObjParser::finish(LayerList& layers)
{
    if (!m_joined.empty())
    {
        // The last line ended in a backslash: it stands as it is.
        const std::string last = std::exchange(m_joined, std::string());
        if (!parseLine(last.data(), last.data() + last.size()))
            return false;
    }
    auto note = [&](std::size_t count, const char* what)
    {
        if (count)
            m_warnings.push_back(std::to_string(count) + " " + what);
    };
    note(m_shortFaces, "faces with fewer than three corners skipped");
    note(m_shortLines, "line elements with fewer than two points skipped");
    note(m_badNormals, "normals that are not numbers set to zero");
    note(m_badTexCoords, "texture coordinates that are not numbers set to zero");
    std::size_t withGeometry = 0;
    for (auto& g : m_groups)
    {
        Layer& l = *g.layer;
        if (!g.materialName.empty())
        {
            auto it = m_materials.find(g.materialName);
            if (it != m_materials.end())
                l.material = it->second;
            else
                m_warnings.push_back("material not defined: " + g.materialName);
        }
        // Give back a reservation that was much too large (the first block misjudged the file).
        auto trim = [](auto& v)
        {
            if (v.capacity() > v.size() + v.size() / 4 + 1024)
                v.shrink_to_fit();
        };
        trim(g.positions);
        trim(l.texCoords);
        trim(l.normals);
        trim(g.triangles);
        l.positions = std::move(g.positions);
        l.triangles = std::move(g.triangles);
        if (l.faceCount() || l.lineVertexCount())
            ++withGeometry;
    }
    if (withGeometry == 0)
    {
        m_error = "the file holds no faces or lines";
        return false;
    }
    for (auto& g : m_groups)
        if (g.layer->faceCount() || g.layer->lineVertexCount())
            layers.push_back(std::move(g.layer));
    return true;
}

std::string stemOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace

bool readObjText(std::string_view text, const std::string& folder, const std::string& stem, LayerList& layers,
                 std::vector<std::string>& warnings, std::string& error)
{
    ObjParser parser(folder, stem, warnings);
    parser.setLineEnd(lineEndOf(text.data(), text.size()));
    if (!parser.parseLines(text.data(), text.data() + text.size()) || !parser.finish(layers))
    {
        error = parser.error();
        return false;
    }
    return true;
}

bool readObj(const std::string& path, LayerList& layers, std::vector<std::string>& warnings,
             std::string& error)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
    {
        error = "not a file: " + path;
        return false;
    }
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
    {
        error = "cannot open " + path;
        return false;
    }
    ObjParser parser(folderOf(path), stemOf(path), warnings);
    // The file is parsed in blocks of whole lines; a line cut by the block end waits for the next.
    // A block is never larger than the file (and one byte, so that its end is found in the same
    // block): a small file costs no big buffer to clear.
    constexpr std::size_t kBlockBytes = std::size_t(16) << 20;
    const std::size_t fileBytes = static_cast<std::size_t>(std::filesystem::file_size(path, ec));
    std::vector<char> buffer(ec ? kBlockBytes : std::min(kBlockBytes, fileBytes + 1));
    std::size_t kept = 0, consumed = 0;
    bool ok = true, first = true;
    char eol = '\n';
    while (ok)
    {
        if (kept >= kMaxObjLineBytes)
        {
            // A line end is looked for no further: a huge file without one (a sparse file of
            // zeros) is not held whole.
            std::fclose(f);
            error = path + ": a line is longer than " + std::to_string(kMaxObjLineBytes >> 20) +
                    " MB, which no model's line is; the file is not read";
            return false;
        }
        if (kept == buffer.size())
            buffer.resize(buffer.size() * 2); // one line longer than the block
        const std::size_t got = std::fread(buffer.data() + kept, 1, buffer.size() - kept, f);
        const std::size_t filled = kept + got;
        if (got == 0)
        {
            if (first)
                parser.setLineEnd(lineEndOf(buffer.data(), filled));
            ok = parser.parseLines(buffer.data(), buffer.data() + filled);
            break;
        }
        const char* begin = buffer.data();
        if (first)
        {
            eol = lineEndOf(begin, filled);
            parser.setLineEnd(eol);
            first = false;
        }
        const char* lastNewline = static_cast<const char*>(memrchr(begin, eol, filled));
        if (!lastNewline)
        {
            kept = filled;
            continue;
        }
        ok = parser.parseLines(begin, lastNewline);
        const std::size_t block = lastNewline + 1 - begin;
        consumed += block;
        if (!ec && fileBytes > consumed)
            parser.reserveAhead(double(fileBytes - consumed) / double(block));
        kept = filled - (lastNewline + 1 - begin);
        std::memmove(buffer.data(), lastNewline + 1, kept);
    }
    const bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError)
    {
        error = "cannot read " + path;
        return false;
    }
    if (!ok || !parser.finish(layers))
    {
        error = path + ": " + parser.error();
        return false;
    }
    return true;
}

} // namespace mx::engine
