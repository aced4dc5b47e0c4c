#include "photos/FootprintRecords.h"

#include "gis/PhotoFormats.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <cctype>
#include <cmath>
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

bool climbs(const std::string& relative)
{
    std::size_t start = 0;
    while (start <= relative.size())
    {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        if (relative.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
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

void ImageLocator::clear()
{
    m_indexes.clear();
    m_folders.clear();
}

const platform::FolderIndex& ImageLocator::folderIndex(const std::string& folder)
{
    auto& index = m_indexes[folder];
    if (!index)
        index = std::make_unique<platform::FolderIndex>(folder);
    return *index;
}

std::string ImageLocator::resolvedFolder(const std::string& folder, const std::string& relativeFolder)
{
    if (relativeFolder.empty())
        return folder;
    const std::string asked = folder + relativeFolder;
    const auto known = m_folders.find(asked);
    if (known != m_folders.end())
        return known->second;
    std::string found = platform::resolvePathNoCase(platform::withoutFinalSlash(asked));
    if (!found.empty())
        found = platform::withTrailingSlash(found);
    m_folders.emplace(asked, found);
    return found;
}

std::string ImageLocator::findNoCase(const std::string& folder, const std::string& relative)
{
    const std::string relativeFolder = platform::folderOf(relative);
    const std::string name = platform::fileNameOf(relative);
    const std::string resolved = resolvedFolder(folder, relativeFolder);
    return resolved.empty() || name.empty() ? std::string() : folderIndex(resolved).find(name);
}

LocatedImage ImageLocator::locate(const std::string& footprintFolder, std::string_view text)
{
    const std::string folder = platform::withTrailingSlash(footprintFolder);
    std::string relative(text);
    std::replace(relative.begin(), relative.end(), '\\', '/');
    while (relative.rfind("./", 0) == 0)
        relative.erase(0, 2);
    if (isAbsolute(text) || climbs(relative))
        relative = platform::fileNameOf(relative);
    LocatedImage image{folder + relative, false};
    if (gis::canShowPhotoFormat(".ecw"))
        if (std::string twin = findNoCase(folder, platform::changeExtension(relative, ".ecw")); !twin.empty())
            return {twin, true};
    if (std::string found = findNoCase(folder, relative); !found.empty())
        image = {found, true};
    return image;
}

} // namespace mx::photos
