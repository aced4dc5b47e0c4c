/*
 * Converts positions through the coordinate system's own geographic coordinates and formats them
 * as text, keeping no state between calls.
 */
#include "core/Geodesy.h"

#include "gis/DegreeText.h"

namespace mx::core
{

void projectToLatLon(const mx::gis::CoordinateSystem& cs, double east, double north, double& lat_deg,
                     double& lon_deg)
{
    // Set first, so both early exit and failed conversion leave zeros.
    lat_deg = 0.0;
    lon_deg = 0.0;
    if (!cs)
        return;
    if (const auto geographic = cs.ToGeocs({east, north}))
    {
        lon_deg = geographic->x;
        lat_deg = geographic->y;
    }
}

void latLonToProject(const mx::gis::CoordinateSystem& cs, double lat_deg, double lon_deg, double& east,
                     double& north)
{
    east = 0.0;
    north = 0.0;
    if (!cs)
        return;
    // Longitude goes first because it is the x of the geographic pair.
    if (const auto projected = cs.FromGeocs({lon_deg, lat_deg}))
    {
        east = projected->x;
        north = projected->y;
    }
}

std::string latLonText(double lat_deg, double lon_deg)
{
    // The text functions are given radians: 180 degrees becomes about 3.14159.
    constexpr double kDegToRad = 0.017453292519943295;
    return mx::gis::GisLatitudeToStr(lat_deg * kDegToRad) + " " +
           mx::gis::GisLongitudeToStr(lon_deg * kDegToRad);
}

} // namespace mx::core
