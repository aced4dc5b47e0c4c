/*
 * Turns a list of layers into one COLLADA 1.4.1 document and writes it to a path. writeCollada has
 * colladaText build the whole text in a string and hands that to the atomic writer. Images,
 * effects, materials, geometries and the scene follow in turn and refer to one another by ids made
 * from the layer's index or its escaped name, so an id changed in one section must change in the
 * others too. Numbers, colours and float arrays go through small helpers that append to the same
 * string.
 */
#include "engine/io/ModelIo.h"
#include "engine/scene/Scene.h"

#include "platform/AtomicWrite.h"
#include "platform/TextUtil.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>

namespace mx::engine
{

namespace
{

// Producer and texture names in element text; apostrophes stay as they are.
std::string xmlEscape(std::string_view s)
{
    return platform::escapeMarkup(s, "'");
}

void appendNumber(std::string& out, double v)
{
    // The shortest text that reads back as the same double has at most 24 characters, so 32 are
    // enough. -0.0 == 0 holds, so a negative zero is replaced and never comes out as "-0".
    // to_chars adds no terminator, hence the append up to r.ptr.
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v == 0 ? 0.0 : v);
    out.append(buf, r.ptr);
}

void appendNumber(std::string& out, std::size_t v)
{
    // A 64-bit value has at most 20 digits.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

std::string fileNameOf(const std::string& path)
{
    // Splits at the last forward slash only: "maps/wall.png" gives "wall.png", and a path without
    // a slash comes back whole.
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string utcNow()
{
    const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    // gmtime_r breaks the time down in UTC, which the fixed Z in the format below claims; local
    // time would make the stamp false.
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

void appendColour(std::string& out, const char* slot, const float rgb[3])
{
    out += "            <";
    out += slot;
    out += "><color>";
    // Each component leaves a space behind it, so the fixed alpha of 1 can follow directly: {1,
    // 0.5, 0} becomes "1 0.5 0 1".
    for (int a = 0; a < 3; ++a)
    {
        appendNumber(out, double(rgb[a]));
        out += ' ';
    }
    out += "1</color></";
    out += slot;
    out += ">\n";
}

// A float source of count items of stride values each.
template <typename T>
void appendSource(std::string& out, const std::string& id, const T* values, std::size_t count, int stride,
                  const char* params, const std::function<void(const T*, double*)>& map)
{
    // The array counts single numbers while the accessor further down counts items: 4 points of
    // stride 3 give 12 here and 4 there.
    out += "        <source id=\"" + id + "\">\n          <float_array id=\"" + id + "-array\" count=\"";
    appendNumber(out, count * stride);
    out += "\">";
    // map fills q with one item's numbers, so stride must not exceed 3 and map must set at least
    // stride of them.
    double q[3];
    for (std::size_t i = 0; i < count; ++i)
    {
        map(values + i * stride, q);
        for (int a = 0; a < stride; ++a)
        {
            if (i || a)
                out += ' ';
            appendNumber(out, q[a]);
        }
    }
    out += "</float_array>\n          <technique_common><accessor source=\"#" + id + "-array\" count=\"";
    appendNumber(out, count);
    out += "\" stride=\"" + std::to_string(stride) + "\">";
    // One param per character, so the length of params has to match stride: "XYZ" for 3, "ST" for
    // 2.
    for (const char* p = params; *p; ++p)
        out += std::string("<param name=\"") + *p + "\" type=\"float\"/>";
    out += "</accessor></technique_common>\n        </source>\n";
}

// id and materialId go into the markup as they are, so the caller must have escaped them. Faces
// come first, then line segments, and either may be absent.
void appendGeometry(std::string& out, const Layer& l, const std::string& id, const std::string& materialId,
                    const WriteOptions& options)
{
    const std::size_t nv = l.vertexCount();
    // Texture coordinates and normals are used only when there is exactly one per vertex, because
    // a single index serves all inputs of a corner. Testing nv keeps empty arrays from passing as
    // a match (0 == 0).
    const bool uv = nv && l.texCoords.size() == 2 * nv;
    const bool normals = nv && l.normals.size() == 3 * nv;
    const auto place = [&](const double* p, double* q) { toFilePoint(p, options, q); };
    const auto turnNormal = [&](const float* n, double* q)
    {
        const double d[3] = {n[0], n[1], n[2]};
        // Normals go through toFilePoint with the scale set to 1 on a copy, so that the file's
        // scale does not reach them.
        WriteOptions turnOnly = options;
        turnOnly.scale = 1.0;
        toFilePoint(d, turnOnly, q);
    };
    const auto copyUv = [](const float* t, double* q)
    {
        q[0] = t[0];
        q[1] = t[1];
    };
    out += "    <geometry id=\"" + id + "\" name=\"" + id + "\">\n      <mesh>\n";
    if (l.faceCount())
    {
        appendSource<double>(out, id + "-positions", l.positions.data(), nv, 3, "XYZ", place);
        if (normals)
            appendSource<float>(out, id + "-normals", l.normals.data(), nv, 3, "XYZ", turnNormal);
        if (uv)
            appendSource<float>(out, id + "-texcoords", l.texCoords.data(), nv, 2, "ST", copyUv);
        out += "        <vertices id=\"" + id + "-vertices\"><input semantic=\"POSITION\" source=\"#" + id +
               "-positions\"/></vertices>\n";
        out += "        <triangles material=\"" + materialId + "\" count=\"";
        appendNumber(out, l.faceCount());
        // All inputs share offset 0, so one index in the list below picks a corner's position,
        // normal and texture coordinate together.
        out += "\">\n          <input semantic=\"VERTEX\" source=\"#" + id + "-vertices\" offset=\"0\"/>\n";
        if (normals)
            out += "          <input semantic=\"NORMAL\" source=\"#" + id + "-normals\" offset=\"0\"/>\n";
        if (uv)
            out += "          <input semantic=\"TEXCOORD\" source=\"#" + id +
                   "-texcoords\" offset=\"0\" set=\"0\"/>\n";
        out += "          <p>";
        for (std::size_t i = 0; i < l.triangles.size(); ++i)
        {
            if (i)
                out += ' ';
            appendNumber(out, std::size_t(l.triangles[i]));
        }
        out += "</p>\n        </triangles>\n";
    }
    // Two vertices make a segment, and the integer division drops an odd last one: 7 vertices give
    // nl = 6 and 3 segments.
    const std::size_t nl = l.lineVertexCount() / 2 * 2;
    if (nl)
    {
        appendSource<double>(out, id + "-lines", l.lineVertices.data(), nl, 3, "XYZ", place);
        out += "        <vertices id=\"" + id + "-linevertices\"><input semantic=\"POSITION\" source=\"#" +
               id + "-lines\"/></vertices>\n";
        out += "        <lines material=\"" + materialId + "\" count=\"";
        appendNumber(out, nl / 2);
        out += "\">\n          <input semantic=\"VERTEX\" source=\"#" + id +
               "-linevertices\" offset=\"0\"/>\n          <p>";
        // Each segment has its own two vertices, so the indices simply run from 0 to nl - 1.
        for (std::size_t i = 0; i < nl; ++i)
        {
            if (i)
                out += ' ';
            appendNumber(out, i);
        }
        out += "</p>\n        </lines>\n";
    }
    out += "      </mesh>\n    </geometry>\n";
}

// Each layer pointer is dereferenced and must not be null.
std::string colladaText(const std::vector<const Layer*>& layers, const WriteOptions& options)
{
    std::string out;
    // Read once, so that the created and modified stamps agree.
    const std::string now = utcNow();
    out += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
           "  <asset>\n    <contributor>\n      <authoring_tool>" +
           xmlEscape(options.producer) + "</authoring_tool>\n    </contributor>\n    <created>" + now +
           "</created>\n    <modified>" + now +
           "</modified>\n    <unit name=\"meter\" meter=\"1\"/>\n    <up_axis>Z_UP</up_axis>\n  </asset>\n";

    out += "  <library_images>\n";
    // Images are numbered by layer and not by a running count. With textures on layers 0 and 2
    // only, the ids are image-0 and image-2, which the effects find by the same index.
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (!layers[i]->material.textureFile.empty())
            out += "    <image id=\"image-" + std::to_string(i) + "\"><init_from>" +
                   xmlEscape(fileNameOf(layers[i]->material.textureFile)) + "</init_from></image>\n";
    out += "  </library_images>\n  <library_effects>\n";
    for (std::size_t i = 0; i < layers.size(); ++i)
    {
        const Material& m = layers[i]->material;
        const std::string n = std::to_string(i);
        out += "    <effect id=\"effect-" + n + "\">\n      <profile_COMMON>\n";
        // The texture is reached in steps: the diffuse slot names the sampler, the sampler its
        // surface and the surface the image, all ending in the layer's index.
        if (!m.textureFile.empty())
            out += "        <newparam sid=\"surface-" + n + "\"><surface type=\"2D\"><init_from>image-" + n +
                   "</init_from></surface></newparam>\n        <newparam sid=\"sampler-" + n +
                   "\"><sampler2D><source>surface-" + n +
                   "</source><wrap_s>WRAP</wrap_s><wrap_t>WRAP</wrap_t></sampler2D></newparam>\n";
        out += "        <technique sid=\"common\">\n          <phong>\n";
        appendColour(out, "ambient", m.ambient);
        if (!m.textureFile.empty())
            out += "            <diffuse><texture texture=\"sampler-" + n +
                   "\" texcoord=\"UVSET0\"/></diffuse>\n";
        else
            appendColour(out, "diffuse", m.diffuse);
        appendColour(out, "specular", m.specular);
        out += "            <transparency><float>";
        appendNumber(out, double(m.opacity));
        out += "</float></transparency>\n          </phong>\n        </technique>\n      </profile_COMMON>\n"
               "    </effect>\n";
    }
    out += "  </library_effects>\n  <library_materials>\n";
    for (std::size_t i = 0; i < layers.size(); ++i)
        out += "    <material id=\"material-" + std::to_string(i) + "\" name=\"" +
               xmlEscape(layers[i]->name) + "\"><instance_effect url=\"#effect-" + std::to_string(i) +
               "\"/></material>\n";
    out += "  </library_materials>\n  <library_geometries>\n";
    // The name is escaped here because appendGeometry does not do it; the scene nodes below build
    // the same string for their links.
    for (std::size_t i = 0; i < layers.size(); ++i)
        appendGeometry(out, *layers[i], xmlEscape(layers[i]->name), "material-" + std::to_string(i), options);
    out += "  </library_geometries>\n  <library_visual_scenes>\n    <visual_scene id=\"Scene\" "
           "name=\"Scene\">\n";
    // One leaf node per layer; the opening line carries the layer name as id.
    for (std::size_t i = 0; i < layers.size(); ++i)
    {
        const std::string id = xmlEscape(layers[i]->name);
        // Has to equal the material id above and the name given to the triangles and lines. UVSET0
        // ties the effect's texture lookup to the geometry's TEXCOORD set 0.
        const std::string mat = "material-" + std::to_string(i);
        out += "      <node id=\"" + id + "\" name=\"" + id +
               "\" type=\"NODE\">\n        <instance_geometry url=\"#" + id +
               "\">\n          <bind_material><technique_common><instance_material symbol=\"" + mat +
               "\" target=\"#" + mat +
               "\"><bind_vertex_input semantic=\"UVSET0\" input_semantic=\"TEXCOORD\" input_set=\"0\"/>"
               "</instance_material></technique_common></bind_material>\n        </instance_geometry>\n"
               "      </node>\n";
    }
    out += "    </visual_scene>\n  </library_visual_scenes>\n  <scene>\n    <instance_visual_scene "
           "url=\"#Scene\"/>\n  </scene>\n</COLLADA>\n";
    return out;
}

} // namespace

bool writeCollada(const std::string& path, const std::vector<const Layer*>& layers,
                  const WriteOptions& options, std::string& error)
{
    // The document is complete in memory before the writer gets the path; the result and the error
    // text come from the writer alone.
    return platform::writeAtomically(path, colladaText(layers, options), error);
}

} // namespace mx::engine
