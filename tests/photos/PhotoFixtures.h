#pragma once
// Photos and geoid rasters for the photo tests: small JPEGs tagged by exiftool itself, and
// GeoTIFFs written by GDAL's GTiff driver from a grid of values.

#include <string>
#include <vector>

namespace test
{

// Writes a 16 x 8 JPEG at path (parent folders made) and, with tags, has exiftool write them
// ("-Model=M3E", "-GPSLatitude=47.5", ...) in place. Returns path.
std::string writeTaggedPhoto(const std::string& path, const std::vector<std::string>& tags = {});

// exiftool's tags for a drone photo at lat, lon [deg] with its absolute altitude [m] and gimbal
// yaw and pitch [deg].
std::vector<std::string> droneTags(double lat_deg, double lon_deg, double absoluteAltitude_m, double yaw_deg,
                                   double pitch_deg);

// Writes a GeoTIFF in longitude and latitude (EPSG:4326) whose rows (north first) hold values,
// cells of cell_deg from (west_deg, south_deg); noData marks cells without a value.
void writeGeoTiff(const std::string& path, double west_deg, double south_deg, double cell_deg,
                  const std::vector<std::vector<double>>& rows, double noData = -9999);

} // namespace test
