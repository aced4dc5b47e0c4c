#pragma once
// Splitting model faces into triangles.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mx::engine
{

// Appends the n - 2 triangles of one polygon to out (three vertex indices each). corners holds
// the polygon's n vertex indices in order; positions holds x, y, z per vertex. A polygon that is
// convex in its plane of best fit is split as a fan from its first corner; a concave one by ear
// clipping in that plane, so the triangles cover the polygon's own area, in the polygon's
// winding. A corner on a straight edge keeps its (flat) triangle, which has area where the
// polygon is not planar; an outline that crosses itself is finished as a fan.
void triangulatePolygon(const std::uint32_t* corners, std::size_t n, const double* positions,
                        std::vector<std::uint32_t>& out);

} // namespace mx::engine
