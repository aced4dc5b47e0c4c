/*
 * Tells whether a path opens as a vector data set: it picks one driver for the path, opens the
 * file with that driver alone, counts the layers and closes it before judging.
 */
#include "gis/VectorFile.h"

#include "gis/detail/GisFileOpen.h"

#include <gdal_priv.h>

namespace mx::gis
{

bool canOpenVectorFile(const std::string& path, std::string& error)
{
    const auto driver = detail::vectorDriverFor(path, error);
    if (!driver)
        return false;
    GDALDataset* data = detail::openGisFile(path, {*driver}, error);
    if (!data)
        return false;
    const int layers = data->GetLayerCount();
    GDALClose(data);
    if (layers < 1)
    {
        error = "no layer in " + path;
        return false;
    }
    return true;
}

} // namespace mx::gis
