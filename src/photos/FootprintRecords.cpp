#include "photos/FootprintRecords.h"

#include "gis/PhotoFormats.h"
#include "platform/ImageFile.h"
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

double numberAt(const gis::GisShape& shape, int field)
{
    if (field < 0 || field >= static_cast<int>(shape.values.size()))
        return 0.0;
    const double value = shape.values[static_cast<std::size_t>(field)].number;
    return std::isfinite(value) ? value : 0.0;
}

// A whole number as an integer attribute gives it: rounded, within the range of int.
int integerAt(const gis::GisShape& shape, int field)
{
    const double value = std::round(numberAt(shape, field));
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

OBLIQUE obliqueFromShape(const gis::GisShape& shape, const FootprintSchema& schema,
                         const std::string& imagePath, double cameraCentreOffset)
{
    OBLIQUE o;
    o.PseudoGlobalUid = -9;
    o.PseudoIndex = -9;
    o.Proj = imagePath;
    o.IsHidden = shape.hidden;
    if (schema.date >= 0 && schema.date < static_cast<int>(shape.values.size()))
        if (const auto date = gis::dateOf(shape.values[static_cast<std::size_t>(schema.date)]))
        {
            o.Year = date->year;
            o.Month = date->month;
            o.Day = date->day;
        }
    o.MMount = schema.camera >= 0 ? integerAt(shape, schema.camera) : 0;
    o.RotationDeg = integerAt(shape, schema.rotation);
    if (schema.k1 >= 0)
    {
        o.RadialK1 = numberAt(shape, schema.k1);
        o.RadialK2 = numberAt(shape, schema.k2);
        o.RadialK3 = numberAt(shape, schema.k3);
    }
    o.Azimuth = integerAt(shape, schema.azimuth);
    o.Ravia = integerAt(shape, schema.ravia);
    o.Width = integerAt(shape, schema.width);
    o.Height = integerAt(shape, schema.height);
    o.fpc = static_cast<float>(numberAt(shape, schema.fpc));
    o.QW_mm = static_cast<float>(numberAt(shape, schema.sensorWidth));
    o.Qxorg = numberAt(shape, schema.xOrg) - cameraCentreOffset;
    o.Qyorg = numberAt(shape, schema.yOrg) - cameraCentreOffset;
    o.Qzorg = static_cast<float>(numberAt(shape, schema.zOrg) - cameraCentreOffset);
    o.Qxtarg = numberAt(shape, schema.xTarget);
    o.Qytarg = numberAt(shape, schema.yTarget);
    o.Qztarg = static_cast<float>(numberAt(shape, schema.zTarget));
    o.Incl = schema.inclination >= 0 ? integerAt(shape, schema.inclination) : 45;
    if (o.Qxtarg != 0)
        o.Incl = inclinationOf(o.Qxorg, o.Qyorg, o.Qzorg, o.Qxtarg, o.Qytarg, o.Qztarg);
    o.PrincipalXOffset = numberAt(shape, schema.principalX);
    o.PrincipalYOffset = numberAt(shape, schema.principalY);
    double* const q[9] = {&o.q11, &o.q12, &o.q13, &o.q21, &o.q22, &o.q23, &o.q31, &o.q32, &o.q33};
    for (int i = 0; i < 9; ++i)
        *q[i] = numberAt(shape, schema.q[i]);
    if (!shape.parts.empty())
    {
        const auto& ring = shape.parts.front();
        for (std::size_t j = 0; j < 4 && j < ring.size(); ++j)
        {
            o.FPX[j] = ring[j].x;
            o.FPY[j] = ring[j].y;
            o.FPZ[j] = ring[j].z;
        }
    }
    setPictureConstants(o);
    if (!shape.extent.isEmpty())
    {
        o.OX0 = shape.extent.XMin;
        o.OX1 = shape.extent.XMax;
        o.OY0 = shape.extent.YMin;
        o.OY1 = shape.extent.YMax;
    }
    return o;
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
