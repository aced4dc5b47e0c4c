#pragma once
// Vector layers with attribute fields, written to and read from files through the GIS drivers
// (ESRI Shapefile with Z and optionally M, DXF), and the topology operations on their shapes
// (buffer and simplification through GEOS). A layer holds one kind of shape.

#include "gis/CoordinateSystem.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mx::gis
{

struct GisPoint3
{
    double x = 0.0, y = 0.0, z = 0.0, m = 0.0;
};

enum class ShapeType
{
    Unknown,
    Point,
    Line,
    Polygon,
};

enum class FieldType
{
    Integer,
    Real,
    String,
    Date, // written from text "YYYY/MM/DD"
};

struct FieldDef
{
    std::string name;
    FieldType type = FieldType::Integer;
    int width = 20;
    int precision = 0;
};

// One attribute value; the member that matches its field's type counts.
struct FieldValue
{
    double number = 0.0;
    std::string text;

    static FieldValue of(double value) { return {value, {}}; }
    static FieldValue of(std::string value) { return {0.0, std::move(value)}; }
};

// One shape: its parts (points of a line, rings of a polygon, a point's single point) and one
// value per field of its layer, in field order (missing values are written as 0 or "").
struct VectorShape
{
    std::vector<std::vector<GisPoint3>> parts;
    std::vector<FieldValue> values;
};

// How a layer is drawn, saved beside its file as its style file. Colours are the class library's
// colour values 0x00BBGGRR; a colour may instead be taken from a field of each shape (the field's
// name in the ...Field member, written "FIELD:<name>"). Widths are kept as the style states them
// (the digitized shapes draw with -2) and written as they are.
struct LayerStyle
{
    std::int32_t fillColour = 0x808080;
    std::string fillColourField;
    bool filled = true; // polygons filled; otherwise outlines only
    std::int32_t outlineColour = 0x000000;
    std::string outlineColourField;
    int outlineWidth = 1;
    std::int32_t lineColour = 0x000000;
    std::string lineColourField;
    int lineWidth = 1;
    std::int32_t markerColour = 0x0000FF;
    int markerSize_px = 10;
    int transparency_percent = 0; // 0 opaque, 100 invisible
    int codePage = 65001;         // the text encoding of the attributes (UTF-8)
};

struct VectorLayer
{
    std::string name;
    ShapeType type = ShapeType::Polygon;
    bool hasM = false; // written with Z and M; otherwise with Z
    std::vector<FieldDef> fields;
    std::vector<VectorShape> shapes;
    LayerStyle style;
    CoordinateSystem cs; // the layer's own system; empty when unknown

    // The index of the field with this name (ASCII case ignored); -1 when there is none.
    int fieldIndex(std::string_view fieldName) const;
};

// Writes the layer to path in the format its extension names (".shp", ".dxf", any case), in the
// coordinate system cs (none when empty). The files are made under a temporary name and moved
// into place only when complete; a shapefile's companions (".shx", ".dbf", ".prj", ".cpg") move
// with it. Polygon rings are closed. A link at any name of the set refuses the write. False, with
// error set to a text for the user and nothing at path changed, on failure. Shapefile field names longer than
// 10 characters are cut by the format to 10.
bool writeVectorLayer(const std::string& path, const VectorLayer& layer, const CoordinateSystem& cs,
                      std::string& error);

// The first layer of the vector file at path, with every shape in file order (multi-part
// geometries become parts; a polygon's rings are its parts) and its fields, each value read as
// text and as number. cs (may be null) receives the file's coordinate system. The file is read
// only through the driver its extension names (".shp", ".dxf", ".kml"), so a file of another
// kind under that name is refused. False, with error set to a text that names the file and the
// reason, when the file cannot be opened or holds no layer.
bool readVectorLayer(const std::string& path, VectorLayer& layer, CoordinateSystem* cs, std::string& error);

// The outer ring of the polygon ring grown by distance [m] (a negative distance shrinks it),
// with round corners. Empty, with error set, when the ring has fewer than three points or the
// result is empty. Z and M of the result are 0.
std::vector<GisPoint3> bufferRing(const std::vector<GisPoint3>& ring, double distance, std::string& error);

// The polygon ring simplified by Douglas-Peucker with tolerance [m], closed. Empty, with error
// set, when nothing is left.
std::vector<GisPoint3> simplifyRing(const std::vector<GisPoint3>& ring, double tolerance, std::string& error);

} // namespace mx::gis
