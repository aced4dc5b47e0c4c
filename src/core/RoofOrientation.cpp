#include "core/RoofOrientation.h"

#include <cmath>

namespace
{

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegPerRad = 180.0 / kPi;

// Azimuth of P1->P2 clockwise from north [deg, 0..360); 0 for coincident points.
double edgeAzimuth(const TGIS_Point3D& a, const TGIS_Point3D& b)
{
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    if (dx == 0.0 && dy == 0.0)
        return 0.0;
    double azimuth = std::atan2(dx, dy) * kDegPerRad;
    if (azimuth < 0.0)
        azimuth += 360.0;
    return azimuth;
}

} // namespace

void CalculateOrientation(const TGIS_Point3D* points, double& tilt, double& azimuth)
{
    const TGIS_Point3D& p0 = points[0];
    const TGIS_Point3D& p1 = points[1];
    const TGIS_Point3D& p2 = points[2];
    const double ux = p1.X - p0.X, uy = p1.Y - p0.Y, uz = p1.Z - p0.Z;
    const double vx = p2.X - p0.X, vy = p2.Y - p0.Y, vz = p2.Z - p0.Z;
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (length <= 1e-7)
    {
        // No plane: coincident or collinear points.
        tilt = 90.0;
        azimuth = 0.0;
        return;
    }
    nx /= length;
    ny /= length;
    nz /= length;
    // A vertical plane keeps its normal as computed; any other is turned to point upward.
    if (std::fabs(nz) >= 1e-7 && nz < 0.0)
    {
        nx = -nx;
        ny = -ny;
        nz = -nz;
    }
    tilt = std::acos(std::fmin(1.0, std::fabs(nz))) * kDegPerRad;
    azimuth = std::atan2(nx, ny) * kDegPerRad;
    // On a nearly flat roof the normal's direction means nothing; the first edge decides.
    if (tilt < 3.0)
        azimuth = edgeAzimuth(p0, p1) + 90.0;
    if (azimuth >= 360.0)
        azimuth -= 360.0;
    else if (azimuth < 0.0)
        azimuth += 360.0;
}
