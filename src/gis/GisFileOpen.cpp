#include "gis/detail/GisFileOpen.h"
#include "gis/detail/SpatialReference.h"
#include "platform/LineReader.h"

#include <cpl_error.h>
#include <gdal_priv.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string_view>
#include <vector>

#include <dirent.h>

namespace fs = std::filesystem;

namespace mx::gis::detail
{

namespace
{

struct DriverInfo
{
    GisDriver driver;
    const char* gdalName;
    const char* userName;
    bool raster;
};

constexpr DriverInfo kDrivers[] = {
    {GisDriver::Shapefile, "ESRI Shapefile", "shapefile", false},
    {GisDriver::Dxf, "DXF", "DXF file", false},
    {GisDriver::Kml, "KML", "KML file", false},
    {GisDriver::GeoTiff, "GTiff", "GeoTIFF picture", true},
    {GisDriver::Jpeg2000, "JP2OpenJPEG", "JPEG 2000 picture", true},
};

const DriverInfo& infoOf(GisDriver driver)
{
    for (const auto& info : kDrivers)
        if (info.driver == driver)
            return info;
    return kDrivers[0];
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// GDAL reads names beginning with "/vsi" through its virtual file systems (web addresses among
// them) and takes some address forms as network sources of their own.
bool namesVirtualOrNetworkSource(const std::string& path)
{
    const std::string name = lower(path);
    return name.rfind("/vsi", 0) == 0 || name.find("://") != std::string::npos;
}

// A file that begins like a text of references (XML of a virtual data set) or names an address.
bool looksLikeReferences(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    size_t start = head.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    while (start < head.size() && std::isspace(static_cast<unsigned char>(head[start])))
        ++start;
    return (start < head.size() && head[start] == '<') || namesVirtualOrNetworkSource(head);
}

// True for what reading would block on for ever or without end: a pipe, a socket or a device.
bool isSpecialFile(const fs::file_status& status)
{
    return fs::is_fifo(status) || fs::is_socket(status) || fs::is_character_file(status) ||
           fs::is_block_file(status);
}

// The companions the drivers read whole as text: a shapefile's ".prj", ".cpg" and ".qpj", a
// picture's ".aux.xml", world file and RPC text. A few kilobytes each where they are real; this
// many bytes hold any real one, and more are never read.
constexpr std::size_t kMaxTextCompanionBytes = std::size_t(16) << 20;

bool isTextCompanion(const std::string& lowered)
{
    for (const char* ending : {".prj", ".cpg", ".qpj", ".xml", ".tfw", ".tifw", ".tiffw", ".wld", ".j2w",
                               "_rpc.txt", ".rpb", ".imd"})
        if (lowered.ends_with(ending))
            return true;
    return false;
}

// The drivers read more than the file named: a shapefile's ".shx", ".dbf", ".prj", ".cpg" and
// its index files, a picture's ".aux.xml", ".tfw", ".wld", ".ovr", ".msk" and "_rpc.txt". Every
// entry of the folder whose name begins with the file's own name up to its extension (any case)
// is such a companion. Returns why the first one that may not be read cannot (its path and the
// cause): a pipe, a socket or a device (links followed), or a text companion that the bounded
// reader refuses (larger than kMaxTextCompanionBytes, whatever size it claims, as a sparse file or
// a link into /proc). Empty when every companion may be read.
std::string companionFaultOf(const fs::path& file)
{
    const std::string stem = lower(file.stem().string());
    const std::string prefix = stem + ".", rpc = stem + "_rpc.txt";
    const std::string own = file.filename().string();
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    // Names are compared in place as readdir gives them: the folder of a footprint file may hold
    // tens of thousands of photos.
    auto startsNoCase = [](std::string_view name, std::string_view start)
    {
        return name.size() >= start.size() &&
               std::equal(
                   start.begin(), start.end(), name.begin(),
                   [](char a, char b)
                   { return static_cast<unsigned char>(a) == std::tolower(static_cast<unsigned char>(b)); });
    };
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return {};
    std::string found;
    while (const dirent* entry = ::readdir(dir))
    {
        const std::string_view name = entry->d_name;
        if (name == "." || name == ".." || name == own ||
            (!startsNoCase(name, prefix) && !(name.size() == rpc.size() && startsNoCase(name, rpc))))
            continue;
        const fs::path path = folder / std::string(name);
        std::error_code statusError;
        const fs::file_status status = fs::status(path, statusError);
        if (!statusError && isSpecialFile(status))
        {
            found = path.string() +
                    " of its set is a pipe or a device, not a plain file, and reading it would never end";
            break;
        }
        std::string bytes, why;
        if (!statusError && fs::is_regular_file(status) && isTextCompanion(lower(std::string(name))) &&
            !mx::platform::readRegularFile(path.string(), kMaxTextCompanionBytes, bytes, why))
        {
            found = path.string() + " of its set " + why;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

std::string formatNames(std::initializer_list<GisDriver> drivers)
{
    std::string names;
    for (GisDriver driver : drivers)
        names += (names.empty() ? "" : " or ") + std::string(infoOf(driver).userName);
    return names;
}

} // namespace

void registerGisDrivers()
{
    static std::once_flag registered;
    std::call_once(registered,
                   []
                   {
                       keepProjOffline();
                       GDALAllRegister();
                   });
}

std::optional<GisDriver> driverForExtension(const std::string& path)
{
    const std::string ext = lower(fs::path(path).extension().string());
    if (ext == ".shp")
        return GisDriver::Shapefile;
    if (ext == ".dxf")
        return GisDriver::Dxf;
    if (ext == ".kml")
        return GisDriver::Kml;
    if (ext == ".tif" || ext == ".tiff")
        return GisDriver::GeoTiff;
    if (ext == ".jp2")
        return GisDriver::Jpeg2000;
    return std::nullopt;
}

std::optional<GisDriver> vectorDriverFor(const std::string& path, std::string& error)
{
    const auto driver = driverForExtension(path);
    if (driver && !infoOf(*driver).raster)
        return driver;
    error = path + "\nis no vector file this program reads (shapefile, DXF or KML).";
    return std::nullopt;
}

GDALDataset* openGisFile(const std::string& path, std::initializer_list<GisDriver> drivers,
                         std::string& error)
{
    const std::string wanted = formatNames(drivers);
    if (path.empty() || drivers.size() == 0)
    {
        error = "No file to open";
        return nullptr;
    }
    if (namesVirtualOrNetworkSource(path))
    {
        error = path +
                "\nwas not opened: it names a web address or a virtual file system, and only local files "
                "are read.";
        return nullptr;
    }
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status))
    {
        error = path + "\nwas not found.";
        return nullptr;
    }
    if (!fs::is_regular_file(status))
    {
        error = path + "\nwas not opened: it is not a plain file.";
        return nullptr;
    }
    if (const std::string fault = companionFaultOf(path); !fault.empty())
    {
        error =
            path + "\nwas not opened: the file " + fault + ". Remove it or replace it with the real file.";
        return nullptr;
    }

    registerGisDrivers();
    unsigned flags = GDAL_OF_READONLY;
    std::vector<const char*> allowed;
    for (GisDriver driver : drivers)
    {
        const DriverInfo& info = infoOf(driver);
        allowed.push_back(info.gdalName);
        flags |= info.raster ? GDAL_OF_RASTER : GDAL_OF_VECTOR;
    }
    allowed.push_back(nullptr);

    CPLPushErrorHandler(CPLQuietErrorHandler);
    CPLErrorReset();
    GDALDatasetH data = GDALOpenEx(path.c_str(), flags, allowed.data(), nullptr, nullptr);
    const std::string message = CPLGetLastErrorMsg();
    CPLPopErrorHandler();
    if (data)
        return GDALDataset::FromHandle(data);

    if (looksLikeReferences(path))
        error =
            path + "\nwas not opened: it is no " + wanted +
            " but a text naming other files or web addresses (a virtual data set), which is never followed. "
            "Replace it with a real " +
            wanted + ".";
    else
        error = path + "\nwas not opened: it is no readable " + wanted +
                (message.empty() ? std::string(".") : " (" + message + ").");
    return nullptr;
}

} // namespace mx::gis::detail
