/*
 * Reads a vector file through GDAL and turns its features into plain shapes with parts, extents,
 * measures and attribute values. Opening makes one pass that collects driver ids and boxes in file
 * order; position i in both belongs to uid i + 1, and the look-ups rest on that pairing. Box
 * queries are answered from the index alone, while single shapes and full passes go back to the
 * GDAL layer and are converted by one shared routine. The layer's read position and its list of
 * ignored fields are shared state, so a pass rewinds before reading, and a narrowed field list is
 * lifted again afterwards.
 */
#include "gis/FeatureLayer.h"

#include "gis/detail/GisErrors.h"
#include "gis/detail/GisFileOpen.h"

#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogr_geometry.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace mx::gis
{

namespace
{

using detail::DatasetPtr;
using detail::QuietErrors;

// The size test comes first because std::equal with one end iterator would read past the end of a
// shorter b. The characters are taken as unsigned because std::tolower is undefined for negative
// values.
bool sameNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// GDAL has no boolean type of its own: a boolean is an integer field with a subtype, so the
// subtype decides between Boolean and Number. Types not listed, such as a time without a date,
// become String.
GisFieldType fieldTypeOf(const OGRFieldDefn& field)
{
    switch (field.GetType())
    {
    case OFTInteger:
    case OFTInteger64:
        return field.GetSubType() == OFSTBoolean ? GisFieldType::Boolean : GisFieldType::Number;
    case OFTReal:
        return GisFieldType::Float;
    case OFTDate:
    case OFTDateTime:
        return GisFieldType::Date;
    default:
        return GisFieldType::String;
    }
}

// A feature without geometry gives Null, whereas a geometry of a kind not listed gives Unknown.
GisShapeType shapeTypeOf(const OGRGeometry* geometry)
{
    if (!geometry)
        return GisShapeType::Null;
    // wkbFlatten drops the Z and M variants, so a 3D point and a flat one both match wkbPoint.
    switch (wkbFlatten(geometry->getGeometryType()))
    {
    case wkbPoint:
        return GisShapeType::Point;
    case wkbMultiPoint:
        return GisShapeType::MultiPoint;
    case wkbLineString:
    case wkbMultiLineString:
    case wkbCircularString:
    case wkbCompoundCurve:
    case wkbMultiCurve:
        return GisShapeType::Arc;
    case wkbPolygon:
    case wkbMultiPolygon:
    case wkbCurvePolygon:
    case wkbMultiSurface:
        return GisShapeType::Polygon;
    case wkbPolyhedralSurface:
    case wkbTIN:
    case wkbTriangle:
        return GisShapeType::MultiPatch;
    case wkbGeometryCollection:
        return GisShapeType::Complex;
    default:
        return GisShapeType::Unknown;
    }
}

// Appends to parts and descends into containers until it reaches points and simple curves. A
// polygon with one hole adds two parts, its outer ring and then the hole; two such polygons in a
// multipolygon add four, with nothing marking where the second polygon starts.
void addParts(const OGRGeometry& geometry, std::vector<std::vector<GisPoint3>>& parts)
{
    const OGRwkbGeometryType flat = wkbFlatten(geometry.getGeometryType());
    if (flat == wkbPoint)
    {
        const OGRPoint& p = *geometry.toPoint();
        parts.push_back({{p.getX(), p.getY(), p.getZ(), p.getM()}});
    }
    else if (flat == wkbLineString || flat == wkbLinearRing || flat == wkbCircularString)
    {
        const OGRSimpleCurve& curve = *geometry.toSimpleCurve();
        std::vector<GisPoint3> points(static_cast<std::size_t>(curve.getNumPoints()));
        for (int i = 0; i < curve.getNumPoints(); ++i)
            points[static_cast<std::size_t>(i)] = {curve.getX(i), curve.getY(i), curve.getZ(i),
                                                   curve.getM(i)};
        parts.push_back(std::move(points));
    }
    else if (flat == wkbPolygon || flat == wkbTriangle)
    {
        for (const OGRLinearRing* ring : *geometry.toPolygon())
            addParts(*ring, parts);
    }
    else if (OGR_GT_IsSubClassOf(flat, wkbGeometryCollection))
    {
        for (const OGRGeometry* member : *geometry.toGeometryCollection())
            addParts(*member, parts);
    }
    else if (flat == wkbPolyhedralSurface || flat == wkbTIN)
    {
        for (const OGRPolygon* face : *geometry.toPolyhedralSurface())
            addParts(*face, parts);
    }
    else if (OGR_GT_IsCurve(flat) || OGR_GT_IsSurface(flat))
    {
        // Arcs of circles and curved rings: their straight-line approximation.
        std::unique_ptr<OGRGeometry> linear(geometry.getLinearGeometry());
        // The approximation must have another type than its source, as when a curve polygon
        // becomes a polygon. Were the type the same, the call would land in this branch again and
        // recurse without end.
        if (linear && wkbFlatten(linear->getGeometryType()) != flat)
            addParts(*linear, parts);
    }
}

// A missing or empty geometry gives the default Envelope, whose maxima lie below its minima, so it
// counts as empty instead of as a box at the origin.
Envelope envelopeOf(const OGRGeometry* geometry)
{
    if (!geometry || geometry->IsEmpty())
        return {};
    OGREnvelope e;
    geometry->getEnvelope(&e);
    return {e.MinX, e.MinY, e.MaxX, e.MaxY};
}

// Holes add to the length but reduce the area: a 10 by 10 square with a 2 by 2 hole has length 40
// + 8 = 48 and area 100 - 4 = 96. Collections add up their members recursively, and points give 0.
double lengthOf(const OGRGeometry* geometry)
{
    if (!geometry)
        return 0.0;
    const OGRwkbGeometryType flat = wkbFlatten(geometry->getGeometryType());
    if (OGR_GT_IsCurve(flat))
        return geometry->toCurve()->get_Length();
    if (OGR_GT_IsSurface(flat) && flat == wkbPolygon)
    {
        double total = 0.0;
        for (const OGRLinearRing* ring : *geometry->toPolygon())
            total += ring->get_Length();
        return total;
    }
    if (OGR_GT_IsSubClassOf(flat, wkbGeometryCollection))
    {
        double total = 0.0;
        for (const OGRGeometry* member : *geometry->toGeometryCollection())
            total += lengthOf(member);
        return total;
    }
    return 0.0;
}

double areaOf(const OGRGeometry* geometry)
{
    if (!geometry)
        return 0.0;
    const OGRwkbGeometryType flat = wkbFlatten(geometry->getGeometryType());
    if (OGR_GT_IsSurface(flat))
        return geometry->toSurface()->get_Area();
    if (OGR_GT_IsSubClassOf(flat, wkbGeometryCollection))
        return geometry->toGeometryCollection()->get_Area();
    return 0.0;
}

// Reads exactly count characters at from as a whole number, or gives -1. std::from_chars stops at
// the first character that doesn't fit, so "3 " read as two characters ends early and is refused
// by the end test.
int number(std::string_view text, size_t from, size_t count)
{
    int value = -1;
    if (from + count > text.size())
        return -1;
    const char* begin = text.data() + from;
    const auto [end, ec] = std::from_chars(begin, begin + count, value);
    return ec == std::errc() && end == begin + count ? value : -1;
}

// Also catches the -1 that number() returns for an unreadable piece, so dateOf needs no test of
// its own after each call.
bool plausible(const GisDate& d)
{
    return d.year > 0 && d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= 31;
}

} // namespace

std::optional<GisDate> dateOf(const GisValue& value)
{
    if (value.isNull)
        return std::nullopt;
    std::string_view t = value.text;
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front())))
        t.remove_prefix(1);
    GisDate d;
    // The length is tested before any character is indexed. Both separators must be equal:
    // "2021/03/05" gives 2021, 3, 5, but "2021/03-05" matches no form. In the second form the day
    // comes first, so "05.03.2021" is the same date; the third takes "20210305" by position.
    if (t.size() >= 10 && (t[4] == '/' || t[4] == '-') && t[7] == t[4])
        d = {number(t, 0, 4), number(t, 5, 2), number(t, 8, 2)};
    else if (t.size() >= 10 && (t[2] == '.' || t[2] == '/') && t[5] == t[2])
        d = {number(t, 6, 4), number(t, 3, 2), number(t, 0, 2)};
    else if (t.size() >= 8 &&
             std::all_of(t.begin(), t.begin() + 8, [](char c) { return c >= '0' && c <= '9'; }))
        d = {number(t, 0, 4), number(t, 4, 2), number(t, 6, 2)};
    else
        return std::nullopt;
    if (!plausible(d))
        return std::nullopt;
    return d;
}

