#include "core/Geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
constexpr double kPi = std::numbers::pi;
constexpr float kPiF = std::numbers::pi_v<float>;
constexpr double kDegPerRad = 180.0 / kPi;
constexpr double kRadPerDeg = 0.017453292519943295;

// Azimuth of the offset (dx, dy) in single precision by quadrant, with dy = 0 reaching 90 or 270
// through atan(inf). The caller handles dx = dy = 0.
float azimuthSingle(float dx, float dy)
{
    const float a = std::atan(std::fabs(dx / dy));
    float angle;
    if (dy > 0)
        angle = dx >= 0 ? a : 2.0f * kPiF - a;
    else
        angle = dx < 0 ? kPiF + a : kPiF - a;
    float azimuth = 180.0f * angle / kPiF;
    if (azimuth < 0.0f)
        azimuth += 360.0f;
    // A tiny negative dx rounds 2*pi - a up to a full turn; keep the result in [0, 360).
    if (azimuth >= 360.0f)
        azimuth -= 360.0f;
    return azimuth;
}
} // namespace

double distance(double x1, double y1, double x2, double y2)
{
    return std::hypot(x2 - x1, y2 - y1);
}

double distance(double x1, double y1, double z1, double x2, double y2, double z2)
{
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1) + (z2 - z1) * (z2 - z1));
}

double azimD(double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1, dy = y2 - y1;
    if (dy == 0)
        return dx > 0 ? 90.0 : (dx < 0 ? 270.0 : 0.0);
    const double a = std::atan(std::fabs(dx / dy));
    double angle;
    if (dy > 0)
        angle = dx >= 0 ? a : 2.0 * kPi - a;
    else
        angle = dx > 0 ? kPi - a : kPi + a;
    const double azimuth = angle * 180.0 / kPi;
    return azimuth >= 360.0 ? azimuth - 360.0 : azimuth;
}

float AzimuthFromXYZ(double xorg, double yorg, double zorg, double X, double Y, double Z, double& Incl)
{
    // The differences are taken in double and then stored in single precision, so project
    // coordinates near 1e6 keep their centimetres.
    const float dx = static_cast<float>(X - xorg), dy = static_cast<float>(Y - yorg);
    Incl = std::atan((Z - zorg) / (std::hypot(X - xorg, Y - yorg) + 0.01)) * kDegPerRad;
    if (dx == 0.0f && dy == 0.0f)
        return 0.0f; // straight above or below: no direction in plan
    return azimuthSingle(dx, dy);
}

float AzimuthFromOPK(double /*xorg*/, double /*yorg*/, double /*zorg*/, double omegaIn, double phiIn,
                     double /*kappaIn*/, double& Incl)
{
    // Only the third row of the rotation matrix turns the image axis (0, 0, 1); kappa spins the
    // photo about that axis and does not move it. The camera position does not change the result.
    const float omega = static_cast<float>(-omegaIn * kRadPerDeg);
    const float phi = static_cast<float>(-phiIn * kRadPerDeg);
    const float q31 = std::sin(phi);
    const float q32 = -std::sin(omega) * std::cos(phi);
    const float q33 = std::cos(omega) * std::cos(phi);
    if (q33 == 0.0f)
    {
        // A horizontal axis never reaches the point below the camera: its direction is the answer.
        Incl = 0.0;
        return (q31 == 0.0f && q32 == 0.0f) ? 0.0f : azimuthSingle(q31, q32);
    }
    // Offset of the axis point 10 units below the camera; dividing by |q33| negates it for an
    // axis that looks up.
    float ox = 10.0f * q31 / std::fabs(q33);
    float oy = 10.0f * q32 / std::fabs(q33);
    if (ox == 0.0f)
        ox = 1.0f;
    if (oy == 0.0f)
        oy = 1.0f;
    Incl = -std::atan(10.0 / (std::hypot(double(ox), double(oy)) + 0.01)) * kDegPerRad;
    return azimuthSingle(ox, oy);
}

