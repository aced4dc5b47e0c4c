#pragma once
// A georeferenced raster (a GeoTIFF) opened for look-ups of single values: the first band's
// value at a map position, in the raster's own coordinates (for the geoid rasters longitude and
// latitude in degrees). Safe to use from several threads; each look-up reads one pixel.

#include "gis/MapView.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>

class GDALDataset;

namespace mx::gis
{

class GeoRaster
{
public:
    // Opens the GeoTIFF at path read-only. nullptr, with error set to a text for the user that
    // names the file, when it is missing, no GeoTIFF or not georeferenced.
    static std::unique_ptr<GeoRaster> open(const std::string& path, std::string& error);
    ~GeoRaster();
    GeoRaster(const GeoRaster&) = delete;
    GeoRaster& operator=(const GeoRaster&) = delete;

    const std::string& path() const { return m_path; }
    // The area the pixels cover, in the raster's coordinates.
    const MapExtent& extent() const { return m_extent; }
    // The first band's value of the pixel holding (x, y); nullopt outside the raster, on the
    // band's no-data value or when the pixel cannot be read.
    std::optional<double> valueAt(double x, double y) const;

private:
    GeoRaster() = default;

    std::string m_path;
    GDALDataset* m_data = nullptr;
    double m_transform[6] = {};
    double m_inverse[6] = {};
    MapExtent m_extent;
    mutable std::mutex m_mutex; // a GDAL data set is read by one thread at a time
};

} // namespace mx::gis
