/*
 * Turns layers into Wavefront OBJ text with a material library beside it. The library is written
 * first, and the model only if that succeeds. Both are built in a callback given to
 * platform::writeAtomically, which formats through TextOut and returns the result of its finish().
 * A layer's name ties its faces to its material, and running index bases turn the layer's own
 * vertex numbers into the file-wide ones OBJ uses.
 */
#include "engine/io/ModelIo.h"
#include "engine/scene/Scene.h"

#include "platform/AtomicWrite.h"

#include <charconv>
#include <cstdio>

namespace mx::engine
{

namespace
{

// Collects text and hands it to the file in large blocks.
class TextOut
{
public:
    // The extra 4096 bytes take what overshoots kBlock before a flush, so the string seldom has to
    // grow.
    explicit TextOut(std::FILE* f) : m_file(f) { m_text.reserve(kBlock + 4096); }
    TextOut& operator<<(std::string_view s)
    {
        m_text.append(s);
        flushIfFull();
        return *this;
    }
    // Numbers don't check for a full block; the text piece that follows them does.
    TextOut& operator<<(double v)
    {
        // A double's shortest form takes at most 24 characters, so this fits. Negative zero equals
        // 0 and is written as "0", not "-0".
        char buf[32];
        // Shortest text that reads back to the same double, so values survive a round trip.
        const auto r = std::to_chars(buf, buf + sizeof buf, v == 0 ? 0.0 : v);
        m_text.append(buf, r.ptr);
        return *this;
    }
    TextOut& operator<<(std::size_t v)
    {
        char buf[24];
        const auto r = std::to_chars(buf, buf + sizeof buf, v);
        m_text.append(buf, r.ptr);
        return *this;
    }
    // Must be called once at the end, since no destructor writes the remainder. A failure sticks:
    // later blocks are dropped unwritten, but the text is still cleared so memory stays bounded.
    bool finish()
    {
        m_ok = m_ok && std::fwrite(m_text.data(), 1, m_text.size(), m_file) == m_text.size();
        m_text.clear();
        return m_ok;
    }

private:
    static constexpr std::size_t kBlock = 1 << 20;
    void flushIfFull()
    {
        if (m_text.size() >= kBlock)
            finish();
    }
    std::FILE* m_file;
    std::string m_text;
    bool m_ok = true;
};

std::string fileNameOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A dot counts only after the last slash: "a.b/model" becomes "a.b/model.mtl", not "a.mtl".
std::string withExtension(const std::string& path, const char* extension)
{
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    const std::string base =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path;
    return base + extension;
}

// Floats are printed as doubles, so 0.1f comes out as 0.10000000149011612 and reads back to the
// same float.
void writeColour(TextOut& out, const char* key, const float rgb[3])
{
    out << key << " " << double(rgb[0]) << " " << double(rgb[1]) << " " << double(rgb[2]) << "\n";
}

bool writeMaterials(const std::string& path, const std::vector<const Layer*>& layers,
                    const WriteOptions& options, std::string& error)
{
    return platform::writeAtomically(
        path,
        [&](std::FILE* f)
        {
            TextOut out(f);
            if (!options.producer.empty())
                out << "# " << options.producer << "\n";
            for (const Layer* l : layers)
            {
                const Material& m = l->material;
                out << "newmtl " << l->name << "\n";
                writeColour(out, "Ka", m.ambient);
                writeColour(out, "Kd", m.diffuse);
                writeColour(out, "Ks", m.specular);
                out << "d " << double(m.opacity) << "\n";
                // The folder is dropped, so a reader has to find the image by name alone.
                if (!m.textureFile.empty())
                    out << "map_Kd " << fileNameOf(m.textureFile) << "\n";
                out << "\n";
            }
            return out.finish();
        },
        error);
}

} // namespace

// Scales, then optionally makes a quarter turn about x: with scale 2, (1, 2, 3) becomes (2, 6,
// -4). The turn is a rotation, not a mirroring, so triangles keep their winding.
void toFilePoint(const double* p, const WriteOptions& options, double out[3])
{
    const double x = p[0] * options.scale, y = p[1] * options.scale, z = p[2] * options.scale;
    out[0] = x;
    out[1] = options.turnBack ? z : y;
    out[2] = options.turnBack ? -y : z;
}

bool writeObj(const std::string& path, const std::vector<const Layer*>& layers, const WriteOptions& options,
              std::string& error)
{
    const std::string mtlPath = withExtension(path, ".mtl");
    if (!writeMaterials(mtlPath, layers, options, error))
        return false;
    return platform::writeAtomically(
        path,
        [&](std::FILE* f)
        {
            TextOut out(f);
            if (!options.producer.empty())
                out << "# " << options.producer << "\n";
            out << "mtllib " << fileNameOf(mtlPath) << "\n";
            // OBJ counts from 1 across the whole file, separately for each kind of element. After
            // a layer of 4 vertices without texture coordinates, the next layer's vertex 0 is 5
            // but its texture coordinate is 1.
            std::size_t vBase = 1, tBase = 1, nBase = 1;
            for (const Layer* l : layers)
            {
                out << "g " << l->name << "\nusemtl " << l->name << "\n";
                const std::size_t nv = l->vertexCount();
                for (std::size_t i = 0; i < nv; ++i)
                {
                    double q[3];
                    toFilePoint(&l->positions[3 * i], options, q);
                    out << "v " << q[0] << " " << q[1] << " " << q[2] << "\n";
                }
                // An array whose size doesn't match the vertex count is left out whole, because
                // the loops below index it per vertex.
                const bool uv = l->texCoords.size() == 2 * nv && nv > 0;
                const bool normals = l->normals.size() == 3 * nv && nv > 0;
                if (uv)
                    for (std::size_t i = 0; i < nv; ++i)
                        out << "vt " << double(l->texCoords[2 * i]) << " " << double(l->texCoords[2 * i + 1])
                            << "\n";
                if (normals)
                    for (std::size_t i = 0; i < nv; ++i)
                    {
                        const double n[3] = {l->normals[3 * i], l->normals[3 * i + 1], l->normals[3 * i + 2]};
                        // Normals are directions: they turn with the model but must keep their
                        // length.
                        WriteOptions turnOnly = options;
                        turnOnly.scale = 1.0;
                        double q[3];
                        toFilePoint(n, turnOnly, q);
                        out << "vn " << q[0] << " " << q[1] << " " << q[2] << "\n";
                    }
                for (std::size_t t = 0; t < l->faceCount(); ++t)
                {
                    out << "f";
                    for (int k = 0; k < 3; ++k)
                    {
                        // One index serves all three slots, giving "5", "5/5", "5//5" or "5/5/5"
                        // depending on what the layer has.
                        const std::size_t i = l->triangles[3 * t + k];
                        out << " " << vBase + i;
                        if (uv || normals)
                            out << "/";
                        if (uv)
                            out << tBase + i;
                        if (normals)
                            out << "/" << nBase + i;
                    }
                    out << "\n";
                }
                // Has to come before the line vertices, which are numbered after the layer's mesh
                // vertices.
                vBase += nv;
                if (uv)
                    tBase += nv;
                if (normals)
                    nBase += nv;
                // Line geometry: its own vertices, joined in pairs.
                const std::size_t nl = l->lineVertexCount();
                for (std::size_t i = 0; i < nl; ++i)
                {
                    double q[3];
                    toFilePoint(&l->lineVertices[3 * i], options, q);
                    out << "v " << q[0] << " " << q[1] << " " << q[2] << "\n";
                }
                // With vBase 9 and four vertices this gives "l 9 10" and "l 11 12". An odd last
                // vertex gets no line, but it is in the file and so still counts in vBase.
                for (std::size_t i = 0; i + 1 < nl; i += 2)
                    out << "l " << vBase + i << " " << vBase + i + 1 << "\n";
                vBase += nl;
            }
            return out.finish();
        },
        error);
}

} // namespace mx::engine
