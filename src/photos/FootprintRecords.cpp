/*
 * Turns the attributes of footprint polygons into camera records and finds the image each one
 * names. A schema is looked up once per file and maps attributes to field indexes;
 * setFootprintNumbers uses these to fill a compact FootprintRecord, from which obliqueFromRecord
 * builds the full OBLIQUE. The image path is put into the record between those two steps.
 * ImageLocator supplies such paths, and caches folder listings and tree checks until clear or
 * setTree is called.
 */
#include "photos/FootprintRecords.h"

#include "gis/PhotoFormats.h"
#include "platform/FolderTree.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <vector>

namespace mx::photos
{

namespace
{

// Pairs a field name with the schema member that receives its index, so that one loop can fill
// many differently named members.
struct Attribute
{
    const char* name;
    int FootprintSchema::*slot;
};

constexpr Attribute kRequired[] = {
    {"Proj", &FootprintSchema::proj},
    {"Date", &FootprintSchema::date},
    {"RotationAngle", &FootprintSchema::rotation},
    {"Azimuth", &FootprintSchema::azimuth},
    {"Ravia", &FootprintSchema::ravia},
    {"Width", &FootprintSchema::width},
    {"Height", &FootprintSchema::height},
    {"fpc", &FootprintSchema::fpc},
    {"QW_mm", &FootprintSchema::sensorWidth},
    {"Qxorg", &FootprintSchema::xOrg},
    {"Qyorg", &FootprintSchema::yOrg},
    {"Qzorg", &FootprintSchema::zOrg},
    {"Qxtarg", &FootprintSchema::xTarget},
    {"Qytarg", &FootprintSchema::yTarget},
    {"Qztarg", &FootprintSchema::zTarget},
    {"PrincipalXOffset", &FootprintSchema::principalX},
    {"PrincipalYOffset", &FootprintSchema::principalY},
};

// A name not found here leaves its slot at -1, which the readers below turn into a default instead
// of an error.
constexpr Attribute kOptional[] = {
    {"Camera", &FootprintSchema::camera},
    {"K1", &FootprintSchema::k1},
    {"K2", &FootprintSchema::k2},
    {"K3", &FootprintSchema::k3},
    {"Inclination", &FootprintSchema::inclination},
};

constexpr std::size_t kShapefileNameLength = 10;

// Row by row, so "q12" goes to q[1] and "q21" to q[3]. The pointer list in obliqueFromRecord has
// to keep the same order.
const char* const kRotation[9] = {"q11", "q12", "q13", "q21", "q22", "q23", "q31", "q32", "q33"};

// An absent attribute has index -1 and so reads as 0, as does a field beyond the values given. NaN
// and infinities become 0 too, which keeps them out of the rounding in integerOf.
double numberAt(std::span<const double> numbers, int field)
{
    if (field < 0 || field >= static_cast<int>(numbers.size()))
        return 0.0;
    const double value = numbers[static_cast<std::size_t>(field)];
    return std::isfinite(value) ? value : 0.0;
}

// A whole number as an integer attribute gives it: rounded, within the range of int.
int integerOf(double number)
{
    // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The clamp comes before the
    // cast because converting a double outside the range of int is undefined behaviour.
    const double value = std::round(number);
    return static_cast<int>(std::clamp(value, static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

bool isAbsolute(std::string_view text)
{
    // Both slashes and a drive letter count, whatever the platform. The cast is needed because
    // std::isalpha is undefined for negative char values, which UTF-8 bytes can be.
    return (!text.empty() && (text.front() == '/' || text.front() == '\\')) ||
           (text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0])));
}

} // namespace

bool footprintSchemaOf(const gis::FeatureLayer& layer, FootprintSchema& schema, std::string& error)
{
    schema = FootprintSchema{};
    std::string missing;
    // A shapefile keeps at most 10 characters of a field name: "PrincipalXOffset" is stored as
    // "PrincipalX", so a field is also found by its name cut to that length.
    auto find = [&layer](const std::string& name)
    {
        // The full name is tried first, so the shortened one matters only when the file lacks the
        // full one. "Inclination", with 11 characters, is then looked for as "Inclinatio".
        const int at = layer.fieldIndex(name);
        return at >= 0 || name.size() <= kShapefileNameLength
                   ? at
                   : layer.fieldIndex(name.substr(0, kShapefileNameLength));
    };
    // Collects the missing names instead of stopping at the first, so that one message can list
    // them all. The slots found are filled even when the function ends up returning false.
    auto require = [&](const char* name, int& slot)
    {
        slot = find(name);
        if (slot < 0)
            missing += std::string(missing.empty() ? "" : ", ") + "\"" + name + "\"";
    };
    for (const Attribute& a : kRequired)
        require(a.name, schema.*a.slot);
    for (int i = 0; i < 9; ++i)
        require(kRotation[i], schema.q[i]);
    for (const Attribute& a : kOptional)
        schema.*a.slot = find(a.name);
    if (missing.empty())
        return true;
    // A comma in the list means at least two names, which selects the plural "attributes".
    error = "The footprint file " + layer.path() + " lacks the attribute" +
            (missing.find(',') == std::string::npos ? " " : "s ") + missing +
            " of the photos' camera model.\nIts photos are left out; ask the supplier of the photo set for a "
            "complete footprint file.";
    return false;
}

void setFootprintNumbers(FootprintRecord& r, const FootprintSchema& schema, std::span<const double> numbers)
{
    r.rotation = integerOf(numberAt(numbers, schema.rotation));
    r.camera = integerOf(numberAt(numbers, schema.camera));
    // Without K1 the three coefficients stay as they were, which is 0 in a fresh record.
    if (schema.k1 >= 0) // the other two count only beside K1
    {
        r.k1 = numberAt(numbers, schema.k1);
        r.k2 = numberAt(numbers, schema.k2);
        r.k3 = numberAt(numbers, schema.k3);
    }
    r.azimuth = integerOf(numberAt(numbers, schema.azimuth));
    r.ravia = integerOf(numberAt(numbers, schema.ravia));
    r.width = integerOf(numberAt(numbers, schema.width));
    r.height = integerOf(numberAt(numbers, schema.height));
    // Narrowed here because the record keeps these values in single precision.
    r.fpc = static_cast<float>(numberAt(numbers, schema.fpc));
    r.sensorWidth = static_cast<float>(numberAt(numbers, schema.sensorWidth));
    r.xOrg = numberAt(numbers, schema.xOrg);
    r.yOrg = numberAt(numbers, schema.yOrg);
    r.zOrg = numberAt(numbers, schema.zOrg);
    r.xTarget = numberAt(numbers, schema.xTarget);
    r.yTarget = numberAt(numbers, schema.yTarget);
    r.zTarget = static_cast<float>(numberAt(numbers, schema.zTarget));
    // The default of 45 applies only when the file has no such field; a field with a non-finite
    // value gives 0.
    r.inclination = schema.inclination >= 0 ? integerOf(numberAt(numbers, schema.inclination)) : 45;
    r.principalX = numberAt(numbers, schema.principalX);
    r.principalY = numberAt(numbers, schema.principalY);
    for (int i = 0; i < 9; ++i)
        r.q[i] = numberAt(numbers, schema.q[i]);
}

// Has to list the same fields that setFootprintNumbers reads, so an attribute added there belongs
// here as well. Absent ones are dropped, since -1 is no field index.
std::vector<int> footprintNumberFields(const FootprintSchema& schema)
{
    std::vector<int> fields;
    for (const int field :
         {schema.rotation,    schema.camera,  schema.k1,          schema.k2,         schema.k3,
          schema.azimuth,     schema.ravia,   schema.width,       schema.height,     schema.fpc,
          schema.sensorWidth, schema.xOrg,    schema.yOrg,        schema.zOrg,       schema.xTarget,
          schema.yTarget,     schema.zTarget, schema.inclination, schema.principalX, schema.principalY})
        if (field >= 0)
            fields.push_back(field);
    for (const int field : schema.q)
        if (field >= 0)
            fields.push_back(field);
    return fields;
}

void setFootprintDate(FootprintRecord& record, const std::optional<gis::GisDate>& date)
{
    record.year = static_cast<std::int16_t>(date ? date->year : 0);
    record.month = static_cast<std::int8_t>(date ? date->month : 0);
    record.day = static_cast<std::int8_t>(date ? date->day : 0);
}

FootprintRecord footprintRecordOf(const gis::GisShape& shape, const FootprintSchema& schema)
{
    FootprintRecord r;
    if (schema.date >= 0 && schema.date < static_cast<int>(shape.values.size()))
        setFootprintDate(r, gis::dateOf(shape.values[static_cast<std::size_t>(schema.date)]));
    r.hidden = shape.hidden;
    // Keeps one number for every field, including those that are not used, so that the schema's
    // indexes fit this array unchanged.
    std::vector<double> numbers(shape.values.size());
    for (std::size_t i = 0; i < numbers.size(); ++i)
        numbers[i] = shape.values[i].number;
    setFootprintNumbers(r, schema, numbers);
    if (!shape.parts.empty())
    {
        const auto& ring = shape.parts.front();
        // A closed ring of five points gives its four corners and drops the repeated end point.
        // With fewer than four points, the remaining corners stay 0 and cornerCount tells how many
        // are valid.
        r.cornerCount = static_cast<std::int8_t>(std::min<std::size_t>(4, ring.size()));
        for (int j = 0; j < r.cornerCount; ++j)
        {
            r.cornerX[j] = ring[static_cast<std::size_t>(j)].x;
            r.cornerY[j] = ring[static_cast<std::size_t>(j)].y;
            r.cornerZ[j] = ring[static_cast<std::size_t>(j)].z;
        }
    }
    return r;
}

OBLIQUE obliqueFromRecord(const FootprintRecord& r, const gis::Envelope& box, double cameraCentreOffset)
{
    OBLIQUE o;
    o.PseudoGlobalUid = -9;
    o.PseudoIndex = -9;
    o.Proj = r.image;
    o.IsHidden = r.hidden;
    o.Year = r.year;
    o.Month = r.month;
    o.Day = r.day;
    o.MMount = r.camera;
    o.RotationDeg = r.rotation;
    o.RadialK1 = r.k1;
    o.RadialK2 = r.k2;
    o.RadialK3 = r.k3;
    o.Azimuth = r.azimuth;
    o.Ravia = r.ravia;
    o.Width = r.width;
    o.Height = r.height;
    o.fpc = r.fpc;
    o.QW_mm = r.sensorWidth;
    o.Qxorg = r.xOrg - cameraCentreOffset;
    o.Qyorg = r.yOrg - cameraCentreOffset;
    // The subtraction is done in double and only the result is narrowed, so the large stored
    // constant costs no precision.
    o.Qzorg = static_cast<float>(r.zOrg - cameraCentreOffset);
    o.Qxtarg = r.xTarget;
    o.Qytarg = r.yTarget;
    o.Qztarg = r.zTarget;
    o.Incl = r.inclination;
    // Has to follow the assignments above, because the angle is taken from the camera centre with
    // the offset already removed. A target X of 0 counts as no target and keeps the attribute's
    // value.
    if (o.Qxtarg != 0)
        o.Incl = inclinationOf(o.Qxorg, o.Qyorg, o.Qzorg, o.Qxtarg, o.Qytarg, o.Qztarg);
    o.PrincipalXOffset = r.principalX;
    o.PrincipalYOffset = r.principalY;
    double* const q[9] = {&o.q11, &o.q12, &o.q13, &o.q21, &o.q22, &o.q23, &o.q31, &o.q32, &o.q33};
    for (int i = 0; i < 9; ++i)
        *q[i] = r.q[i];
    std::copy_n(r.cornerX, r.cornerCount, o.FPX);
    std::copy_n(r.cornerY, r.cornerCount, o.FPY);
    std::copy_n(r.cornerZ, r.cornerCount, o.FPZ);
    // Gets nothing but the record itself, so it is called once the camera values and corners are
    // in place.
    setPictureConstants(o);
    // An empty box leaves the four bounds at the values a new OBLIQUE has.
    if (!box.isEmpty())
    {
        o.OX0 = box.XMin;
        o.OX1 = box.XMax;
        o.OY0 = box.YMin;
        o.OY1 = box.YMax;
    }
    return o;
}

OBLIQUE obliqueFromShape(const gis::GisShape& shape, const FootprintSchema& schema,
                         const std::string& imagePath, double cameraCentreOffset)
{
    FootprintRecord record = footprintRecordOf(shape, schema);
    record.image = imagePath;
    return obliqueFromRecord(record, shape.extent, cameraCentreOffset);
}

void ImageLocator::setTree(const std::string& modelFolder)
{
    // The empty string is kept as it is, because locate takes it to mean that each footprint
    // folder is its own tree.
    m_tree = modelFolder.empty() ? std::string() : platform::withTrailingSlash(modelFolder);
    clear();
}

// These caches have to go together: m_last.index points into a listing owned by m_indexes and
// would dangle if only the listings were dropped. The answer about ".ecw" is kept, since it does
// not depend on the files.
void ImageLocator::clear()
{
    m_indexes.clear();
    m_folders.clear();
    m_inTree.clear();
    m_last = LastFolder{};
}

// Creates the listing on first request. The map owns it, so the returned reference, whose address
// m_last keeps, is valid until clear is called.
const platform::FolderIndex& ImageLocator::folderIndex(const std::string& folder)
{
    auto& index = m_indexes[folder];
    if (!index)
        index = std::make_unique<platform::FolderIndex>(folder);
    return *index;
}

// Maps a folder as asked for to its existing spelling with a trailing slash. An empty result is
// cached too, so a folder that does not exist is not searched for again for every photo until
// clear is called.
std::string ImageLocator::resolvedFolder(const std::string& folder)
{
    const auto known = m_folders.find(folder);
    if (known != m_folders.end())
        return known->second;
    std::string found = platform::resolvePathNoCase(platform::withoutFinalSlash(folder));
    // A folder reached with ".." is named by where it really is.
    std::error_code ec;
    // The canonical path has its ".." parts and links resolved, so the tree check that follows
    // judges the real place. If that fails, the folder counts as not found.
    if (!found.empty() && (found.find("/..") != std::string::npos || found.find("/./") != std::string::npos))
        found = std::filesystem::canonical(found, ec).string();
    if (ec)
        found.clear();
    if (!found.empty())
        found = platform::withTrailingSlash(found);
    m_folders.emplace(folder, found);
    return found;
}

bool ImageLocator::folderInTree(const std::string& folder, const std::string& tree)
{
    const std::string key = folder + "|" + tree;
    const auto known = m_inTree.find(key);
    if (known != m_inTree.end())
        return known->second;
    const bool inside = platform::liesInFolderTree(folder, tree);
    m_inTree.emplace(key, inside);
    return inside;
}

// A nullptr answer is remembered as well, which is why known is a separate flag. Comparing with
// the last request first avoids building strings and searching the maps for each photo.
const platform::FolderIndex* ImageLocator::indexInTree(std::string_view folder, const std::string& tree)
{
    // The photos of a set mostly share one folder: the last one asked is answered at once.
    if (m_last.known && folder == m_last.asked && tree == m_last.tree)
        return m_last.index;
    m_last.known = true;
    m_last.asked = folder;
    m_last.tree = tree;
    const std::string found = resolvedFolder(m_last.asked);
    m_last.index = !found.empty() && folderInTree(found, tree) ? &folderIndex(found) : nullptr;
    return m_last.index;
}

std::string ImageLocator::findInTree(const std::string& path, const std::string& tree)
{
    const std::size_t cut = path.find_last_of("/\\");
    const std::string_view whole = path;
    const std::string name(cut == std::string::npos ? whole : whole.substr(cut + 1));
    // These names would refer to a folder and not to an image file.
    if (name.empty() || name == "." || name == "..")
        return {};
    // The folder part keeps its final slash: "/m/set/a.jpg" is split into "/m/set/" and "a.jpg". A
    // missing folder and one outside the tree both come back as nullptr.
    const platform::FolderIndex* index =
        indexInTree(cut == std::string::npos ? std::string_view() : whole.substr(0, cut + 1), tree);
    if (!index)
        return {};
    std::string found = index->find(name);
    // A linked file may lead anywhere: it counts only when what it names lies in the tree.
    if (!found.empty() && index->isLink(found) && !platform::liesInFolderTree(found, tree))
        return {};
    return found;
}

LocatedImage ImageLocator::locate(const std::string& footprintFolder, std::string_view text)
{
    const std::string folder = platform::withTrailingSlash(footprintFolder);
    const std::string tree = m_tree.empty() ? folder : m_tree;
    std::string written(text);
    std::replace(written.begin(), written.end(), '\\', '/');
    // Removes leading "./" parts one after the other, so "././a.jpg" becomes "a.jpg".
    while (written.rfind("./", 0) == 0)
        written.erase(0, 2);
    const std::string name = platform::fileNameOf(written);
    std::vector<std::string> candidates;
    // Lists the places to try, in order. From "/m/fp/", the text "img\a.jpg" gives
    // "/m/fp/img/a.jpg" and then "/m/fp/a.jpg". "C:\set\a.jpg" matches neither branch, so only
    // "/m/fp/a.jpg" is tried.
    if (!written.empty() && written.front() == '/')
        candidates.push_back(written);
    else if (!isAbsolute(written))
        candidates.push_back(folder + written);
    candidates.push_back(folder + name);
    // Asked on the first lookup and then kept for the life of the locator.
    if (!m_ecw)
        m_ecw = gis::canShowPhotoFormat(".ecw");
    const bool ecw = *m_ecw;
    for (const std::string& candidate : candidates)
    {
        // The twin is tried before the image, but within one candidate at a time: an image at the
        // written path wins over a twin beside the footprint file.
        if (ecw)
            if (std::string twin = findInTree(platform::changeExtension(candidate, ".ecw"), tree);
                !twin.empty())
                return {twin, true};
        if (std::string found = findInTree(candidate, tree); !found.empty())
            return {found, true};
    }
    // The path is still filled in, so a caller can name the place where the image was expected.
    return {folder + name, false};
}

} // namespace mx::photos
