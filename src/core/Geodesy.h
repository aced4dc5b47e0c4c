#pragma once
// Project positions in a model's coordinate system as latitude and longitude and back, through
// the system's own geographic coordinates (longitude x, latitude y, degrees).

#include "gis/CoordinateSystem.h"

#include <string>

namespace mx::core
{

// Latitude and longitude [deg] of a project position; both 0 when cs is empty or the position
// cannot be converted.
void projectToLatLon(const mx::gis::CoordinateSystem& cs, double east, double north, double& lat_deg,
                     double& lon_deg);
// The project position of a latitude and longitude [deg]; both 0 when cs is empty or the
// position cannot be converted.
void latLonToProject(const mx::gis::CoordinateSystem& cs, double lat_deg, double lon_deg, double& east,
                     double& north);
// Latitude and longitude as one text, latitude first, separated by one blank
// ("32°04'06.85"N 35°07'07.57"E").
std::string latLonText(double lat_deg, double lon_deg);

} // namespace mx::core
