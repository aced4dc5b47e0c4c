#include "engine/io/Polygon.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mx::engine
{

namespace
{

// Ear clipping is quadratic in the corner count; larger polygons (never seen in practice) are
// split as a fan.
constexpr std::size_t kMaxClippedCorners = 4096;

struct Point2
{
    double u, v;
};

double cross(const Point2& a, const Point2& b, const Point2& c)
{
    return (b.u - a.u) * (c.v - b.v) - (b.v - a.v) * (c.u - b.u);
}

void fan(const std::uint32_t* corners, std::size_t n, std::vector<std::uint32_t>& out)
{
    for (std::size_t i = 1; i + 1 < n; ++i)
        out.insert(out.end(), {corners[0], corners[i], corners[i + 1]});
}

// The polygon projected onto its plane of best fit (through its first corner, normal to
// Newell's normal), turned so that it runs counter-clockwise. False when it has no area to speak
// of (then any split is as good as the fan).
bool projectPolygon(const std::uint32_t* corners, std::size_t n, const double* positions,
                    std::vector<Point2>& points, double& tolerance)
{
    // Relative to the first corner: project coordinates are large, their differences small.
    const double* origin = &positions[3 * std::size_t(corners[0])];
    std::vector<double> rel(3 * n);
    for (std::size_t i = 0; i < n; ++i)
        for (int a = 0; a < 3; ++a)
            rel[3 * i + a] = positions[3 * std::size_t(corners[i]) + a] - origin[a];
    double normal[3] = {0, 0, 0};
    double extent = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double *p = &rel[3 * i], *q = &rel[3 * ((i + 1) % n)];
        normal[0] += (p[1] - q[1]) * (p[2] + q[2]);
        normal[1] += (p[2] - q[2]) * (p[0] + q[0]);
        normal[2] += (p[0] - q[0]) * (p[1] + q[1]);
        for (int a = 0; a < 3; ++a)
            extent = std::max(extent, std::abs(p[a]));
    }
    const double length = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    tolerance = 1e-12 * extent * extent;
    if (!(length > tolerance))
        return false;
    for (double& c : normal)
        c /= length;
    // u: the axis least along the normal, made normal to it; v = normal x u, so that the outline
    // runs counter-clockwise in (u, v).
    int least = 0;
    for (int a = 1; a < 3; ++a)
        if (std::abs(normal[a]) < std::abs(normal[least]))
            least = a;
    double u[3] = {0, 0, 0};
    u[least] = 1;
    for (int a = 0; a < 3; ++a)
        u[a] -= normal[least] * normal[a];
    const double uLength = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (double& c : u)
        c /= uLength;
    const double v[3] = {normal[1] * u[2] - normal[2] * u[1], normal[2] * u[0] - normal[0] * u[2],
                         normal[0] * u[1] - normal[1] * u[0]};
    points.resize(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        const double* p = &rel[3 * i];
        points[i] = {p[0] * u[0] + p[1] * u[1] + p[2] * u[2], p[0] * v[0] + p[1] * v[1] + p[2] * v[2]};
    }
    return true;
}

// True when every corner turns left and the outline goes round once (a star turns left at
// every corner too, but goes round twice).
bool isConvex(const std::vector<Point2>& p, double tolerance)
{
    const std::size_t n = p.size();
    double turned = 0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const Point2 &a = p[(i + n - 1) % n], &b = p[i], &c = p[(i + 1) % n];
        const double turn = cross(a, b, c);
        if (turn < -tolerance)
            return false;
        if (n > 4)
            turned += std::atan2(turn, (b.u - a.u) * (c.u - b.u) + (b.v - a.v) * (c.v - b.v));
    }
    return n <= 4 || std::abs(turned - 2 * std::numbers::pi) < 1.0;
}

bool insideTriangle(const Point2& p, const Point2& a, const Point2& b, const Point2& c, double tolerance)
{
    return cross(a, b, p) >= -tolerance && cross(b, c, p) >= -tolerance && cross(c, a, p) >= -tolerance;
}

bool samePoint(const Point2& a, const Point2& b)
{
    return a.u == b.u && a.v == b.v;
}

void clipEars(const std::uint32_t* corners, const std::vector<Point2>& p, double tolerance,
              std::vector<std::uint32_t>& out)
{
    const std::size_t n = p.size();
    std::vector<std::size_t> prev(n), next(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        prev[i] = (i + n - 1) % n;
        next[i] = (i + 1) % n;
    }
    auto isEar = [&](std::size_t i)
    {
        const Point2 &a = p[prev[i]], &b = p[i], &c = p[next[i]];
        if (cross(a, b, c) <= tolerance)
            return false;
        for (std::size_t j = next[next[i]]; j != prev[i]; j = next[j])
        {
            // A corner repeated at the same place (a bridge to a hole) does not block the ear.
            if (samePoint(p[j], a) || samePoint(p[j], b) || samePoint(p[j], c))
                continue;
            if (insideTriangle(p[j], a, b, c, tolerance))
                return false;
        }
        return true;
    };
    auto cut = [&](std::size_t i)
    {
        out.insert(out.end(), {corners[prev[i]], corners[i], corners[next[i]]});
        next[prev[i]] = next[i];
        prev[next[i]] = prev[i];
    };
    // Every cut takes one corner and gives one triangle, so an outline of n corners always gives
    // n - 2 triangles: none of the surface is lost, even where the face is not planar.
    std::size_t left = n, i = 0, sinceLastCut = 0;
    while (left > 3)
    {
        // A corner on a straight line in the plane (or a spike) has no area there, but it may
        // stand out of the plane when the face is not planar: its triangle is kept all the same.
        if (std::abs(cross(p[prev[i]], p[i], p[next[i]])) <= tolerance || isEar(i))
        {
            const std::size_t after = next[i];
            cut(i);
            --left;
            sinceLastCut = 0;
            i = after;
            continue;
        }
        if (++sinceLastCut > left)
        {
            // No ear left (the outline crosses itself): a fan over what remains covers every corner.
            const std::size_t first = i;
            for (std::size_t j = next[first]; next[j] != first; j = next[j])
                out.insert(out.end(), {corners[first], corners[j], corners[next[j]]});
            return;
        }
        i = next[i];
    }
    out.insert(out.end(), {corners[prev[i]], corners[i], corners[next[i]]});
}

} // namespace

void triangulatePolygon(const std::uint32_t* corners, std::size_t n, const double* positions,
                        std::vector<std::uint32_t>& out)
{
    if (n < 3)
        return;
    if (n == 3)
    {
        out.insert(out.end(), {corners[0], corners[1], corners[2]});
        return;
    }
    std::vector<Point2> points;
    double tolerance = 0;
    if (n > kMaxClippedCorners || !projectPolygon(corners, n, positions, points, tolerance) ||
        isConvex(points, tolerance))
    {
        fan(corners, n, out);
        return;
    }
    clipEars(corners, points, tolerance, out);
}

} // namespace mx::engine
