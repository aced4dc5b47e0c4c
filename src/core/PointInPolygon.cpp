#include "core/PointInPolygon.h"

#include "core/Geometry.h"

#include <algorithm>
#include <cmath>

namespace mx::core
{
namespace
{

// inpolygon finds a point on an edge when the edge's ends are 180 degrees apart in single
// precision: within about 3e-8 of the edge's length from it. Points within this part of the
// length go to inpolygon, far more than that.
constexpr double kNearEdge = 1e-6;

} // namespace

PointInPolygon::PointInPolygon(const double* xp, const double* yp, int np)
    : m_x(xp, xp + std::max(np, 0)), m_y(yp, yp + std::max(np, 0))
{
    // An open vertex list has no winding number: inpolygon answers for it.
    m_finite = np >= 2 && m_x.front() == m_x.back() && m_y.front() == m_y.back();
    for (int i = 0; m_finite && i + 1 < np; ++i)
    {
        Edge e;
        e.ax = xp[i];
        e.ay = yp[i];
        e.by = yp[i + 1];
        e.dx = xp[i + 1] - xp[i];
        e.dy = yp[i + 1] - yp[i];
        e.length2 = e.dx * e.dx + e.dy * e.dy;
        e.band = kNearEdge * e.length2;
        const double margin = kNearEdge * std::sqrt(e.length2);
        e.yLow = std::min(yp[i], yp[i + 1]) - margin;
        e.yHigh = std::max(yp[i], yp[i + 1]) + margin;
        m_finite = std::isfinite(e.ax) && std::isfinite(e.ay) && std::isfinite(e.length2);
        m_edges.push_back(e);
    }
}

int PointInPolygon::locate(double x, double y) const
{
    if (!m_finite || !std::isfinite(x) || !std::isfinite(y))
        return inpolygon(m_x.data(), m_y.data(), static_cast<int>(m_x.size()), x, y);
    int winding = 0;
    for (const Edge& e : m_edges)
    {
        if (y < e.yLow || y > e.yHigh)
            continue; // neither near the edge nor crossed by the ray to the right of the point
        const double wx = x - e.ax, wy = y - e.ay;
        const double cross = e.dx * wy - e.dy * wx; // > 0: the point lies left of the edge
        if (std::abs(cross) <= e.band)
        {
            const double along = e.dx * wx + e.dy * wy;
            if (along >= -e.band && along <= e.length2 + e.band)
                return inpolygon(m_x.data(), m_y.data(), static_cast<int>(m_x.size()), x, y);
        }
        // Upward edges passing the point on its right count +1, downward ones -1 (ends half-open).
        if (e.ay <= y)
        {
            if (e.by > y && cross > 0)
                ++winding;
        }
        else if (e.by <= y && cross < 0)
            --winding;
    }
    return winding != 0 ? 0 : 1;
}

} // namespace mx::core
