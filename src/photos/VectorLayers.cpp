/*
 * Turns file paths into layer names and creates, copies, merges and writes vector layers.
 * StripPoints gives the name under which GenNewLayer replaces a layer in the work area; its caller
 * fills that layer and hands it to SaveLayer. These functions label layers from the global EPSG or
 * GlobalCS, while mergeVectorFiles takes its coordinate system as an argument and reports only
 * through error, leaving the message box to MergeShapeFilesFromTS.
 */
#include "photos/VectorLayers.h"

#include "gis/LayerExport.h"
#include "platform/FileLookup.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"

#include <algorithm>
#include <cctype>

namespace
{

constexpr const char* kFootprintFileName = "slantorslantor.shp";
constexpr std::string_view kDroneFolders[] = {"SEPARATED-DRONE\\", "SEPARATED-DRONE/"};

bool isSeparator(char c)
{
    return c == '\\' || c == '/' || c == ':';
}

std::string lastComponent(const std::string& path)
{
    // The reverse search stops at the last separator, and base() points just past it: "C:\a\b.shp"
    // gives "b.shp". Without a separator base() is the start, so the whole text comes back.
    const auto end = std::find_if(path.rbegin(), path.rend(), isSeparator);
    return std::string(end.base(), path.end());
}

std::string lowerCased(std::string text)
{
    // The unsigned char parameter keeps bytes above 127 non-negative; passing a negative char to
    // tolower is undefined.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

std::string StripPoints(const std::string& path)
{
    // This test comes first so that a finished name survives a second pass: "Drone_A\B" would
    // otherwise be cut to "B".
    if (path.rfind("Drone_", 0) == 0)
        return path;
    if (!mx::platform::equalsNoCase(lastComponent(path), kFootprintFileName))
        return lastComponent(path);
    // The folder is matched with its letter case, unlike the file name. When neither spelling
    // occurs, the whole-path name below is used.
    for (const std::string_view folder : kDroneFolders)
        if (const std::size_t at = path.find(folder); at != std::string::npos)
        {
            // Only the 99 characters after the folder are searched for the last separator, which
            // bounds the name. A footprint file directly in the folder leaves no separator and
            // gives just "Drone_".
            std::string rest = path.substr(at + folder.size()).substr(0, 99);
            const std::size_t last = rest.find_last_of("\\/");
            return "Drone_" + (last == std::string::npos ? std::string() : rest.substr(0, last));
        }
    std::string name = path;
    // For example "D:\s1\slantorslantor.shp" becomes "D!#s1#slantorslantor$shp".
    for (char& c : name)
        c = c == '.' ? '$' : c == '\\' || c == '/' ? '#' : c == ':' ? '!' : c;
    return name;
}

mx::gis::VectorLayer& GenNewLayer(mx::photos::GisWorkArea& viewer, const std::string& name)
{
    mx::gis::VectorLayer& layer = viewer.replaceNewLayer(StripPoints(name));
    // Takes the error text of an unknown code, which is dropped: the layer is still returned.
    std::string unknown;
    if (EPSG > 0)
        layer.cs = mx::gis::CoordinateSystem::fromEpsg(EPSG, unknown);
    return layer;
}

bool SaveLayer(const mx::gis::VectorLayer& layer, const std::string& path, std::string& error)
{
    return mx::gis::saveLayer(layer, path, GlobalCS, error);
}

bool SaveParams(const mx::gis::VectorLayer& layer, const std::string& path, std::string& error)
{
    return mx::gis::writeStyleFile(layer, path, error);
}

bool LayerToLayerWKT(const mx::gis::VectorLayer& source, mx::gis::VectorLayer& target, const std::string& wkt,
                     std::string& error)
{
    mx::gis::CoordinateSystem cs;
    // The text is parsed before target is touched, so a failure leaves target wholly unchanged.
    if (!wkt.empty())
    {
        cs = mx::gis::CoordinateSystem::fromWkt(wkt, error);
        if (!cs)
            return false;
    }
    if (target.type != source.type)
        target.shapes.clear(); // a layer holds one kind of shape
    target.type = source.type;
    target.hasM = source.hasM;
    target.fields = source.fields;
    // Shapes already in target keep their values by position, not by field name: going from two
    // fields to three adds one default value to each. This needs the new field list to be in
    // place.
    for (auto& shape : target.shapes)
        shape.values.resize(target.fields.size());
    target.shapes.insert(target.shapes.end(), source.shapes.begin(), source.shapes.end());
    target.style = source.style;
    if (cs)
        target.cs = cs;
    return true;
}

namespace mx::photos
{

int mergeVectorFiles(const std::vector<std::string>& paths, const std::string& output,
                     const gis::CoordinateSystem& cs, std::string& error)
{
    if (paths.size() < 2)
    {
        error = " At least two files needed ";
        return 0;
    }
    // A path that cannot be resolved is passed on as given, so the reader is the one to report it.
    auto found = [](const std::string& path)
    {
        const std::string existing = platform::resolvePathNoCase(path);
        return existing.empty() ? path : existing;
    };
    gis::VectorLayer base;
    if (!gis::readVectorLayer(found(paths.front()), base, nullptr, error))
        return 0;
    for (std::size_t i = 1; i < paths.size(); ++i)
    {
        gis::VectorLayer more;
        if (!gis::readVectorLayer(found(paths[i]), more, nullptr, error))
            return 0;
        // The merged kind is that of the earliest file that has a known one.
        if (base.type == gis::ShapeType::Unknown)
            base.type = more.type;
        for (gis::VectorShape& shape : more.shapes)
        {
            // The values of the base file's fields, by name; fields the base lacks are dropped.
            std::vector<gis::FieldValue> values(base.fields.size());
            // With base fields A, B and further fields B, C, the row (7, 9) becomes (default, 7).
            // The size check covers rows shorter than their field list.
            for (std::size_t f = 0; f < base.fields.size(); ++f)
                if (const int from = more.fieldIndex(base.fields[f].name);
                    from >= 0 && from < static_cast<int>(shape.values.size()))
                    values[f] = shape.values[static_cast<std::size_t>(from)];
            shape.values = std::move(values);
            base.shapes.push_back(std::move(shape));
        }
    }
    // The file name in lower case, as the merge has always named it; the folder stays as it is.
    const std::string target = platform::folderOf(output) + lowerCased(platform::fileNameOf(output));
    // Writing starts only after every input has been read, so an unreadable file leaves the output
    // untouched.
    if (!gis::saveLayer(base, target, cs, error))
        return 0;
    // At least 2 here, which lets callers take 0 as failure.
    return static_cast<int>(paths.size());
}

} // namespace mx::photos

int MergeShapeFilesFromTS(const std::vector<std::string>& paths, const std::string& output)
{
    std::string error;
    const int merged = mx::photos::mergeVectorFiles(paths, output, GlobalCS, error);
    if (merged == 0)
        ShowMessage(error);
    return merged;
}