double XYZFromOPK(double xorg, double yorg, double zorg, double omegaIn, double phiIn, double /*kappaIn*/,
                  double fpc, double& X, double& Y, double& Z)
{
    // The image vector (0, 0, fpc) through the rotation matrix needs only its third row.
    const double omega = -omegaIn * kRadPerDeg;
    const double phi = -phiIn * kRadPerDeg;
    const double ta = std::sin(phi) * fpc;
    const double tb = -std::sin(omega) * std::cos(phi) * fpc;
    const double tc = std::cos(omega) * std::cos(phi) * fpc;
    // cos(90 deg) is 6e-17, not 0: an axis within 1e-9 rad of horizontal counts as horizontal
    // rather than giving a point 1e16 units away.
    if (std::fabs(tc) <= 1e-9 * std::sqrt(ta * ta + tb * tb + tc * tc))
    {
        X = xorg;
        Y = yorg;
        Z = zorg;
        return 0.0;
    }
    const double h = tc < 0 ? -1.0 : 1.0;
    X = xorg + h * ta / tc;
    Y = yorg + h * tb / tc;
    Z = zorg + h;
    return distance(xorg, yorg, zorg, X, Y, Z);
}

void DAzim(double x0, double y0, float dist, float azDeg, double& xx, double& yy)
{
    const float angle = static_cast<float>(azDeg * kPi / 180.0);
    xx = x0 + dist * std::cos(kPi / 2.0 - angle);
    yy = y0 + dist * std::sin(kPi / 2.0 - angle);
}

bool interpolate(double x1, double y1, double z1, double x2, double y2, double z2, double dd, double& x0,
                 double& y0, double& z0)
{
    const double length = distance(x1, y1, z1, x2, y2, z2);
    if (length == 0 || dd > length)
        return false;
    const double f = dd / length;
    x0 = x1 + f * (x2 - x1);
    y0 = y1 + f * (y2 - y1);
    z0 = z1 + f * (z2 - z1);
    return true;
}

bool interpolate(double x1, double y1, double x2, double y2, double dd, double& x0, double& y0)
{
    const double length = distance(x1, y1, x2, y2);
    if (length == 0)
        return false;
    const double f = dd / length;
    x0 = x1 + f * (x2 - x1);
    y0 = y1 + f * (y2 - y1);
    return true;
}

bool extrapolate(double x1, double y1, double x2, double y2, double dd, double& x0, double& y0)
{
    const double length = distance(x1, y1, x2, y2);
    if (length == 0)
        return false;
    const double f = (length + dd) / length;
    x0 = x1 + f * (x2 - x1);
    y0 = y1 + f * (y2 - y1);
    return true;
}

bool extrapolate(double x1, double y1, double z1, double x2, double y2, double z2, double dd, double& x0,
                 double& y0, double& z0)
{
    const double length = distance(x1, y1, z1, x2, y2, z2);
    if (length == 0)
        return false;
    const double f = (length + dd) / length;
    x0 = x1 + f * (x2 - x1);
    y0 = y1 + f * (y2 - y1);
    z0 = z1 + f * (z2 - z1);
    return true;
}

double x3y3dd(double x1, double y1, double x2, double y2, double x3, double y3, double& x0, double& y0)
{
    const double dx = x2 - x1, dy = y2 - y1;
    const double a = dx * dx, b = dy * dy;
    if (a + b < 1e-7)
    {
        x0 = x1;
        y0 = y1;
        return -99999.0;
    }
    x0 = (dx * dy * (y3 - y1) + b * x1 + a * x3) / (a + b);
    y0 = (dx * dy * (x3 - x1) + a * y1 + b * y3) / (a + b);
    return distance(x3, y3, x0, y0);
}

void x3y3dDouble(double x1, double y1, double x2, double y2, double d, double& x3, double& y3)
{
    const double dx = x2 - x1, dy = y2 - y1;
    const double ds = distance(x1, y1, x2, y2);
    if (ds == 0)
    {
        x3 = x1;
        y3 = y1;
        return;
    }
    x3 = x2 + dy * d / ds;
    y3 = y2 - dx * d / ds;
}

int limit(double r1, double rr, double r2)
{
    if (rr < std::min(r1, r2))
        return -1;
    if (rr > std::max(r1, r2))
        return 1;
    return 0;
}

float GetAngleBetweenAzimuths(float Az1, float Az2)
{
    const float dif = std::fabs(Az1 - Az2);
    return dif < 180.0f ? dif : std::fabs(360.0f - dif);
}

