#include "core/RoofOrientation.h"

#include "core/VectorMath.h"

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
    using mx::core::toVector;
    const TGIS_Point3D& p0 = points[0];
    const TGIS_Point3D& p1 = points[1];
    const mx::core::Vector3 raw = cross(toVector(p1) - toVector(p0), toVector(points[2]) - toVector(p0));
    if (length(raw) <= 1e-7)
    {
        // No plane: coincident or collinear points.
        tilt = 90.0;
        azimuth = 0.0;
        return;
    }
    mx::core::Vector3 n = mx::core::normalized(raw);
    // A vertical plane keeps its normal as computed; any other is turned to point upward.
    if (std::fabs(n.z) >= 1e-7 && n.z < 0.0)
        n = -n;
    tilt = std::acos(std::fmin(1.0, std::fabs(n.z))) * kDegPerRad;
    azimuth = std::atan2(n.x, n.y) * kDegPerRad;
    // On a nearly flat roof the normal's direction means nothing; the first edge decides.
    if (tilt < 3.0)
        azimuth = edgeAzimuth(p0, p1) + 90.0;
    if (azimuth >= 360.0)
        azimuth -= 360.0;
    else if (azimuth < 0.0)
        azimuth += 360.0;
}
