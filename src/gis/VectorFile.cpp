#include "gis/VectorFile.h"

#include <cpl_error.h>
#include <gdal.h>

#include <mutex>

namespace mx::gis
{

bool canOpenVectorFile(const std::string& path, std::string& error)
{
    static std::once_flag registered;
    std::call_once(registered, [] { GDALAllRegister(); });

    // The drivers' messages go to the caller, never to the console.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    CPLErrorReset();
    GDALDatasetH data =
        GDALOpenEx(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    const std::string message = CPLGetLastErrorMsg();
    CPLPopErrorHandler();

    if (!data)
    {
        error = message.empty() ? "not a readable vector file: " + path : message;
        return false;
    }
    const int layers = GDALDatasetGetLayerCount(data);
    GDALClose(data);
    if (layers < 1)
    {
        error = "no layer in " + path;
        return false;
    }
    return true;
}

} // namespace mx::gis