double polaranglej(double x, double y)
{
    if (x == 0 && y == 0)
        return -1.0;
    if (x == 0)
        return y > 0 ? 90.0 : 270.0;
    // 180 / 3.1415926 degrees per radian, not 180 / pi.
    const double t = std::fabs(std::atan(y / x)) * 57.295780490442965;
    if (x > 0)
        return y >= 0 ? t : 360.0 - t;
    return y >= 0 ? 180.0 - t : 180.0 + t;
}

double signedanglej(double ax, double ay, double orgx, double orgy, double destx, double desty)
{
    const double va = polaranglej(orgx - ax, orgy - ay);
    const double wa = polaranglej(destx - ax, desty - ay);
    if (va == -1.0 || wa == -1.0)
        return 180.0;
    const double x = wa - va;
    if (x == 180.0 || x == -180.0)
        return 180.0;
    if (x < -180.0)
        return x + 360.0;
    if (x > 180.0)
        return x - 360.0;
    return x;
}

int inpolygon(const double* xp, const double* yp, int np, double x0, double y0)
{
    float total = 0.0f;
    for (int i = 0; i + 1 < np; ++i)
    {
        // A point on an edge sees its ends 180 degrees apart. On a slanted edge rounding gives
        // 179.99999999999997 or -179.99999999999997; single precision turns either into +-180.
        const float s = static_cast<float>(signedanglej(x0, y0, xp[i], yp[i], xp[i + 1], yp[i + 1]));
        if (std::fabs(s) == 180.0f)
            return -1;
        total += s;
    }
    return std::fabs(total) <= 180.0f ? 1 : 0;
}

float anglev1v2(const double* v1, const double* v2, double* cross_product)
{
    // Only a vector with no direction is refused (a micrometre: two clicks on one mesh point), while
    // any ratio of lengths gives a valid angle.
    constexpr double kNoDirection = 1e-6;
    const double len1 = std::sqrt(v1[0] * v1[0] + v1[1] * v1[1] + v1[2] * v1[2]);
    const double len2 = std::sqrt(v2[0] * v2[0] + v2[1] * v2[1] + v2[2] * v2[2]);
    if (len1 < kNoDirection || len2 < kNoDirection)
        return 0.0f;
    const double lengths = len1 * len2;
    // Rounding can push the cosine of parallel vectors past 1, where acos gives NaN.
    const float cosine =
        static_cast<float>(std::clamp((v1[0] * v2[0] + v1[1] * v2[1] + v1[2] * v2[2]) / lengths, -1.0, 1.0));
    const float angle = std::acos(cosine) * 180.0f / kPiF;
    if (cross_product)
    {
        cross_product[0] = (v1[1] * v2[2] - v1[2] * v2[1]) / lengths;
        cross_product[1] = (v1[2] * v2[0] - v1[0] * v2[2]) / lengths;
        cross_product[2] = (v1[0] * v2[1] - v1[1] * v2[0]) / lengths;
    }
    return angle;
}

double Angle3D(double ax, double ay, double az, double orgx, double orgy, double orgz, double destx,
               double desty, double destz)
{
    const double ux = orgx - ax, uy = orgy - ay, uz = orgz - az;
    const double wx = destx - ax, wy = desty - ay, wz = destz - az;
    const double lu = std::sqrt(ux * ux + uy * uy + uz * uz);
    const double lw = std::sqrt(wx * wx + wy * wy + wz * wz);
    if (lu < 0.1 || lw < 0.1)
        return 0.0;
    const double cosine = std::clamp((ux * wx + uy * wy + uz * wz) / (lu * lw), -1.0, 1.0);
    return std::acos(cosine) * kDegPerRad;
}

double zx3y3T(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3,
              double z3, double x0, double y0)
{
    const double det = (x2 - x1) * (y3 - y1) - (y2 - y1) * (x3 - x1);
    if (det == 0)
        return -9999.0;
    const double s = ((x0 - x1) * (y3 - y1) - (y0 - y1) * (x3 - x1)) / det;
    const double t = ((x2 - x1) * (y0 - y1) - (y2 - y1) * (x0 - x1)) / det;
    return z1 + s * (z2 - z1) + t * (z3 - z1);
}
