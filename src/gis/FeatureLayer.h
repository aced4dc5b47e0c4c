#pragma once
// A vector file (shapefile, DXF, KML) opened for reading shape by shape: its fields, its extent,
// each shape by uid, the shapes whose boxes meet a given box (through an index built when the file
// is opened, never a scan of the file) and the shapes whose attribute equals a text.
//
// Uids count the file's shapes in file order from 1 (the first shape has uid 1); the GIS drivers
// number the same shapes their own way (a shapefile's records from 0), and the layer maps one to
// the other. The file stays open while the layer lives and is never changed.

#include "gis/CoordinateSystem.h"
#include "gis/EnvelopeIndex.h"
#include "gis/VectorLayer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mx::gis
{

// Shape types as the listing names them (the value is the index of the name).
enum class GisShapeType
{
    Unknown = 0,
    Deleted = 1,
    Point = 2,
    MultiPoint = 3,
    Arc = 4,
    Polygon = 5,
    Complex = 6,
    MultiPatch = 7,
    Null = 8,
};

enum class GisFieldType
{
    String,
    Number, // whole numbers
    Float,
    Boolean,
    Date,
    Color,
};

struct GisField
{
    std::string name;
    GisFieldType type = GisFieldType::String;
    int width = 0;
    int precision = 0;
};

// One attribute value: as text (a date as "YYYY/MM/DD") and as number (0 for text that is none).
struct GisValue
{
    bool isNull = true;
    double number = 0.0;
    std::string text;
};

// A calendar date read from an attribute.
struct GisDate
{
    int year = 0, month = 0, day = 0;
};

// The date of a value: a date field's value, or a text "YYYY/MM/DD", "YYYY-MM-DD", "YYYYMMDD",
// "DD.MM.YYYY" or "DD/MM/YYYY" (a time after it is ignored); nullopt for anything else.
std::optional<GisDate> dateOf(const GisValue& value);

struct GisShape
{
    int uid = 0;
    GisShapeType type = GisShapeType::Unknown;
    bool hidden = false;
    Envelope extent;
    // A point's one point, a line's vertices, a polygon's rings (outer first), each part of a
    // multi-part shape in turn.
    std::vector<std::vector<GisPoint3>> parts;
    std::vector<GisValue> values; // one per field of the layer, in field order
    double length = 0.0;          // of its lines or rings, in the plane
    double area = 0.0;            // of its polygons, in the plane
};

class FeatureLayer
{
public:
    ~FeatureLayer();
    FeatureLayer(const FeatureLayer&) = delete;
    FeatureLayer& operator=(const FeatureLayer&) = delete;

    // Opens the vector file at path (".shp", ".dxf" or ".kml", any case; a local file read by
    // that driver alone) and indexes the boxes of its shapes. nullptr, with error set to a text
    // that names the file and the reason, when it cannot be opened or holds no layer.
    static std::unique_ptr<FeatureLayer> open(const std::string& path, std::string& error);

    const std::string& path() const;
    // The file's comments; empty for the formats read here.
    std::string comments() const { return {}; }
    const std::vector<GisField>& fields() const;
    // The index of the field of that name (case ignored); -1 when there is none.
    int fieldIndex(std::string_view name) const;
    // The box of every shape; empty without shapes.
    Envelope extent() const;
    // The uid of the last shape: the number of shapes.
    int lastUid() const;
    // The file's own coordinate system; empty when it names none.
    const CoordinateSystem& coordinateSystem() const;

    // The shape of that uid; nullopt, with error set when error is given, when there is none or it
    // cannot be read. Only the user of the layer's thread calls it: a layer is not shared.
    std::optional<GisShape> shapeByUid(int uid, std::string* error = nullptr) const;
    // The box of the shape of that uid (from the index, no file access); empty when there is none.
    Envelope boxOf(int uid) const;
    // The uids of the shapes whose boxes meet box, in file order.
    std::vector<int> uidsMeeting(const Envelope& box) const;
    // What forEachShape reads of each shape: only the fields of the given indexes (all when empty;
    // the others' values stay null) and, unless geometry is false, its parts, extent, length and area.
    // The fields of numbersOnly get their number without their text (formatting each number as
    // text is most of the cost of reading a record).
    struct Reading
    {
        std::vector<int> fields;
        bool geometry = true;
        std::vector<int> numbersOnly;
    };
    // Each shape in file order; visit returns false to stop. False when a shape could not be read
    // (error set), true otherwise.
    bool forEachShape(const std::function<bool(const GisShape& shape)>& visit, std::string& error) const;
    bool forEachShape(const std::function<bool(const GisShape& shape)>& visit, const Reading& reading,
                      std::string& error) const;
    // The uid of the first shape whose field's text equals text exactly (no query language: the
    // text is compared, never parsed); 0 when there is none or the field does not exist.
    int firstUidWhere(std::string_view field, std::string_view text) const;

private:
    struct Impl;
    explicit FeatureLayer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace mx::gis
