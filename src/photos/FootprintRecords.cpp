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

namespace mx::photos
{

namespace
{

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

constexpr Attribute kOptional[] = {
    {"Camera", &FootprintSchema::camera},
    {"K1", &FootprintSchema::k1},
    {"K2", &FootprintSchema::k2},
    {"K3", &FootprintSchema::k3},
    {"Inclination", &FootprintSchema::inclination},
};

constexpr std::size_t kShapefileNameLength = 10;

const char* const kRotation[9] = {"q11", "q12", "q13", "q21", "q22", "q23", "q31", "q32", "q33"};

// The attributes read as numbers, beside the rotation matrix.
constexpr int FootprintSchema::*kNumbers[] = {
    &FootprintSchema::rotation,   &FootprintSchema::camera,      &FootprintSchema::k1,
    &FootprintSchema::k2,         &FootprintSchema::k3,          &FootprintSchema::azimuth,
    &FootprintSchema::ravia,      &FootprintSchema::width,       &FootprintSchema::height,
    &FootprintSchema::fpc,        &FootprintSchema::sensorWidth, &FootprintSchema::xOrg,
    &FootprintSchema::yOrg,       &FootprintSchema::zOrg,        &FootprintSchema::xTarget,
    &FootprintSchema::yTarget,    &FootprintSchema::zTarget,     &FootprintSchema::inclination,
    &FootprintSchema::principalX, &FootprintSchema::principalY,
};

double numberAt(const gis::GisShape& shape, int field)
{
    if (field < 0 || field >= static_cast<int>(shape.values.size()))
        return 0.0;
    const double value = shape.values[static_cast<std::size_t>(field)].number;
    return std::isfinite(value) ? value : 0.0;
}

// A whole number as an integer attribute gives it: rounded, within the range of int.
int integerOf(double number)
{
    const double value = std::round(number);
    return static_cast<int>(std::clamp(value, static_cast<double>(std::numeric_limits<int>::min()),
                                       static_cast<double>(std::numeric_limits<int>::max())));
}

bool isAbsolute(std::string_view text)
{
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
        const int at = layer.fieldIndex(name);
        return at >= 0 || name.size() <= kShapefileNameLength
                   ? at
                   : layer.fieldIndex(name.substr(0, kShapefileNameLength));
    };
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
    error = "The footprint file " + layer.path() + " lacks the attribute" +
            (missing.find(',') == std::string::npos ? " " : "s ") + missing +
            " of the photos' camera model.\nIts photos are left out; ask the supplier of the photo set for a "
            "complete footprint file.";
    return false;
}

gis::FeatureLayer::Reading footprintReading(const FootprintSchema& schema)
{
    gis::FeatureLayer::Reading reading;
    reading.geometry = true;
    for (int field : {schema.proj, schema.date})
        if (field >= 0)
            reading.fields.push_back(field);
    for (int FootprintSchema::*slot : kNumbers)
        if (schema.*slot >= 0)
        {
            reading.fields.push_back(schema.*slot);
            reading.numbersOnly.push_back(schema.*slot);
        }
    for (int field : schema.q)
        if (field >= 0)
        {
            reading.fields.push_back(field);
            reading.numbersOnly.push_back(field);
        }
    return reading;
}

FootprintRecord footprintRecordOf(const gis::GisShape& shape, const FootprintSchema& schema)
{
    FootprintRecord r;
    if (schema.proj >= 0 && schema.proj < static_cast<int>(shape.values.size()))
        r.proj = shape.values[static_cast<std::size_t>(schema.proj)].text;
    if (schema.date >= 0 && schema.date < static_cast<int>(shape.values.size()))
        r.date = gis::dateOf(shape.values[static_cast<std::size_t>(schema.date)]);
    r.hidden = shape.hidden;
    r.rotation = numberAt(shape, schema.rotation);
    r.camera = numberAt(shape, schema.camera);
    if (schema.k1 >= 0) // the other two count only beside K1
    {
        r.k1 = numberAt(shape, schema.k1);
        r.k2 = numberAt(shape, schema.k2);
        r.k3 = numberAt(shape, schema.k3);
    }
    r.azimuth = numberAt(shape, schema.azimuth);
    r.ravia = numberAt(shape, schema.ravia);
    r.width = numberAt(shape, schema.width);
    r.height = numberAt(shape, schema.height);
    r.fpc = numberAt(shape, schema.fpc);
    r.sensorWidth = numberAt(shape, schema.sensorWidth);
    r.xOrg = numberAt(shape, schema.xOrg);
    r.yOrg = numberAt(shape, schema.yOrg);
    r.zOrg = numberAt(shape, schema.zOrg);
    r.xTarget = numberAt(shape, schema.xTarget);
    r.yTarget = numberAt(shape, schema.yTarget);
    r.zTarget = numberAt(shape, schema.zTarget);
    r.inclination = schema.inclination >= 0 ? numberAt(shape, schema.inclination) : 45.0;
    r.principalX = numberAt(shape, schema.principalX);
    r.principalY = numberAt(shape, schema.principalY);
    for (int i = 0; i < 9; ++i)
        r.q[i] = numberAt(shape, schema.q[i]);
    if (!shape.parts.empty())
    {
        const auto& ring = shape.parts.front();
        r.cornerCount = static_cast<int>(std::min<std::size_t>(4, ring.size()));
        std::copy_n(ring.begin(), r.cornerCount, r.corners);
    }
    r.extent = shape.extent;
    return r;
}

OBLIQUE obliqueFromRecord(const FootprintRecord& r, const std::string& imagePath, double cameraCentreOffset)
{
    OBLIQUE o;
    o.PseudoGlobalUid = -9;
    o.PseudoIndex = -9;
    o.Proj = imagePath;
    o.IsHidden = r.hidden;
    if (r.date)
    {
        o.Year = r.date->year;
        o.Month = r.date->month;
        o.Day = r.date->day;
    }
    o.MMount = integerOf(r.camera);
    o.RotationDeg = integerOf(r.rotation);
    o.RadialK1 = r.k1;
    o.RadialK2 = r.k2;
    o.RadialK3 = r.k3;
    o.Azimuth = integerOf(r.azimuth);
    o.Ravia = integerOf(r.ravia);
    o.Width = integerOf(r.width);
    o.Height = integerOf(r.height);
    o.fpc = static_cast<float>(r.fpc);
    o.QW_mm = static_cast<float>(r.sensorWidth);
    o.Qxorg = r.xOrg - cameraCentreOffset;
    o.Qyorg = r.yOrg - cameraCentreOffset;
    o.Qzorg = static_cast<float>(r.zOrg - cameraCentreOffset);
    o.Qxtarg = r.xTarget;
    o.Qytarg = r.yTarget;
    o.Qztarg = static_cast<float>(r.zTarget);
    o.Incl = integerOf(r.inclination);
    if (o.Qxtarg != 0)
        o.Incl = inclinationOf(o.Qxorg, o.Qyorg, o.Qzorg, o.Qxtarg, o.Qytarg, o.Qztarg);
    o.PrincipalXOffset = r.principalX;
    o.PrincipalYOffset = r.principalY;
    double* const q[9] = {&o.q11, &o.q12, &o.q13, &o.q21, &o.q22, &o.q23, &o.q31, &o.q32, &o.q33};
    for (int i = 0; i < 9; ++i)
        *q[i] = r.q[i];
    for (int j = 0; j < r.cornerCount; ++j)
    {
        o.FPX[j] = r.corners[j].x;
        o.FPY[j] = r.corners[j].y;
        o.FPZ[j] = r.corners[j].z;
    }
    setPictureConstants(o);
    if (!r.extent.isEmpty())
    {
        o.OX0 = r.extent.XMin;
        o.OX1 = r.extent.XMax;
        o.OY0 = r.extent.YMin;
        o.OY1 = r.extent.YMax;
    }
    return o;
}

OBLIQUE obliqueFromShape(const gis::GisShape& shape, const FootprintSchema& schema,
                         const std::string& imagePath, double cameraCentreOffset)
{
    return obliqueFromRecord(footprintRecordOf(shape, schema), imagePath, cameraCentreOffset);
}

void ImageLocator::setTree(const std::string& modelFolder)
{
    m_tree = modelFolder.empty() ? std::string() : platform::withTrailingSlash(modelFolder);
    clear();
}

void ImageLocator::clear()
{
    m_indexes.clear();
    m_folders.clear();
    m_inTree.clear();
}

const platform::FolderIndex& ImageLocator::folderIndex(const std::string& folder)
{
    auto& index = m_indexes[folder];
    if (!index)
        index = std::make_unique<platform::FolderIndex>(folder);
    return *index;
}

std::string ImageLocator::resolvedFolder(const std::string& folder)
{
    const auto known = m_folders.find(folder);
    if (known != m_folders.end())
        return known->second;
    std::string found = platform::resolvePathNoCase(platform::withoutFinalSlash(folder));
    // A folder reached with ".." is named by where it really is.
    std::error_code ec;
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

std::string ImageLocator::findInTree(const std::string& path, const std::string& tree)
{
    const std::string name = platform::fileNameOf(path);
    if (name.empty() || name == "." || name == "..")
        return {};
    const std::string folder = resolvedFolder(platform::folderOf(path));
    if (folder.empty() || !folderInTree(folder, tree))
        return {};
    const platform::FolderIndex& index = folderIndex(folder);
    std::string found = index.find(name);
    // A linked file may lead anywhere: it counts only when what it names lies in the tree.
    if (!found.empty() && index.isLink(found) && !platform::liesInFolderTree(found, tree))
        return {};
    return found;
}

LocatedImage ImageLocator::locate(const std::string& footprintFolder, std::string_view text)
{
    const std::string folder = platform::withTrailingSlash(footprintFolder);
    const std::string tree = m_tree.empty() ? folder : m_tree;
    std::string written(text);
    std::replace(written.begin(), written.end(), '\\', '/');
    while (written.rfind("./", 0) == 0)
        written.erase(0, 2);
    const std::string name = platform::fileNameOf(written);
    std::vector<std::string> candidates;
    if (!written.empty() && written.front() == '/')
        candidates.push_back(written);
    else if (!isAbsolute(written))
        candidates.push_back(folder + written);
    candidates.push_back(folder + name);
    const bool ecw = gis::canShowPhotoFormat(".ecw");
    for (const std::string& candidate : candidates)
    {
        if (ecw)
            if (std::string twin = findInTree(platform::changeExtension(candidate, ".ecw"), tree);
                !twin.empty())
                return {twin, true};
        if (std::string found = findInTree(candidate, tree); !found.empty())
            return {found, true};
    }
    return {folder + name, false};
}

} // namespace mx::photos
