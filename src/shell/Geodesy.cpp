#include "shell/Geodesy.h"

#include "core/Geodesy.h"
#include "engine/ov3dx.h"
#include "shell/ModelState.h"

#include <cmath>

namespace
{
// The vertical search segment spans this many local units above and below the origin.
constexpr double kSearchHalfHeight = 9999.0;

// The first surface point met on the vertical segment at (x, y) from z0 to z1 (local frame).
bool firstHitOnVertical(double x, double y, double z0, double z1, double& hitZ)
{
    double from[3] = {x, y, z0}, to[3] = {x, y, z1}, hit[3];
    if (Ov3d_Get_Line_Mesh_Intersection_Point(from, to, 0.0, hit, 0) <= 0)
        return false;
    hitZ = hit[2];
    return true;
}
} // namespace

bool isPlausibleCoordinate(double value)
{
    return std::isfinite(value) && std::fabs(value) <= kLargestPlausibleCoordinate;
}

double OC(int axis)
{
    if (axis < 0 || axis > 2)
        return 0.0;
    return OriginalobjectCenter[axis] + Offset[axis];
}

void GPSEastNorth2LatLon(double East, double North, double& Lat, double& Lon)
{
    mx::core::projectToLatLon(GlobalCS, East, North, Lat, Lon);
}

void GPSLatLon2EastNorth(double Lat, double Lon, double& East, double& North)
{
    mx::core::latLonToProject(GlobalCS, Lat, Lon, East, North);
}

std::string EastNorth2String(double East, double North)
{
    double lat = 0, lon = 0;
    GPSEastNorth2LatLon(East, North, lat, lon);
    return mx::core::latLonText(lat, lon);
}

double GetZFromXY(double X, double Y)
{
    double z = 0;
    // Downwards, so the first hit is the highest surface (a roof, not the ground under it).
    if (!firstHitOnVertical(X - OC(0), Y - OC(1), kSearchHalfHeight, -kSearchHalfHeight, z))
        return kNoSurfaceZ;
    return z + OC(2);
}

double GetZFromXYLocal(double X, double Y)
{
    double z = 0;
    // Upwards, so the first hit is the lowest surface.
    if (!firstHitOnVertical(X, Y, -kSearchHalfHeight, kSearchHalfHeight, z))
        return kNoSurfaceZ;
    return z;
}