struct FeatureLayer::Impl
{
    std::string path;
    DatasetPtr data;
    // Belongs to data and is valid only as long as that data set is open.
    OGRLayer* layer = nullptr;
    std::vector<GisField> fields;
    CoordinateSystem cs;
    std::vector<GIntBig> fids; // the drivers' id of uid u is fids[u - 1]
    // Numbers its boxes from 0, so the box of uid u has the number u - 1.
    EnvelopeIndex index;

    // The feature must come from this layer, since field i of the feature is taken to be
    // fields[i]. Whatever the current pass ignores arrives unset: such fields stay null, and
    // without geometry the type is Null, the parts and extent are empty and both measures are 0.
    GisShape shapeOf(const OGRFeature& feature, int uid, const std::vector<int>& numbersOnly = {}) const
    {
        GisShape shape;
        shape.uid = uid;
        const OGRGeometry* geometry = feature.GetGeometryRef();
        shape.type = shapeTypeOf(geometry);
        shape.extent = envelopeOf(geometry);
        if (geometry)
            addParts(*geometry, shape.parts);
        shape.length = lengthOf(geometry);
        shape.area = areaOf(geometry);
        shape.values.resize(fields.size());
        for (int i = 0; i < static_cast<int>(fields.size()); ++i)
        {
            GisValue& value = shape.values[static_cast<std::size_t>(i)];
            value.isNull = !feature.IsFieldSetAndNotNull(i);
            if (value.isNull)
                continue;
            // A field in numbersOnly keeps an empty text although isNull is false, so a visitor
            // must read its number.
            if (std::find(numbersOnly.begin(), numbersOnly.end(), i) == numbersOnly.end())
                value.text = feature.GetFieldAsString(i);
            value.number = feature.GetFieldAsDouble(i);
        }
        return shape;
    }
};

