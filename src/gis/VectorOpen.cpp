/*
 * Opens a local vector file read-only through the one driver its extension selects. The name is
 * checked before the disk, and the disk before GDAL is asked. The caller owns the data set
 * returned and must close it.
 */
#include "gis/detail/VectorOpen.h"

#include <cpl_error.h>
#include <gdal_priv.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <mutex>

namespace fs = std::filesystem;

namespace mx::gis::detail
{

namespace
{

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

GDALDataset* openVectorFile(const std::string& path, std::string& error)
{
    const std::string ext = lower(fs::path(path).extension().string());
    const char* driver = ext == ".shp"   ? "ESRI Shapefile"
                         : ext == ".dxf" ? "DXF"
                         : ext == ".kml" ? "KML"
                                         : nullptr;
    if (!driver)
    {
        error = path + "\nis no vector file this program reads (shapefile, DXF or KML).";
        return nullptr;
    }
    const std::string name = lower(path);
    // GDAL reads names that begin with "/vsi" as virtual file systems, some of them remote. rfind
    // from position 0 matches only at the start, so "/data/vsi/a.shp" passes.
    if (name.rfind("/vsi", 0) == 0 || name.find("://") != std::string::npos)
    {
        error = path + "\nwas not opened: only local files are read.";
        return nullptr;
    }
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
    {
        error = path + "\nwas not found.";
        return nullptr;
    }
    static std::once_flag registered;
    std::call_once(registered, [] { GDALAllRegister(); });
    // With a single driver allowed, GDAL does not try others on content that does not fit the
    // extension.
    const char* const allowed[] = {driver, nullptr};
    CPLPushErrorHandler(CPLQuietErrorHandler);
    // Clears any older message, so the text copied below belongs to this open.
    CPLErrorReset();
    GDALDatasetH data =
        GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, allowed, nullptr, nullptr);
    const std::string message = CPLGetLastErrorMsg();
    CPLPopErrorHandler();
    if (!data)
    {
        error = path + "\nwas not opened: it is no readable vector file" +
                (message.empty() ? std::string(".") : " (" + message + ").");
        return nullptr;
    }
    return GDALDataset::FromHandle(data);
}

} // namespace mx::gis::detail
