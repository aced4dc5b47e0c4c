#include "photos/ObliqueCamera.h"

#include "core/Geometry.h"
#include "engine/ov3dx.h"
#include "gis/PhotoFormats.h"
#include "platform/Paths.h"
#include "shell/Geodesy.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace
{

// A ray through a pixel is followed at least this far [m] (and twice as far as the model's centre
// lies from the camera): far beyond any oblique camera's sight, at any ground height.
constexpr double kMinRayLength_m = 50000.0;
// The mesh right at the camera (a lens hood, the aircraft) is passed over [m].
constexpr double kCameraSkip_m = 0.5;

bool isFiniteValue(double v)
{
    return std::isfinite(v);
}

} // namespace

int limitd(double r1, double rr, double r2)
{
    if (rr < std::min(r1, r2))
        return -1;
    if (rr > std::max(r1, r2))
        return 1;
    return 0;
}

std::string EcwFromJpg(const std::string& FN)
{
    if (!mx::gis::canShowPhotoFormat(".ecw"))
        return FN;
    const std::string ecw = mx::platform::changeExtension(FN, ".ecw");
    return mx::platform::isExistingFile(ecw) ? ecw : FN;
}

bool Ob_World2Pic(double wx, double wy, float wz, const OBLIQUE& O, double& px, double& py)
{
    if (!mx::photos::hasCameraModel(O))
        return false;
    // The differences in single precision, as the camera models were made.
    const double a = static_cast<float>(wx - O.Qxorg);
    const double b = static_cast<float>(wy - O.Qyorg);
    const double c = static_cast<float>(static_cast<double>(O.Qzorg) - wz);
    const double t1 = O.q11 * a + O.q12 * b + O.q13 * c;
    const double t2 = O.q21 * a + O.q22 * b + O.q23 * c;
    const double t3 = O.q31 * a + O.q32 * b + O.q33 * c;
    // Only a point in front of the camera appears: behind it the same formula would mirror it
    // onto the photo, and in the camera's own plane it has no image.
    if (!(t3 > 0) || !isFiniteValue(t1) || !isFiniteValue(t2))
        return false;
    const double xcc = O.fpc * t1 / t3;
    const double ycc = O.fpc * t2 / t3;
    double x = xcc * O.QScale + O.QPicX0;
    double y = ycc * O.QScale + O.QPicY0;
    if (O.RadialK1 != 0)
    {
        const float mx = 0.01f * (O.Xmax - O.Xmin);
        const float my = 0.01f * (O.Ymax - O.Ymin);
        if (limitd(O.Xmin + mx, x, O.Xmax - mx) == 0 && limitd(O.Ymin + my, y, O.Ymax - my) == 0)
        {
            const double r2 = static_cast<float>(xcc * xcc + ycc * ycc);
            const double f =
                static_cast<float>(O.RadialK1 * r2 + O.RadialK2 * r2 * r2 + O.RadialK3 * r2 * r2 * r2);
            x += static_cast<float>(xcc * f * O.QScale);
            y += static_cast<float>(ycc * f * O.QScale);
        }
    }
    if (!isFiniteValue(x) || !isFiniteValue(y))
        return false;
    px = x;
    py = y;
    return true;
}

double Pic2World(double px, double py, const OBLIQUE& O, double& wx, double& wy, float& wz)
{
    if (!mx::photos::hasCameraModel(O))
        return 0.0;
    const double u = (px - O.QPicX0) / O.QScale;
    const double v = (py - O.QPicY0) / O.QScale;
    // The ray in (X, Y, -Z): the transposed rotation applied to (u, v, fpc).
    const double ta = O.q11 * u + O.q21 * v + O.q31 * O.fpc;
    const double tb = O.q12 * u + O.q22 * v + O.q32 * O.fpc;
    const double tc = O.q13 * u + O.q23 * v + O.q33 * O.fpc;
    const double norm = std::sqrt(ta * ta + tb * tb + tc * tc);
    if (!(norm > 0) || !isFiniteValue(norm))
        return 0.0;
    const double camera[3] = {O.Qxorg, O.Qyorg, O.Qzorg};
    const double toModel = distance(camera[0], camera[1], camera[2], OC(0), OC(1), OC(2));
    const double length = std::max(kMinRayLength_m, 2.0 * toModel);
    const double far[3] = {camera[0] + length * ta / norm, camera[1] + length * tb / norm,
                           camera[2] - length * tc / norm};
    double hit[3];
    const double d = GetObstruction(camera, far, hit, kCameraSkip_m);
    if (d <= 0)
        return 0.0;
    wx = hit[0];
    wy = hit[1];
    wz = static_cast<float>(hit[2]);
    return d;
}

double GetObstruction(const double V1[3], const double V2[3], double V3[3], double skipDistance)
{
    double start[3], end[3], hit[3];
    for (int axis = 0; axis < 3; ++axis)
    {
        start[axis] = V1[axis] - OC(axis);
        end[axis] = V2[axis] - OC(axis);
    }
    if (Ov3d_Get_Line_Mesh_Intersection_Point(start, end, skipDistance, hit, 0) <= 0)
        return 0.0;
    for (int axis = 0; axis < 3; ++axis)
        V3[axis] = hit[axis] + OC(axis);
    return distance(start[0], start[1], start[2], hit[0], hit[1], hit[2]);
}

double calculateResolutionCmPerPixel(int imageWidthPixels, double sensorWidthMm, double focalLength,
                                     double distanceM)
{
    if (imageWidthPixels <= 0 || !(focalLength > 0))
        return 0.0;
    const double angle = 2.0 * std::atan(sensorWidthMm / (2.0 * focalLength));
    const double covered = 2.0 * distanceM * std::tan(angle / 2.0);
    return 100.0 * covered / imageWidthPixels;
}

namespace mx::photos
{

bool hasCameraModel(const OBLIQUE& O)
{
    return O.fpc > 0 && O.QW_mm > 0 && O.Width > 0 && O.Height > 0 && std::isfinite(O.QScale) &&
           O.QScale > 0 && std::isfinite(O.QPicX0) && std::isfinite(O.QPicY0);
}

void setPictureConstants(OBLIQUE& O)
{
    O.QPicX00 = static_cast<float>(O.Width / 2);
    O.QPicY00 = static_cast<float>((-O.Height) / 2);
    // A sensor width of 0 leaves the record without a camera model instead of dividing by it.
    O.QScale = O.QW_mm > 0 ? static_cast<float>(O.Width) / O.QW_mm : 0.0f;
    O.QPicX0 = static_cast<float>(O.QPicX00 + O.PrincipalXOffset * O.QScale);
    O.QPicY0 = static_cast<float>(O.QPicY00 + O.PrincipalYOffset * O.QScale);
    O.Xmin = 0;
    O.Xmax = static_cast<float>(O.Width);
    O.Ymax = 0;
    O.Ymin = static_cast<float>(-O.Height);
}

int inclinationOf(double xOrg, double yOrg, float zOrg, double xTarget, double yTarget, float zTarget)
{
    float d = static_cast<float>(distance(xOrg, yOrg, xTarget, yTarget));
    if (d < 0.01f)
        d = 0.01f;
    const float dz = zOrg - zTarget;
    const double angle = std::atan(dz / d) * 180.0 / 3.14159265358979323846 + 0.5;
    return static_cast<int>(angle); // toward zero: -10.2 gives -10
}

} // namespace mx::photos
