/*
 * Converts between the program's vector layers and GDAL data sets, and grows or simplifies single
 * rings. Writing builds the whole file set in a staging folder, closes the data set so that its
 * content is on disk, and only then moves the files under the target's name. Reading walks the
 * first layer's features and flattens each geometry into a list of parts. GDAL leaves its failures
 * in a last-error state, so the functions that read, write or reshape hold a QuietErrors object
 * while they work, and messages are taken from that state.
 */
#include "gis/VectorLayer.h"

#include "gis/detail/GisErrors.h"
#include "gis/detail/GisFileOpen.h"
#include "gis/detail/SpatialReference.h"
#include "platform/AtomicWrite.h"
#include "platform/FolderTree.h"
#include "platform/Staging.h"

#include <cpl_error.h>
#include <gdal_priv.h>
#include <ogr_geometry.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace mx::gis
{

namespace
{

using detail::DatasetPtr;
using detail::QuietErrors;

// Keeps the dot, so "A.SHP" gives ".shp", and a name without an extension gives an empty string.
// The lambda takes unsigned char because tolower is undefined for negative char values.
std::string lowerExtension(const fs::path& path)
{
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

// Z is set for each known type and M only on request: a line layer with hasM becomes a line string
// with Z and M.
OGRwkbGeometryType geometryTypeOf(const VectorLayer& layer)
{
    OGRwkbGeometryType flat = wkbUnknown;
    switch (layer.type)
    {
    case ShapeType::Point:
        flat = wkbPoint;
        break;
    case ShapeType::Line:
        flat = wkbLineString;
        break;
    case ShapeType::Polygon:
        flat = wkbPolygon;
        break;
    case ShapeType::Unknown:
        return wkbUnknown;
    }
    return OGR_GT_SetModifier(flat, TRUE, layer.hasM ? TRUE : FALSE);
}

// The overload chosen decides the curve's dimensions: five arguments give it Z and M, four give it
// Z alone. hasM has to be the layer's own flag, so that the shapes agree with the type declared by
// geometryTypeOf.
void setPoint(OGRSimpleCurve& curve, int i, const GisPoint3& p, bool hasM)
{
    if (hasM)
        curve.setPoint(i, p.x, p.y, p.z, p.m);
    else
        curve.setPoint(i, p.x, p.y, p.z);
}

// The layer's type, not the shape's content, decides how the parts are read. The caller owns the
// result; for null, fillLayer still writes the feature, with its attributes but no geometry.
std::unique_ptr<OGRGeometry> makeGeometry(const VectorLayer& layer, const VectorShape& shape)
{
    switch (layer.type)
    {
    case ShapeType::Point:
    {
        if (shape.parts.empty() || shape.parts.front().empty())
            return nullptr;
        const GisPoint3& p = shape.parts.front().front();
        auto point = std::make_unique<OGRPoint>(p.x, p.y, p.z);
        if (layer.hasM)
            point->setM(p.m);
        return point;
    }
    case ShapeType::Line:
    {
        // One part stays a plain line string. Any other count becomes a multi-line: three parts
        // give three members, and no parts give an empty one.
        if (shape.parts.size() == 1)
        {
            auto line = std::make_unique<OGRLineString>();
            const auto& part = shape.parts.front();
            for (int i = 0; i < static_cast<int>(part.size()); ++i)
                setPoint(*line, i, part[i], layer.hasM);
            return line;
        }
        auto lines = std::make_unique<OGRMultiLineString>();
        for (const auto& part : shape.parts)
        {
            OGRLineString line;
            for (int i = 0; i < static_cast<int>(part.size()); ++i)
                setPoint(line, i, part[i], layer.hasM);
            // addGeometry stores a copy, so the local line may end with each turn of the loop.
            lines->addGeometry(&line);
        }
        return lines;
    }
    case ShapeType::Polygon:
    {
        auto polygon = std::make_unique<OGRPolygon>();
        for (const auto& part : shape.parts)
        {
            OGRLinearRing ring;
            for (int i = 0; i < static_cast<int>(part.size()); ++i)
                setPoint(ring, i, part[i], layer.hasM);
            // Adds the first point again when the last one differs: a ring of 4 distinct corners
            // is written with 5 points, while one that is already closed keeps its count. addRing
            // then stores a copy.
            ring.closeRings();
            polygon->addRing(&ring);
        }
        return polygon;
    }
    case ShapeType::Unknown:
        break;
    }
    return nullptr;
}

OGRFieldType ogrFieldType(FieldType type)
{
    switch (type)
    {
    case FieldType::Integer:
        return OFTInteger64;
    case FieldType::Real:
        return OFTReal;
    case FieldType::Date:
        return OFTDate;
    case FieldType::String:
        break;
    }
    return OFTString;
}

// withFields false writes the shapes alone (a DXF file has no attribute table).
bool fillLayer(OGRLayer& out, const VectorLayer& layer, bool withFields, std::string& error)
{
    // The fields have to exist before the first feature is made, because each feature takes its
    // layout from the layer's definition.
    for (const auto& field : withFields ? layer.fields : std::vector<FieldDef>{})
    {
        OGRFieldDefn definition(field.name.c_str(), ogrFieldType(field.type));
        definition.SetWidth(field.width);
        definition.SetPrecision(field.precision);
        if (out.CreateField(&definition) != OGRERR_NONE)
        {
            error = QuietErrors::lastMessage("cannot add the field " + field.name);
            return false;
        }
    }
    for (const auto& shape : layer.shapes)
    {
        OGRFeature feature(out.GetLayerDefn());
        // Values belong to fields by position, and the shorter list ends the loop: with 5 fields
        // and 3 values the last 2 fields stay unset, and surplus values are ignored.
        for (int i = 0; withFields && i < static_cast<int>(layer.fields.size()) &&
                        i < static_cast<int>(shape.values.size());
             ++i)
        {
            // Dates go in as text too, and SetField parses them. An integer is cast from the
            // stored double, which drops any fraction: 7.9 is written as 7.
            if (layer.fields[i].type == FieldType::String || layer.fields[i].type == FieldType::Date)
                feature.SetField(i, shape.values[i].text.c_str());
            else if (layer.fields[i].type == FieldType::Integer)
                feature.SetField(i, static_cast<GIntBig>(shape.values[i].number));
            else
                feature.SetField(i, shape.values[i].number);
        }
        auto geometry = makeGeometry(layer, shape);
        // SetGeometryDirectly takes ownership, hence the release; keeping the pointer here as well
        // would free the geometry twice.
        if (geometry)
            feature.SetGeometryDirectly(geometry.release());
        if (out.CreateFeature(&feature) != OGRERR_NONE)
        {
            error = QuietErrors::lastMessage("cannot write a shape");
            return false;
        }
    }
    return true;
}

// Writes the layer into folder under fileName; false with error set.
bool writeInto(const fs::path& file, const std::string& driverName, const VectorLayer& layer,
               const CoordinateSystem& cs, std::string& error)
{
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(driverName.c_str());
    if (!driver)
    {
        error = "the " + driverName + " driver is missing";
        return false;
    }
    // No size, no bands and no pixel type is GDAL's way of asking a driver for a vector data set.
    DatasetPtr data(driver->Create(file.string().c_str(), 0, 0, 0, GDT_Unknown, nullptr));
    if (!data)
    {
        error = QuietErrors::lastMessage("cannot create " + file.string());
        return false;
    }
    // The system is cloned so that the layer never works on the object inside cs. This function's
    // count on the clone is given back right after CreateLayer, whether that worked or not.
    // Without a system the pointer stays null and the layer is created without one.
    OGRSpatialReference* reference = nullptr;
    if (const OGRSpatialReference* own = detail::spatialReferenceOf(cs))
        reference = own->Clone();
    // Null is a valid empty list for both CSLSetNameValue and CSLDestroy, so formats without
    // options need no case of their own.
    char** options = nullptr;
    if (driverName == "ESRI Shapefile")
        options = CSLSetNameValue(options, "ENCODING", "UTF-8");
    // A shapefile's layer is its file; other formats keep the layer's own name.
    const std::string layerName =
        layer.name.empty() || driverName == "ESRI Shapefile" ? file.stem().string() : layer.name;
    OGRLayer* out = data->CreateLayer(layerName.c_str(), reference, geometryTypeOf(layer), options);
    CSLDestroy(options);
    if (reference)
        reference->Release();
    if (!out)
    {
        error = QuietErrors::lastMessage("cannot create the layer of " + file.string());
        return false;
    }
    if (!fillLayer(*out, layer, driverName != "DXF", error))
        return false;
    data->FlushCache();
    // Closing comes before the error check because a driver may write its headers and last records
    // only then, and closing this way returns no result: the last-error state is what shows a
    // failure. The files must also be closed before moveSetIntoPlace moves them.
    data.reset();
    if (CPLGetLastErrorType() == CE_Failure)
    {
        error = QuietErrors::lastMessage("cannot write " + file.string());
        return false;
    }
    return true;
}

// An empty result means the format cannot be written, and writeVectorLayer stops on it before
// creating anything. KML is not among the names, although readVectorLayer's files may have it.
std::string driverFor(const fs::path& path)
{
    const std::string ext = lowerExtension(path);
    if (ext == ".shp")
        return "ESRI Shapefile";
    if (ext == ".dxf")
        return "DXF";
    return {};
}

// The ".shp" itself is in the list, so an old main file goes together with its companions.
const char* const kShapefileCompanions[] = {".shp", ".shx", ".dbf", ".prj", ".cpg", ".qix", ".sbn", ".sbx"};

std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Moves every file of staging into target's folder under target's stem. The drivers write
// lower-case extensions; a target named with an upper-case extension ("a.POL.SHP") gets all its
// files in upper case, so the set has one spelling. A shapefile's old companions that the new
// set lacks (for instance a ".prj" of an earlier system) are removed so they cannot be taken
// for the new file's. A link at any name of the set refuses the whole set before anything moves,
// so the file it points to stays as it was. A file that failed to move and stays in staging (its
// place named in error) keeps staging in place.
bool moveSetIntoPlace(platform::StagingFolder& stagingFolder, const fs::path& target, bool shapefile,
                      std::string& error)
{
    const fs::path staging = stagingFolder.path();
    std::error_code ec;
    std::vector<fs::path> made;
    // The names are collected first, because moving files out of a folder while iterating over it
    // could upset the iteration.
    for (const auto& entry : fs::directory_iterator(staging, ec))
        made.push_back(entry.path());
    if (ec || made.empty())
    {
        error = "nothing was written for " + target.string();
        return false;
    }
    // ".SHP" equals its upper form and differs from its lower form, so it counts as upper case.
    // ".shp" and ".Shp" fail the first comparison. ".123" passes it but has no case, which the
    // last comparison catches.
    const std::string targetExt = target.extension().string();
    const bool upperCase =
        !targetExt.empty() && targetExt == upper(targetExt) && targetExt != lowerExtension(target);
    const fs::path folder = target.parent_path();
    // Only the last extension is cut off: "a.POL.SHP" has the stem "a.POL", to which each file's
    // own extension is added.
    const std::string stem = target.stem().string();
    std::vector<std::string> extensions;
    for (const auto& file : made)
        extensions.push_back(lowerExtension(file));
    if (shapefile)
        extensions.insert(extensions.end(), std::begin(kShapefileCompanions), std::end(kShapefileCompanions));
    // Covers the names about to be written and, for a shapefile, those about to be removed. Both
    // spellings are tried, since on a case-sensitive file system "a.shp" and "a.SHP" are two
    // files. An extension listed twice only repeats a check.
    for (const std::string& ext : extensions)
        if (platform::linkStandsAt((folder / (stem + ext)).string(), error) ||
            platform::linkStandsAt((folder / (stem + upper(ext))).string(), error))
            return false;
    // Removed through the checked folder: never in a folder that a link put in its place.
    if (shapefile)
        for (const char* ext : kShapefileCompanions)
        {
            platform::removeFile((folder / (stem + ext)).string());
            platform::removeFile((folder / (stem + upper(ext))).string());
        }
    for (const auto& file : made)
    {
        const std::string ext = lowerExtension(file);
        if (!platform::moveIntoPlace(file.string(),
                                     (folder / (stem + (upperCase ? upper(ext) : ext))).string(), error))
        {
            stagingFolder.keepWhileHolding(file.string());
            return false;
        }
    }
    return true;
}

// wkbFlatten strips Z and M, so a polygon with both lands in the plain polygon case. Multi-types
// share the kind of their single form because addParts splits them into parts. Other types, such
// as mixed collections, give Unknown.
ShapeType shapeTypeOf(OGRwkbGeometryType type)
{
    switch (wkbFlatten(type))
    {
    case wkbPoint:
    case wkbMultiPoint:
        return ShapeType::Point;
    case wkbLineString:
    case wkbMultiLineString:
        return ShapeType::Line;
    case wkbPolygon:
    case wkbMultiPolygon:
        return ShapeType::Polygon;
    default:
        return ShapeType::Unknown;
    }
}

// OGR returns 0 for a Z or M that the curve does not have, so each point is completely filled.
std::vector<GisPoint3> pointsOf(const OGRSimpleCurve& curve)
{
    std::vector<GisPoint3> points(curve.getNumPoints());
    for (int i = 0; i < curve.getNumPoints(); ++i)
        points[i] = {curve.getX(i), curve.getY(i), curve.getZ(i), curve.getM(i)};
    return points;
}

// Appends to parts and calls itself for each member of a collection. OGR counts multi-types as
// collections, so they are taken apart the same way: a multi-polygon of two polygons with one hole
// each adds four rings in a row, each outer ring before its hole. Types not named here add
// nothing.
void addParts(const OGRGeometry& geometry, std::vector<std::vector<GisPoint3>>& parts)
{
    const OGRwkbGeometryType flat = wkbFlatten(geometry.getGeometryType());
    if (flat == wkbPoint)
    {
        const auto& p = *geometry.toPoint();
        parts.push_back({{p.getX(), p.getY(), p.getZ(), p.getM()}});
    }
    else if (flat == wkbLineString || flat == wkbLinearRing)
        parts.push_back(pointsOf(*geometry.toSimpleCurve()));
    else if (flat == wkbPolygon)
    {
        for (const auto* ring : *geometry.toPolygon())
            parts.push_back(pointsOf(*ring));
    }
    else if (OGR_GT_IsSubClassOf(flat, wkbGeometryCollection))
    {
        for (const auto* member : *geometry.toGeometryCollection())
            addParts(*member, parts);
    }
}

// Only x and y are passed on, so GEOS works on the ring in plan. The ring may come open or closed,
// since closeRings settles both.
std::unique_ptr<OGRPolygon> polygonOf(const std::vector<GisPoint3>& ring)
{
    OGRLinearRing linear;
    for (int i = 0; i < static_cast<int>(ring.size()); ++i)
        linear.setPoint(i, ring[i].x, ring[i].y);
    linear.closeRings();
    auto polygon = std::make_unique<OGRPolygon>();
    polygon->addRing(&linear);
    return polygon;
}

// The outer ring of a polygon result (the first polygon of a multi-polygon).
std::vector<GisPoint3> outerRingOf(const OGRGeometry* geometry)
{
    if (!geometry || geometry->IsEmpty())
        return {};
    // GEOS may return another type than it was given: shrinking a dumb-bell shape can break it
    // into two polygons, of which the first is kept. Holes are left out. A type that is no polygon
    // leaves the pointer null and gives an empty ring, which the callers report as an error.
    const OGRwkbGeometryType flat = wkbFlatten(geometry->getGeometryType());
    const OGRPolygon* polygon = nullptr;
    if (flat == wkbPolygon)
        polygon = geometry->toPolygon();
    else if (flat == wkbMultiPolygon && geometry->toMultiPolygon()->getNumGeometries() > 0)
        polygon = geometry->toMultiPolygon()->getGeometryRef(0);
    if (!polygon || !polygon->getExteriorRing())
        return {};
    std::vector<GisPoint3> points = pointsOf(*polygon->getExteriorRing());
    for (auto& p : points)
        p.z = p.m = 0.0;
    return points;
}

} // namespace

// The sizes are compared first because this form of std::equal reads as many characters from
// fieldName as the candidate has. "area" finds "AREA", and of two equal names the first wins.
int VectorLayer::fieldIndex(std::string_view fieldName) const
{
    for (int i = 0; i < static_cast<int>(fields.size()); ++i)
    {
        const std::string& candidate = fields[static_cast<std::size_t>(i)].name;
        if (candidate.size() == fieldName.size() &&
            std::equal(candidate.begin(), candidate.end(), fieldName.begin(),
                       [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); }))
            return i;
    }
    return -1;
}

bool writeVectorLayer(const std::string& path, const VectorLayer& layer, const CoordinateSystem& cs,
                      std::string& error)
{
    // Comes first because writeInto looks its driver up by name, which finds registered drivers
    // only.
    detail::registerGisDrivers();
    // An absolute path has a parent folder even when path is a bare file name, and
    // moveSetIntoPlace builds its target names from that folder.
    const fs::path target = fs::absolute(fs::path(path));
    const std::string driver = driverFor(target);
    if (driver.empty())
    {
        error = "unknown vector format: " + path;
        return false;
    }
    // makeGeometry has no geometry for this type, so the file would otherwise hold attributes
    // without shapes.
    if (layer.type == ShapeType::Unknown)
    {
        error = "no shape type for " + path;
        return false;
    }
    // A linked folder on the way is refused before the work.
    if (platform::linkedFolderOnTheWay(target.string(), error))
        return false;
    // GDAL writes by name: the set is made in a staging folder of the program's own and moved into
    // place through the checked folder.
    platform::StagingFolder staging;
    if (staging.path().empty())
    {
        error = "cannot write " + path + ": " + staging.error();
        return false;
    }
    QuietErrors quiet;
    // The staged file already has the target's name because a shapefile's layer is named after its
    // stem. The && keeps the move from starting unless the set was written and closed without
    // error.
    return writeInto(fs::path(staging.path()) / target.filename(), driver, layer, cs, error) &&
           moveSetIntoPlace(staging, target, driver == "ESRI Shapefile", error);
}

bool readVectorLayer(const std::string& path, VectorLayer& layer, CoordinateSystem* cs, std::string& error)
{
    const auto driver = detail::vectorDriverFor(path, error);
    if (!driver)
        return false;
    QuietErrors quiet;
    DatasetPtr data(detail::openGisFile(path, {*driver}, error));
    if (!data)
        return false;
    if (data->GetLayerCount() < 1)
    {
        error = "no layer in " + path;
        return false;
    }
    OGRLayer* in = data->GetLayer(0);
    // The caller's layer is replaced only here, so the failures above leave it as it was.
    layer = VectorLayer{};
    layer.name = in->GetName();
    layer.type = shapeTypeOf(in->GetGeomType());
    layer.hasM = OGR_GT_HasM(in->GetGeomType()) != 0;
    OGRFeatureDefn* definition = in->GetLayerDefn();
    for (int i = 0; i < definition->GetFieldCount(); ++i)
    {
        const OGRFieldDefn* field = definition->GetFieldDefn(i);
        const OGRFieldType type = field->GetType();
        // Both integer widths become Integer. Types without a counterpart, such as a date with a
        // time, become String and keep their text form.
        const FieldType ours = type == OFTInteger || type == OFTInteger64 ? FieldType::Integer
                               : type == OFTReal                          ? FieldType::Real
                               : type == OFTDate                          ? FieldType::Date
                                                                          : FieldType::String;
        layer.fields.push_back({field->GetNameRef(), ours, field->GetWidth(), field->GetPrecision()});
    }
    in->ResetReading();
    // Each call hands over a feature that the loop must free, and null marks the end of the layer.
    while (std::unique_ptr<OGRFeature> feature{in->GetNextFeature()})
    {
        VectorShape shape;
        // One value per field is stored, so positions match layer.fields; an unset field reads as
        // 0 and an empty text.
        for (int i = 0; i < definition->GetFieldCount(); ++i)
            shape.values.push_back({feature->GetFieldAsDouble(i), feature->GetFieldAsString(i)});
        if (const OGRGeometry* geometry = feature->GetGeometryRef())
        {
            addParts(*geometry, shape.parts);
            // A layer may declare no single geometry type. The first shape of a recognised kind
            // then decides, and later ones do not change it. A feature without geometry is still
            // added, with no parts, which keeps the shapes in step with the file.
            if (layer.type == ShapeType::Unknown)
                layer.type = shapeTypeOf(geometry->getGeometryType());
        }
        layer.shapes.push_back(std::move(shape));
    }
    if (const OGRSpatialReference* reference = in->GetSpatialRef())
    {
        // exportToWkt allocates the text, so it is freed on each path; CPLFree accepts null. The
        // conversion's error text is dropped, since an unreadable system does not make the reading
        // fail.
        char* wkt = nullptr;
        if (reference->exportToWkt(&wkt) == OGRERR_NONE && wkt)
        {
            std::string ignored;
            layer.cs = CoordinateSystem::fromWkt(wkt, ignored);
        }
        CPLFree(wkt);
    }
    if (cs)
        *cs = layer.cs;
    return true;
}

std::vector<GisPoint3> bufferRing(const std::vector<GisPoint3>& ring, double distance, std::string& error)
{
    if (ring.size() < 3)
    {
        error = "a polygon needs at least 3 points to be buffered";
        return {};
    }
    QuietErrors quiet;
    const auto polygon = polygonOf(ring);
    // The second argument is the number of segments per quarter circle. Growing a 10 m square by 2
    // m turns each corner into such an arc, while shrinking it by 6 m leaves nothing and ends in
    // the error below.
    std::unique_ptr<OGRGeometry> grown(polygon->Buffer(distance, 30));
    std::vector<GisPoint3> result = outerRingOf(grown.get());
    if (result.empty())
        error = QuietErrors::lastMessage("the buffer of the polygon is empty");
    return result;
}

std::vector<GisPoint3> simplifyRing(const std::vector<GisPoint3>& ring, double tolerance, std::string& error)
{
    if (ring.size() < 3)
    {
        error = "a polygon needs at least 3 points to be simplified";
        return {};
    }
    QuietErrors quiet;
    const auto polygon = polygonOf(ring);
    // This variant keeps the polygon valid, where plain simplification could make it cross itself
    // or collapse. With a tolerance of 0.5, the point (5, 0.1) between (0, 0) and (10, 0) is
    // dropped, as it lies only 0.1 off their line.
    std::unique_ptr<OGRGeometry> simple(polygon->SimplifyPreserveTopology(tolerance));
    std::vector<GisPoint3> result = outerRingOf(simple.get());
    if (result.empty())
        error = QuietErrors::lastMessage("nothing is left of the polygon after simplification");
    return result;
}

} // namespace mx::gis
