/*
 * Turns layers into one binary byte string and back, with the reader taking fields in exactly the
 * order the writer appends them, so a change to one side needs the same change on the other.
 * Reading loads the whole file, then moves a bounds-checked cursor over it; each layer is checked
 * before it joins a local list, and the caller's list grows only once the whole file has passed.
 * Writing builds the complete file in memory, passing positions, normals and line vertices through
 * toFilePoint, and hands it over in one call.
 */
#include "engine/io/ModelIo.h"
#include "engine/scene/Scene.h"

#include "platform/AtomicWrite.h"
#include "platform/LineReader.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

// The ".qmf" mesh file, little-endian:
//   "MXQMF\r\n\x1a", uint32 version (1), uint32 layer count, string producer
//   per layer: string name, uint8 shown, float[3] diffuse, ambient, specular, float opacity,
//     string texture file name, uint64 vertices, triangles, line vertices, uint8 has normals,
//     uint8 has texture coordinates, double[3 x vertices], float[3 x vertices] normals,
//     float[2 x vertices] texture coordinates, uint32[3 x triangles], double[3 x line vertices]
//   string: uint32 length, bytes.

namespace mx::engine
{

namespace
{

// A transfer that converts line endings changes these bytes, so the comparison in readQmfBytes
// refuses such a file at once.
constexpr char kMagic[8] = {'M', 'X', 'Q', 'M', 'F', '\r', '\n', '\x1a'};
constexpr std::uint32_t kVersion = 1;
constexpr std::uint32_t kMaxString = 1 << 16;

// Both directions copy numbers byte for byte without swapping, so a big-endian build would read
// and write wrong values.
static_assert(std::endian::native == std::endian::little, "the .qmf reader copies little-endian arrays");

// A cursor over borrowed bytes, which must outlive it. A failed read may leave it partway through
// an item, so callers stop at the first false.
class ByteReader
{
public:
    explicit ByteReader(std::string_view bytes) : m_p(bytes.data()), m_e(bytes.data() + bytes.size()) {}
    bool raw(void* out, std::size_t n)
    {
        if (n == 0)
            return true; // an empty array has no storage to copy into
        // Compares with the bytes remaining rather than advancing the pointer first, since a huge
        // n would take it past the buffer.
        if (static_cast<std::size_t>(m_e - m_p) < n)
            return false;
        std::memcpy(out, m_p, n);
        m_p += n;
        return true;
    }
    template <typename T> bool value(T& out) { return raw(&out, sizeof out); }
    bool text(std::string& out)
    {
        std::uint32_t n = 0;
        if (!value(n) || n > kMaxString || static_cast<std::size_t>(m_e - m_p) < n)
            return false;
        out.assign(m_p, n);
        m_p += n;
        return true;
    }
    // Reads count items into out, refusing counts the remaining bytes cannot hold.
    template <typename T> bool array(std::vector<T>& out, std::uint64_t count)
    {
        // Dividing avoids an overflowing product and refuses a false count before memory is
        // allocated: with 100 bytes left, at most 12 doubles pass, so 5 vertices (15 doubles) are
        // refused.
        if (count > static_cast<std::uint64_t>(m_e - m_p) / sizeof(T))
            return false;
        out.resize(static_cast<std::size_t>(count));
        return raw(out.data(), out.size() * sizeof(T));
    }

private:
    const char* m_p;
    const char* m_e;
};

void putRaw(std::string& out, const void* p, std::size_t n)
{
    out.append(static_cast<const char*>(p), n);
}
// The argument's type sets the field's width in the file, which is why callers cast sizes and
// flags explicitly.
template <typename T> void put(std::string& out, T v)
{
    putRaw(out, &v, sizeof v);
}
void putText(std::string& out, std::string_view s)
{
    // Cut to the longest length text() accepts: a name of 70000 bytes is stored as 65536, which
    // still reads back.
    s = s.substr(0, kMaxString);
    put(out, static_cast<std::uint32_t>(s.size()));
    out.append(s);
}

bool allFinite(const std::vector<double>& v)
{
    for (double d : v)
        if (!std::isfinite(d))
            return false;
    return true;
}

} // namespace

bool readQmfBytes(std::string_view bytes, const std::string& folder, LayerList& layers, std::string& error)
{
    ByteReader in(bytes);
    char magic[8];
    std::uint32_t version = 0, count = 0;
    std::string producer;
    // A short input fails in raw() first, so the comparison never sees an unfilled array.
    if (!in.raw(magic, 8) || std::memcmp(magic, kMagic, 8) != 0)
    {
        error = "not a .qmf file";
        return false;
    }
    if (!in.value(version) || version != kVersion || !in.value(count) || !in.text(producer))
    {
        error = "unsupported .qmf version or broken header";
        return false;
    }
    LayerList read;
    for (std::uint32_t i = 0; i < count; ++i)
    {
        auto l = std::make_unique<Layer>();
        std::uint8_t shown = 1, hasNormals = 0, hasUv = 0;
        std::uint64_t nv = 0, nt = 0, nl = 0;
        std::string texture;
        Material& m = l->material;
        // The limits come last because they need the counts already read. Indices are 32-bit,
        // hence the bound on nv; the divisions by 3 keep the later products from wrapping, as nt =
        // 6148914691236517206 would give 3 * nt = 2 and pass as a tiny array.
        bool ok = in.text(l->name) && in.value(shown) && in.raw(m.diffuse, sizeof m.diffuse) &&
                  in.raw(m.ambient, sizeof m.ambient) && in.raw(m.specular, sizeof m.specular) &&
                  in.value(m.opacity) && in.text(texture) && in.value(nv) && in.value(nt) && in.value(nl) &&
                  in.value(hasNormals) && in.value(hasUv) && nv < (1ull << 32) &&
                  nv <= ~std::uint64_t(0) / 3 && nt <= ~std::uint64_t(0) / 3 && nl <= ~std::uint64_t(0) / 3;
        // Each step runs only if the previous ones succeeded, and an absent optional array takes
        // no bytes, so the cursor stays in step with the file.
        ok = ok && in.array(l->positions.edit(), 3 * nv);
        ok = ok && (!hasNormals || in.array(l->normals, 3 * nv));
        ok = ok && (!hasUv || in.array(l->texCoords, 2 * nv));
        ok = ok && in.array(l->triangles.edit(), 3 * nt) && in.array(l->lineVertices, 3 * nl);
        if (!ok)
        {
            // Gives the position, counted from 1, because the name itself may not have been read.
            error = "the .qmf file is cut short or damaged in layer " + std::to_string(i + 1);
            return false;
        }
        // Indices must lie below nv; with no vertices, even index 0 is refused.
        for (std::uint32_t t : l->triangles)
            if (t >= nv)
            {
                error = "bad vertex index in layer " + l->name;
                return false;
            }
        if (!allFinite(l->positions) || !allFinite(l->lineVertices))
        {
            error = "bad coordinates in layer " + l->name;
            return false;
        }
        l->shown = shown != 0;
        if (!texture.empty())
            m.textureFile = findCompanionFile(texture, folder);
        read.push_back(std::move(l));
    }
    if (read.empty())
    {
        error = "the .qmf file holds no layers";
        return false;
    }
    // Appends after whatever the caller's list already holds.
    for (auto& l : read)
        layers.push_back(std::move(l));
    return true;
}

bool readQmf(const std::string& path, LayerList& layers, std::string& error)
{
    std::string bytes, why;
    if (!platform::readClaimedFile(path, kMaxQmfFileBytes, bytes, why))
    {
        error = path + " " + why;
        return false;
    }
    // The folder keeps its slash: "a/b.qmf" gives "a/", and a bare file name gives an empty
    // folder.
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    if (!readQmfBytes(bytes, folder, layers, error))
    {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool writeQmf(const std::string& path, const std::vector<const Layer*>& layers, const WriteOptions& options,
              std::string& error)
{
    std::string out;
    putRaw(out, kMagic, 8);
    put(out, kVersion);
    put(out, static_cast<std::uint32_t>(layers.size()));
    putText(out, options.producer);
    std::vector<double> xyz;
    std::vector<float> normals;
    for (const Layer* l : layers)
    {
        const std::size_t nv = l->vertexCount();
        // Normals are stored only when there is one per vertex; testing nv first keeps the flag at
        // 0 for a layer of lines alone, where 0 == 0 would set it.
        const bool hasNormals = nv && l->normals.size() == 3 * nv;
        const bool hasUv = nv && l->texCoords.size() == 2 * nv;
        putText(out, l->name);
        put(out, std::uint8_t(l->shown ? 1 : 0));
        putRaw(out, l->material.diffuse, sizeof l->material.diffuse);
        putRaw(out, l->material.ambient, sizeof l->material.ambient);
        putRaw(out, l->material.specular, sizeof l->material.specular);
        put(out, l->material.opacity);
        const std::string& tex = l->material.textureFile;
        // Only the name after the last slash is stored, "maps/wall.png" becoming "wall.png"; the
        // reader looks it up again through findCompanionFile.
        putText(out, tex.substr(tex.find_last_of('/') == std::string::npos ? 0 : tex.find_last_of('/') + 1));
        put(out, std::uint64_t(nv));
        put(out, std::uint64_t(l->faceCount()));
        put(out, std::uint64_t(l->lineVertexCount()));
        put(out, std::uint8_t(hasNormals));
        put(out, std::uint8_t(hasUv));
        xyz.resize(3 * nv);
        for (std::size_t i = 0; i < nv; ++i)
            toFilePoint(&l->positions[3 * i], options, &xyz[3 * i]);
        putRaw(out, xyz.data(), xyz.size() * sizeof(double));
        if (hasNormals)
        {
            // Normals take the same options as positions except the scale, which would change
            // their length.
            WriteOptions turnOnly = options;
            turnOnly.scale = 1.0;
            normals.resize(3 * nv);
            for (std::size_t i = 0; i < nv; ++i)
            {
                const double n[3] = {l->normals[3 * i], l->normals[3 * i + 1], l->normals[3 * i + 2]};
                double q[3];
                toFilePoint(n, turnOnly, q);
                for (int a = 0; a < 3; ++a)
                    normals[3 * i + a] = static_cast<float>(q[a]);
            }
            putRaw(out, normals.data(), normals.size() * sizeof(float));
        }
        if (hasUv)
            putRaw(out, l->texCoords.data(), l->texCoords.size() * sizeof(float));
        putRaw(out, l->triangles.data(), 3 * l->faceCount() * sizeof(std::uint32_t));
        const std::size_t nl = l->lineVertexCount();
        // The buffer is reused, so it must be resized to this count before its size decides how
        // many bytes are written.
        xyz.resize(3 * nl);
        for (std::size_t i = 0; i < nl; ++i)
            toFilePoint(&l->lineVertices[3 * i], options, &xyz[3 * i]);
        putRaw(out, xyz.data(), xyz.size() * sizeof(double));
    }
    return platform::writeAtomically(path, out, error);
}

} // namespace mx::engine
