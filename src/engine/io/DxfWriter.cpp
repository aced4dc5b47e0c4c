/*
 * Builds the whole DXF text in one string, as lines alternating between group code and value, and
 * hands it to the atomic write once complete. Every point goes through toFilePoint before it is
 * printed.
 */
#include "engine/io/ModelIo.h"
#include "engine/scene/Scene.h"

#include "platform/AtomicWrite.h"

#include <algorithm>
#include <charconv>

namespace mx::engine
{

namespace
{

// DXF layer names allow letters, digits and "$-_" only.
std::string dxfLayerName(const std::string& name)
{
    std::string out;
    // Works byte by byte, so a two-byte UTF-8 character becomes "__".
    for (char c : name)
        out += (std::isalnum(static_cast<unsigned char>(c)) || c == '$' || c == '-' || c == '_') ? c : '_';
    return out.empty() ? std::string("0") : out;
}

void appendPoint(std::string& out, int first, const double q[3])
{
    char buf[40];
    for (int a = 0; a < 3; ++a)
    {
        // With first = 11 the codes are 11, 21 and 31 for x, y and z.
        out += std::to_string(first + 10 * a) + "\n";
        // Negative zero compares equal to 0 and so prints as "0", not "-0"; to_chars ignores the
        // locale, keeping the decimal point.
        const auto r = std::to_chars(buf, buf + sizeof buf, q[a] == 0 ? 0.0 : q[a]);
        out.append(buf, r.ptr);
        out += '\n';
    }
}

} // namespace

bool writeDxf(const std::string& path, const std::vector<const Layer*>& layers, const WriteOptions& options,
              std::string& error)
{
    std::string producer = options.producer;
    // A line break here would end the 999 comment early and shift the code/value pairing.
    std::replace(producer.begin(), producer.end(), '\n', ' ');
    std::string out = "999\n" + producer + "\n0\nSECTION\n2\nENTITIES\n";
    for (const Layer* l : layers)
    {
        const std::string layer = dxfLayerName(l->name);
        for (std::size_t f = 0; f < l->faceCount(); ++f)
        {
            out += "0\n3DFACE\n8\n" + layer + "\n";
            double q[3];
            for (int k = 0; k < 4; ++k) // a triangle repeats its last corner
            {
                // k = 0, 1, 2, 3 picks corners 0, 1, 2, 2.
                toFilePoint(&l->positions[3 * l->triangles[3 * f + std::min(k, 2)]], options, q);
                appendPoint(out, 10 + k, q);
            }
        }
        // Vertices pair up as segments; an odd last one is left out.
        for (std::size_t i = 0; i + 1 < l->lineVertexCount(); i += 2)
        {
            out += "0\nLINE\n8\n" + layer + "\n";
            double q[3];
            toFilePoint(&l->lineVertices[3 * i], options, q);
            appendPoint(out, 10, q);
            toFilePoint(&l->lineVertices[3 * i + 3], options, q);
            appendPoint(out, 11, q);
        }
    }
    out += "0\nENDSEC\n0\nEOF\n";
    return platform::writeAtomically(path, out, error);
}

} // namespace mx::engine
