#pragma once
// For the GIS library's own code only: keeping the drivers' messages off the console, and closing
// a data set when its owner goes. Included only by src/gis/*.cpp.

#include <cpl_error.h>
#include <gdal_priv.h>

#include <memory>
#include <string>

namespace mx::gis::detail
{

// Keeps the drivers' messages away from the console while it lives; lastMessage() gives the
// latest one.
class QuietErrors
{
public:
    QuietErrors()
    {
        CPLPushErrorHandler(CPLQuietErrorHandler);
        CPLErrorReset();
    }
    ~QuietErrors() { CPLPopErrorHandler(); }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;
    static std::string lastMessage(const std::string& fallback)
    {
        const std::string message = CPLGetLastErrorMsg();
        return message.empty() ? fallback : message;
    }
};

struct DatasetCloser
{
    void operator()(GDALDataset* data) const { GDALClose(data); }
};
using DatasetPtr = std::unique_ptr<GDALDataset, DatasetCloser>;

} // namespace mx::gis::detail
