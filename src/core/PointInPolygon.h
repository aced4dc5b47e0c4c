#pragma once
// Many points tested against one closed polygon in the plane, as inpolygon answers: 0 inside, 1
// outside, -1 on an edge or a vertex. The polygon's edges are prepared once; each point costs
// one signed crossing test per edge (the winding number, which equals the angle sum of inpolygon
// for every polygon, crossing itself or not) instead of two arc tangents per edge. A point within
// a hair of an edge (a millionth of the edge's length) is handed to inpolygon itself, so the
// answers on and next to the edges are inpolygon's to the last bit.
// Winding number as in Dan Sunday, "Practical Geometry Algorithms" (2021), chapter on the
// inclusion of a point in a polygon.

#include <vector>

namespace mx::core
{

class PointInPolygon
{
public:
    // The closed vertex list xp, yp of np entries, the last equal to the first (as inpolygon
    // takes it); the lists are copied.
    PointInPolygon(const double* xp, const double* yp, int np);

    // 0 inside, 1 outside, -1 on an edge or a vertex: inpolygon(xp, yp, np, x, y).
    int locate(double x, double y) const;

private:
    struct Edge
    {
        double ax, ay, by;  // start, and the end's y
        double dx, dy;      // direction
        double yLow, yHigh; // the edge's range in y widened by its band
        double band;        // squared length times the relative band: |cross| below it is near
        double length2;
    };
    std::vector<double> m_x, m_y;
    std::vector<Edge> m_edges;
    bool m_finite = true; // false: every point goes to inpolygon
};

} // namespace mx::core
