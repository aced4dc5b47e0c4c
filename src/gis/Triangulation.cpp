/*
 * Cuts a flat polygon in space, with holes, into triangles whose corners are the polygon's own
 * points. triangulatePolygon() strips repeated points, drops one coordinate to lay the rings flat,
 * and turns the outline counter-clockwise and the holes clockwise. bridgeHole() then merges the
 * holes into the outline one by one, and clipEars() cuts triangles off the single ring that
 * results. The steps pass indices into one shared point list, so the flat copy serves for the
 * tests and the original points for the result.
 */
#include "gis/Triangulation.h"

#include <algorithm>
#include <cmath>

namespace mx::gis
{

namespace
{

struct Flat
{
    double u = 0.0, v = 0.0;
};

// Twice the signed area of abc, positive when the corners turn left: (0,0), (4,0), (0,3) gives 12.
double cross(const Flat& a, const Flat& b, const Flat& c)
{
    return (b.u - a.u) * (c.v - a.v) - (b.v - a.v) * (c.u - a.u);
}

// Exact comparison is enough, because a corner repeated by a bridge comes from the same index.
bool samePlace(const Flat& a, const Flat& b)
{
    return a.u == b.u && a.v == b.v;
}

// A ring without the repeat of its first point at its end, and without points repeated in a row.
std::vector<GisPoint3> openRing(const std::vector<GisPoint3>& ring)
{
    std::vector<GisPoint3> points;
    for (const GisPoint3& p : ring)
        if (points.empty() || p.x != points.back().x || p.y != points.back().y || p.z != points.back().z)
            points.push_back(p);
    // Runs as a loop because several closing points may equal the first; one point is left at
    // least, if there was any.
    while (points.size() > 1 && points.front().x == points.back().x && points.front().y == points.back().y &&
           points.front().z == points.back().z)
        points.pop_back();
    return points;
}

// Newell's normal of a ring.
std::array<double, 3> normalOf(const std::vector<GisPoint3>& ring)
{
    std::array<double, 3> n{0, 0, 0};
    for (std::size_t i = 0; i < ring.size(); ++i)
    {
        const GisPoint3& a = ring[i];
        const GisPoint3& b = ring[(i + 1) % ring.size()];
        // The sum over the edges gives a vector twice as long as the area, and it needs no
        // particular corner to be convex. A unit square counter-clockwise in x and y gives (0, 0,
        // 2).
        n[0] += (a.y - b.y) * (a.z + b.z);
        n[1] += (a.z - b.z) * (a.x + b.x);
        n[2] += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

double signedArea(const std::vector<int>& ring, const std::vector<Flat>& flat)
{
    double twice = 0.0;
    for (std::size_t i = 0; i < ring.size(); ++i)
    {
        const Flat& a = flat[static_cast<std::size_t>(ring[i])];
        const Flat& b = flat[static_cast<std::size_t>(ring[(i + 1) % ring.size()])];
        // The closing edge is included by the modulo. A counter-clockwise 4 x 3 rectangle at the
        // origin sums to 24, area 12.
        twice += a.u * b.v - b.u * a.v;
    }
    return twice / 2.0;
}

// True when the open segments ab and cd cross (touching at an end does not count).
bool segmentsCross(const Flat& a, const Flat& b, const Flat& c, const Flat& d)
{
    // A bridge starts and ends at corners of the rings it is tested against, so edges meeting it
    // there must not block it.
    if (samePlace(a, c) || samePlace(a, d) || samePlace(b, c) || samePlace(b, d))
        return false;
    const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    // Each segment's ends must lie strictly on opposite sides of the other's line; a zero means
    // touching or in line and is no crossing.
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0;
}

bool crossesAnyEdge(const Flat& a, const Flat& b, const std::vector<std::vector<int>>& rings,
                    const std::vector<Flat>& flat)
{
    for (const std::vector<int>& ring : rings)
        for (std::size_t i = 0; i < ring.size(); ++i)
            if (segmentsCross(a, b, flat[static_cast<std::size_t>(ring[i])],
                              flat[static_cast<std::size_t>(ring[(i + 1) % ring.size()])]))
                return true;
    return false;
}

// Joins hole to outline by a cut from the hole's rightmost corner to the nearest outline corner it
// can see; the cut is walked both ways, so the outline stays one ring.
void bridgeHole(std::vector<int>& outline, const std::vector<int>& hole,
                const std::vector<std::vector<int>>& others, const std::vector<Flat>& flat)
{
    std::size_t m = 0;
    for (std::size_t i = 1; i < hole.size(); ++i)
        if (flat[static_cast<std::size_t>(hole[i])].u > flat[static_cast<std::size_t>(hole[m])].u)
            m = i;
    const Flat& from = flat[static_cast<std::size_t>(hole[m])];
    // The ring's size stands for no corner found yet.
    std::size_t best = outline.size();
    double bestDistance = 0.0;
    for (std::size_t i = 0; i < outline.size(); ++i)
    {
        const Flat& to = flat[static_cast<std::size_t>(outline[i])];
        const double d = (to.u - from.u) * (to.u - from.u) + (to.v - from.v) * (to.v - from.v);
        // Corners no nearer than the best one skip the costly test against the edges.
        if (best != outline.size() && d >= bestDistance)
            continue;
        if (crossesAnyEdge(from, to, {outline}, flat) || crossesAnyEdge(from, to, others, flat))
            continue;
        best = i;
        bestDistance = d;
    }
    if (best == outline.size())
        return; // no corner in sight: the hole is left out rather than cut wrongly
    // With outline 0 1 2 3, hole 4 5 6 7, the cut from 5 to 1 gives 0 1 5 6 7 4 5 1 2 3. Both ends
    // of the cut appear twice, which is why the loop below runs one step past the hole's size and
    // the outline resumes at best again.
    std::vector<int> joined(outline.begin(), outline.begin() + static_cast<long>(best) + 1);
    for (std::size_t k = 0; k <= hole.size(); ++k)
        joined.push_back(hole[(m + k) % hole.size()]);
    joined.insert(joined.end(), outline.begin() + static_cast<long>(best), outline.end());
    outline = std::move(joined);
}

// Needs a counter-clockwise triangle; a point on its border counts as inside.
bool inTriangle(const Flat& p, const Flat& a, const Flat& b, const Flat& c)
{
    return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
}

// Ear clipping of a counter-clockwise ring.
std::vector<std::array<int, 3>> clipEars(std::vector<int> ring, const std::vector<Flat>& flat)
{
    std::vector<std::array<int, 3>> triangles;
    auto at = [&flat](int i) -> const Flat& { return flat[static_cast<std::size_t>(i)]; };
    while (ring.size() >= 3)
    {
        const std::size_t n = ring.size();
        bool clipped = false;
        // Stops at the first corner removed, as erasing shifts the indices, and the search begins
        // anew on the shorter ring.
        for (std::size_t i = 0; i < n && !clipped; ++i)
        {
            const int a = ring[(i + n - 1) % n], b = ring[i], c = ring[(i + 1) % n];
            const double turn = cross(at(a), at(b), at(c));
            // A corner turning right points into the polygon and cannot be an ear.
            if (turn < 0)
                continue;
            bool ear = true;
            if (turn > 0)
                for (std::size_t k = 0; k < n && ear; ++k)
                {
                    const Flat& p = at(ring[k]);
                    // Bridged corners occur twice in the ring. A twin lies on the triangle's
                    // border and would otherwise block the ear.
                    if (samePlace(p, at(a)) || samePlace(p, at(b)) || samePlace(p, at(c)))
                        continue;
                    ear = !inTriangle(p, at(a), at(b), at(c));
                }
            if (!ear)
                continue;
            if (turn > 0)
                triangles.push_back({a, b, c});
            ring.erase(ring.begin() + static_cast<long>(i)); // a straight corner goes without a triangle
            clipped = true;
        }
        if (!clipped)
            break; // a ring that crosses itself: what is left has no ear
    }
    return triangles;
}

} // namespace

std::vector<Triangle> triangulatePolygon(const std::vector<std::vector<GisPoint3>>& rings)
{
    if (rings.empty())
        return {};
    std::vector<GisPoint3> points;
    std::vector<std::vector<int>> indexRings;
    for (const auto& ring : rings)
    {
        const std::vector<GisPoint3> open = openRing(ring);
        if (open.size() < 3)
        {
            // The first ring is the outline, and without it there is no result; a later ring that
            // is too short is just a hole to skip.
            if (indexRings.empty())
                return {}; // no outline
            continue;
        }
        std::vector<int> indices;
        for (const GisPoint3& p : open)
        {
            indices.push_back(static_cast<int>(points.size()));
            points.push_back(p);
        }
        indexRings.push_back(std::move(indices));
    }
    if (indexRings.empty())
        return {};

    // Lay the rings flat on the plane the outline faces most.
    std::vector<GisPoint3> outline(points.begin(), points.begin() + static_cast<long>(indexRings[0].size()));
    const std::array<double, 3> n = normalOf(outline);
    // The coordinate with the largest normal component is dropped, so the flat outline does not
    // shrink to a line. A wall with normal (0, -5, 1) drops y.
    const int axis = std::fabs(n[0]) > std::fabs(n[1]) && std::fabs(n[0]) > std::fabs(n[2]) ? 0
                     : std::fabs(n[1]) > std::fabs(n[2])                                    ? 1
                                                                                            : 2;
    std::vector<Flat> flat(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
    {
        const GisPoint3& p = points[i];
        // The remaining coordinates are taken in cyclic order, so the flat area has the sign of
        // the dropped normal component. For the wall above it is -2.5, and the outline gets
        // reversed.
        flat[i] = axis == 2 ? Flat{p.x, p.y} : axis == 0 ? Flat{p.y, p.z} : Flat{p.z, p.x};
    }
    const double outlineArea = signedArea(indexRings[0], flat);
    // Points in one line enclose nothing and give no triangles.
    if (outlineArea == 0.0)
        return {};
    const bool reversed = outlineArea < 0;
    if (reversed)
        std::reverse(indexRings[0].begin(), indexRings[0].end());
    std::vector<std::vector<int>> holes(indexRings.begin() + 1, indexRings.end());
    // Holes must run against the outline, so that the polygon's inside stays on the left along the
    // joined ring.
    for (auto& hole : holes)
        if (signedArea(hole, flat) > 0)
            std::reverse(hole.begin(), hole.end());
    // Holes further right first, so each cut runs clear of the holes joined later.
    auto rightmost = [&flat](const std::vector<int>& ring)
    {
        double u = -HUGE_VAL;
        for (int i : ring)
            u = std::max(u, flat[static_cast<std::size_t>(i)].u);
        return u;
    };
    std::sort(holes.begin(), holes.end(),
              [&](const std::vector<int>& a, const std::vector<int>& b)
              { return rightmost(a) > rightmost(b); });
    std::vector<int> ring = indexRings[0];
    for (std::size_t h = 0; h < holes.size(); ++h)
    {
        // Holds this hole and those still to join, so a cut crosses none of them; earlier holes
        // are already part of ring if they were joined.
        std::vector<std::vector<int>> others(holes.begin() + static_cast<long>(h), holes.end());
        bridgeHole(ring, holes[h], others, flat);
    }

    std::vector<Triangle> triangles;
    for (const auto& t : clipEars(std::move(ring), flat))
    {
        const GisPoint3 &a = points[static_cast<std::size_t>(t[0])],
                        &b = points[static_cast<std::size_t>(t[1])],
                        &c = points[static_cast<std::size_t>(t[2])];
        // For a reversed outline two corners are swapped back, so the triangles face the same way
        // as the outline passed in.
        triangles.push_back(reversed ? Triangle{a, c, b} : Triangle{a, b, c});
    }
    return triangles;
}

} // namespace mx::gis
