/*
 * Writes a vector layer to disk in the format its extension names, then its drawing style beside
 * it. saveLayer picks the writer; shapefiles and DXF go to writeVectorLayer, while STL and style
 * texts are built whole in memory and passed to writeAtomically. The style comes last and goes to
 * the path styleFileOf chooses. Nothing is kept between calls.
 */
#include "gis/LayerExport.h"

#include "gis/Triangulation.h"
#include "platform/AtomicWrite.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

namespace mx::gis
{

namespace
{

std::string lowerExtension(const std::string& path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    // The unsigned char parameter matters: a negative char passed to tolower is undefined
    // behaviour.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// A field name wins over the fixed value. The mask keeps six hex digits: -1 gives "$FFFFFF", where
// the unmasked value would print eight.
std::string colour(std::int32_t value, const std::string& field)
{
    if (!field.empty())
        return "FIELD:" + field;
    return platform::format("$%06X", static_cast<unsigned>(value) & 0xFFFFFFu);
}

void line(std::string& text, const std::string& key, const std::string& value)
{
    text += key + "=" + value + "\r\n";
}

// The normal is the cross product of the two edges from the first corner, so the corner order
// decides which way it points: (0,0,0), (1,0,0), (0,1,0) gives 0 0 1.
std::string facet(const Triangle& t)
{
    const double ux = t[1].x - t[0].x, uy = t[1].y - t[0].y, uz = t[1].z - t[0].z;
    const double vx = t[2].x - t[0].x, vy = t[2].y - t[0].y, vz = t[2].z - t[0].z;
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    // A triangle without area keeps the normal 0 0 0; dividing by its zero length would give NaN.
    if (length > 0)
        nx /= length, ny /= length, nz /= length;
    std::string text = platform::format("  facet normal %.6f %.6f %.6f\n    outer loop\n", nx, ny, nz);
    for (const GisPoint3& p : t)
        text += platform::format("      vertex %.4f %.4f %.4f\n", p.x, p.y, p.z);
    return text + "    endloop\n  endfacet\n";
}

} // namespace

std::string styleFileOf(const std::string& path)
{
    // With ec, exists does not throw; a path that cannot be checked counts as absent and falls to
    // ".ini".
    std::error_code ec;
    const std::string ttk = path + ".ttkstyle";
    return std::filesystem::exists(ttk, ec) ? ttk : path + ".ini";
}

std::string styleText(const VectorLayer& layer)
{
    const LayerStyle& s = layer.style;
    std::string text = "[Layer]\r\n";
    line(text, "Name", layer.name);
    line(text, "Transparency", std::to_string(s.transparency_percent));
    line(text, "CodePage", std::to_string(s.codePage));
    text += "[Area]\r\n";
    line(text, "Color", colour(s.fillColour, s.fillColourField));
    line(text, "Pattern", s.filled ? "Solid" : "Clear");
    line(text, "OutlineColor", colour(s.outlineColour, s.outlineColourField));
    line(text, "OutlineWidth", std::to_string(s.outlineWidth));
    text += "[Line]\r\n";
    line(text, "Color", colour(s.lineColour, s.lineColourField));
    line(text, "Width", std::to_string(s.lineWidth));
    text += "[Marker]\r\n";
    // The empty field name means the marker colour is written as a fixed value.
    line(text, "Color", colour(s.markerColour, {}));
    line(text, "Size", std::to_string(s.markerSize_px));
    return text;
}

bool writeStyleFile(const VectorLayer& layer, const std::string& path, std::string& error)
{
    return platform::writeAtomically(styleFileOf(path), styleText(layer), error);
}

bool writeStl(const std::string& path, const VectorLayer& layer, std::string& error)
{
    std::string name = layer.name.empty() ? std::filesystem::path(path).stem().string() : layer.name;
    for (char& c : name)
        if (static_cast<unsigned char>(c) <= ' ')
            c = '_'; // the solid's name is one word
    std::string text = "solid " + name + "\n";
    // Points and lines still give a file, holding a solid without facets.
    if (layer.type == ShapeType::Polygon)
        for (const VectorShape& shape : layer.shapes)
            for (const Triangle& t : triangulatePolygon(shape.parts))
                text += facet(t);
    text += "endsolid " + name + "\n";
    return platform::writeAtomically(path, text, error);
}

bool saveLayer(const VectorLayer& layer, const std::string& path, const CoordinateSystem& cs,
               std::string& error)
{
    const std::string ext = lowerExtension(path);
    bool written = false;
    if (ext == ".shp" || ext == ".dxf")
        written = writeVectorLayer(path, layer, cs, error);
    else if (ext == ".stl")
        written = writeStl(path, layer, error);
    else
        error = path + "\ncannot be written: vector layers are saved as SHP, DXF or STL files.";
    // A failed data write leaves the style file untouched, since && stops before it.
    return written && writeStyleFile(layer, path, error);
}

} // namespace mx::gis
