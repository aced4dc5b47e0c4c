/*
 * Looks up single pixel values of a GeoTIFF by map position. Opening keeps the affine transform
 * from pixels to map coordinates and its inverse; a look-up uses the inverse to find the pixel and
 * reads it under the mutex.
 */
#include "gis/GeoRaster.h"

#include "gis/detail/GisFileOpen.h"

#include <gdal_priv.h>

#include <algorithm>
#include <cmath>

namespace mx::gis
{

std::unique_ptr<GeoRaster> GeoRaster::open(const std::string& path, std::string& error)
{
    GDALDataset* data = detail::openGisFile(path, {detail::GisDriver::GeoTiff}, error);
    if (!data)
        return nullptr;
    std::unique_ptr<GeoRaster> raster(new GeoRaster);
    raster->m_path = path;
    // Stored before the checks below, so that each failing return also closes the data set.
    raster->m_data = data;
    if (data->GetRasterCount() < 1 || data->GetGeoTransform(raster->m_transform) != CE_None ||
        !GDALInvGeoTransform(raster->m_transform, raster->m_inverse))
    {
        error = path + "\nhas no georeferenced band to read.";
        return nullptr; // the destructor closes the data set
    }
    const double* t = raster->m_transform;
    const double w = data->GetRasterXSize(), h = data->GetRasterYSize();
    // The four pixel corners are mapped and their extremes taken, since rows usually run
    // southwards and the grid may be rotated. With t = {10, 0.5, 0, 50, 0, -0.5}, w = 4 and h = 2,
    // x spans 10 to 12 and y 49 to 50.
    const double xs[4] = {t[0], t[0] + w * t[1], t[0] + h * t[2], t[0] + w * t[1] + h * t[2]};
    const double ys[4] = {t[3], t[3] + w * t[4], t[3] + h * t[5], t[3] + w * t[4] + h * t[5]};
    raster->m_extent = {*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
                        *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4)};
    return raster;
}

GeoRaster::~GeoRaster()
{
    if (m_data)
        GDALClose(GDALDataset::ToHandle(m_data));
}

std::optional<double> GeoRaster::valueAt(double x, double y) const
{
    // NaN would pass every range comparison below and reach the cast to int, which is undefined
    // for it.
    if (!std::isfinite(x) || !std::isfinite(y))
        return std::nullopt;
    const double column = m_inverse[0] + x * m_inverse[1] + y * m_inverse[2];
    const double row = m_inverse[3] + x * m_inverse[4] + y * m_inverse[5];
    std::lock_guard lock(m_mutex);
    // Tested before the cast, which cuts towards zero and would turn column -0.4 into 0. The far
    // edges are outside: with 4 columns, 3.9 reads column 3 and 4.0 gives nothing.
    if (column < 0 || row < 0 || column >= m_data->GetRasterXSize() || row >= m_data->GetRasterYSize())
        return std::nullopt;
    GDALRasterBand* band = m_data->GetRasterBand(1);
    double value = 0;
    if (band->RasterIO(GF_Read, static_cast<int>(column), static_cast<int>(row), 1, 1, &value, 1, 1,
                       GDT_Float64, 0, 0, nullptr) != CE_None)
        return std::nullopt;
    int hasNoData = 0;
    const double noData = band->GetNoDataValue(&hasNoData);
    if (!std::isfinite(value) ||
        (hasNoData && (value == noData || (std::isnan(noData) && std::isnan(value)))))
        return std::nullopt;
    return value;
}

} // namespace mx::gis