FeatureLayer::FeatureLayer(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

// Defined here because unique_ptr can delete an Impl only where the type is complete, and the
// header merely declares it.
FeatureLayer::~FeatureLayer() = default;

std::unique_ptr<FeatureLayer> FeatureLayer::open(const std::string& path, std::string& error)
{
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    const auto driver = detail::vectorDriverFor(path, error);
    if (!driver)
        return nullptr;
    impl->data.reset(detail::openGisFile(path, {*driver}, error));
    if (!impl->data)
        return nullptr;
    QuietErrors quiet;
    // Only the first layer is used; the uids count its features alone.
    if (impl->data->GetLayerCount() < 1 || !(impl->layer = impl->data->GetLayer(0)))
    {
        error = path + "\nholds no layer of shapes.";
        return nullptr;
    }
    OGRLayer& layer = *impl->layer;
    OGRFeatureDefn* definition = layer.GetLayerDefn();
    for (int i = 0; i < definition->GetFieldCount(); ++i)
    {
        const OGRFieldDefn& field = *definition->GetFieldDefn(i);
        impl->fields.push_back(
            {field.GetNameRef(), fieldTypeOf(field), field.GetWidth(), field.GetPrecision()});
    }
    if (const OGRSpatialReference* reference = layer.GetSpatialRef())
    {
        char* wkt = nullptr;
        // A coordinate system that cannot be exported or parsed doesn't stop the opening; the
        // reason is dropped. GDAL allocates the text, so it is freed on either outcome.
        if (reference->exportToWkt(&wkt) == OGRERR_NONE && wkt)
        {
            std::string ignored;
            impl->cs = CoordinateSystem::fromWkt(wkt, ignored);
        }
        CPLFree(wkt);
    }

    // One pass over the shapes for their ids and boxes, without their attributes.
    std::vector<const char*> ignored;
    // The list borrows the names held in impl->fields, which must stay unchanged until
    // SetIgnoredFields has returned. GDAL expects a null pointer at its end and knows OGR_STYLE as
    // the name of the style string.
    for (const GisField& field : impl->fields)
        ignored.push_back(field.name.c_str());
    ignored.push_back("OGR_STYLE");
    ignored.push_back(nullptr);
    layer.SetIgnoredFields(ignored.data());
    std::vector<Envelope> boxes;
    layer.ResetReading();
    while (std::unique_ptr<OGRFeature> feature{layer.GetNextFeature()})
    {
        // Both lists grow by one for every feature, even one without geometry. If the second of
        // three has none, its box is empty and the third still has uid 3.
        impl->fids.push_back(feature->GetFID());
        boxes.push_back(envelopeOf(feature->GetGeometryRef()));
    }
    // Reading all fields again matters for later calls: shapeByUid would otherwise return shapes
    // without attributes.
    layer.SetIgnoredFields(nullptr);
    // GetNextFeature returns null both at the end of the file and on a failure, so the last error
    // tells them apart.
    if (CPLGetLastErrorType() == CE_Failure)
    {
        error = path + "\nis damaged: " + CPLGetLastErrorMsg();
        return nullptr;
    }
    impl->index = EnvelopeIndex(std::move(boxes));
    return std::unique_ptr<FeatureLayer>(new FeatureLayer(std::move(impl)));
}

const std::string& FeatureLayer::path() const
{
    return m_impl->path;
}

const std::vector<GisField>& FeatureLayer::fields() const
{
    return m_impl->fields;
}

// The first match wins when names differ only in case.
int FeatureLayer::fieldIndex(std::string_view name) const
{
    for (int i = 0; i < static_cast<int>(m_impl->fields.size()); ++i)
        if (sameNoCase(m_impl->fields[static_cast<std::size_t>(i)].name, name))
            return i;
    return -1;
}

Envelope FeatureLayer::extent() const
{
    return m_impl->index.bounds();
}

int FeatureLayer::lastUid() const
{
    return static_cast<int>(m_impl->fids.size());
}

const CoordinateSystem& FeatureLayer::coordinateSystem() const
{
    return m_impl->cs;
}

std::optional<GisShape> FeatureLayer::shapeByUid(int uid, std::string* error) const
{
    if (uid < 1 || uid > lastUid())
    {
        if (error)
            *error = m_impl->path + " has no shape " + std::to_string(uid);
        return std::nullopt;
    }
    QuietErrors quiet;
    // GetFeature wants the driver's id, not the uid: with ids 0, 1, 2 the shape of uid 3 is
    // fetched as fids[2] = 2.
    std::unique_ptr<OGRFeature> feature{
        m_impl->layer->GetFeature(m_impl->fids[static_cast<std::size_t>(uid - 1)])};
    if (!feature)
    {
        if (error)
            *error = m_impl->path + "\nis damaged: shape " + std::to_string(uid) + " cannot be read.";
        return std::nullopt;
    }
    return m_impl->shapeOf(*feature, uid);
}

Envelope FeatureLayer::boxOf(int uid) const
{
    // The index doesn't check the numbers it is given, so the range is tested here.
    if (uid < 1 || uid > lastUid())
        return {};
    return m_impl->index.box(uid - 1);
}

std::vector<int> FeatureLayer::uidsMeeting(const Envelope& box) const
{
    // Index numbers 0 and 2 become uids 1 and 3; adding one keeps their ascending order.
    std::vector<int> uids = m_impl->index.meeting(box);
    for (int& uid : uids)
        ++uid;
    return uids;
}

bool FeatureLayer::forEachShape(const std::function<bool(const GisShape& shape)>& visit,
                                std::string& error) const
{
    // A default Reading has an empty field list, which stands for all fields, and includes the
    // geometry.
    return forEachShape(visit, Reading{}, error);
}

// The visitor must not call shapeByUid, firstUidWhere or another forEachShape on this layer,
// because they move the read position this pass depends on. Stopping early counts as success and
// leaves error untouched.
bool FeatureLayer::forEachShape(const std::function<bool(const GisShape& shape)>& visit,
                                const Reading& reading, std::string& error) const
{
    QuietErrors quiet;
    OGRLayer& layer = *m_impl->layer;
    // Fields and geometry left out are never decoded: a pass over a large file for one field is
    // many times faster.
    std::vector<const char*> ignored;
    // With five fields and reading.fields = {2}, the names of 0, 1, 3 and 4 are ignored. An index
    // in numbersOnly must therefore also be in a non-empty fields list, or its value stays null.
    for (int i = 0; !reading.fields.empty() && i < static_cast<int>(m_impl->fields.size()); ++i)
        if (std::find(reading.fields.begin(), reading.fields.end(), i) == reading.fields.end())
            ignored.push_back(m_impl->fields[static_cast<std::size_t>(i)].name.c_str());
    if (!reading.geometry)
        ignored.push_back("OGR_GEOMETRY");
    ignored.push_back(nullptr);
    layer.SetIgnoredFields(ignored.data());
    // Lifts the ignore list on every way out, including the early return and an exception thrown
    // by visit.
    struct Restore
    {
        OGRLayer& layer;
        ~Restore() { layer.SetIgnoredFields(nullptr); }
    } restore{layer};
    layer.ResetReading();
    int uid = 0;
    while (std::unique_ptr<OGRFeature> feature{layer.GetNextFeature()})
    {
        if (++uid > lastUid())
            break; // the file changed since it was opened
        if (!visit(m_impl->shapeOf(*feature, uid, reading.numbersOnly)))
            return true;
    }
    if (CPLGetLastErrorType() == CE_Failure)
    {
        error = m_impl->path + "\nis damaged: " + CPLGetLastErrorMsg();
        return false;
    }
    return true;
}

// Returning 0 is unambiguous because uids start at 1. A null value doesn't match, not even an
// empty text.
int FeatureLayer::firstUidWhere(std::string_view field, std::string_view text) const
{
    const int column = fieldIndex(field);
    if (column < 0)
        return 0;
    QuietErrors quiet;
    OGRLayer& layer = *m_impl->layer;
    // An earlier pass may have stopped midway; without the rewind the count would not start at the
    // first shape.
    layer.ResetReading();
    int uid = 0;
    while (std::unique_ptr<OGRFeature> feature{layer.GetNextFeature()})
    {
        ++uid;
        if (feature->IsFieldSetAndNotNull(column) && text == feature->GetFieldAsString(column))
            return uid;
    }
    return 0;
}

} // namespace mx::gis
