// Polygon orientation and area, 3D vector helpers and frame conversions declared in Geometry.h.
#include "core/Geometry.h"

#include <cmath>

namespace
{
// Newell's normal of the closed polygon V[0..n] (unnormalised): sound for any planar polygon,
// also when its first three vertices are collinear.
void newellNormal(int n, const MyPoint* V, double* normal)
{
    normal[0] = normal[1] = normal[2] = 0.0;
    for (int i = 0; i < n; ++i)
    {
        const MyPoint& p = V[i];
        const MyPoint& q = V[i + 1];
        normal[0] += (p.y - q.y) * (p.z + q.z);
        normal[1] += (p.z - q.z) * (p.x + q.x);
        normal[2] += (p.x - q.x) * (p.y + q.y);
    }
}
} // namespace

double isLeft(MyPoint P0, MyPoint P1, MyPoint P2)
{
    return (P1.x - P0.x) * (P2.y - P0.y) - (P2.x - P0.x) * (P1.y - P0.y);
}

double orientation2D_Triangle(MyPoint V0, MyPoint V1, MyPoint V2)
{
    return isLeft(V0, V1, V2);
}

double area2D_Triangle(MyPoint V0, MyPoint V1, MyPoint V2)
{
    return isLeft(V0, V1, V2) / 2.0;
}

double orientation2D_Polygon(int n, const MyPoint* V)
{
    if (n < 3)
        return 0.0;
    // The lowest vertex, and of those the rightmost, is convex; the first one found wins.
    int rmin = 0;
    for (int i = 1; i < n; ++i)
    {
        if (V[i].y < V[rmin].y || (V[i].y == V[rmin].y && V[i].x > V[rmin].x))
            rmin = i;
    }
    const int previous = rmin == 0 ? n - 1 : rmin - 1;
    const int next = rmin == n - 1 ? 0 : rmin + 1; // V[n] repeats V[0]
    return isLeft(V[previous], V[rmin], V[next]);
}

double area2D_Polygon(int n, MyPoint* V)
{
    if (n < 3)
        return 0.0;
    V[n] = V[0];
    double sum = 0.0;
    for (int i = 1; i < n; ++i)
        sum += V[i].x * (V[i + 1].y - V[i - 1].y);
    sum += V[0].x * (V[1].y - V[n - 1].y);
    return std::fabs(sum) / 2.0;
}

double area3D_Polygon(int n, MyPoint* V)
{
    if (n <= 2)
        return 0.0;
    V[n] = V[0];

    const double e1[3] = {V[2].x - V[1].x, V[2].y - V[1].y, V[2].z - V[1].z};
    const double e2[3] = {V[0].x - V[1].x, V[0].y - V[1].y, V[0].z - V[1].z};
    double normal[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                        e1[0] * e2[1] - e1[1] * e2[0]};
    // When the first three vertices are collinear their cross product is zero or rounding noise
    // and points nowhere: take the plane's normal from the whole polygon instead.
    const double crossLength =
        std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    const double edgeLengths = std::sqrt(e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2]) *
                               std::sqrt(e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2]);
    if (crossLength <= 1e-12 * edgeLengths)
        newellNormal(n, V, normal);
    normalize3D(normal);

    // Project onto the coordinate plane that drops the largest normal component.
    const double ax = std::fabs(normal[0]), ay = std::fabs(normal[1]), az = std::fabs(normal[2]);
    int dropped = 2;
    if (ax > ay)
    {
        if (ax > az)
            dropped = 0;
    }
    else if (ay > az)
        dropped = 1;

    const auto u = [dropped](const MyPoint& p) { return dropped == 0 ? p.y : (dropped == 1 ? p.z : p.x); };
    const auto w = [dropped](const MyPoint& p) { return dropped == 0 ? p.z : (dropped == 1 ? p.x : p.y); };
    double sum = 0.0;
    for (int i = 1; i < n; ++i)
        sum += u(V[i]) * (w(V[i + 1]) - w(V[i - 1]));
    sum += u(V[n]) * (w(V[1]) - w(V[n - 1]));

    const double normalLength = std::sqrt(ax * ax + ay * ay + az * az);
    return std::fabs(sum * normalLength / (2.0 * normal[dropped]));
}

void normalize3D(double* v)
{
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0)
    {
        v[0] = 0.0;
        v[1] = 0.0;
        v[2] = 1.0;
        return;
    }
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
}

void normcrossprod3D(const double* v1, const double* v2, double* out)
{
    // Computed into locals first, so out may be one of the inputs.
    const double x = v1[1] * v2[2] - v1[2] * v2[1];
    const double y = v1[2] * v2[0] - v1[0] * v2[2];
    const double z = v1[0] * v2[1] - v1[1] * v2[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
    normalize3D(out);
}

void OGL2DLL(double x, double y, double z, double& X, double& Y, double& Z)
{
    X = x;
    Y = -z;
    Z = y;
}

void DLL2OGL(double x, double y, double z, double& X, double& Y, double& Z)
{
    X = x;
    Y = z;
    Z = -y;
}
