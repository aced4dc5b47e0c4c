#pragma once
// Splitting model faces into triangles.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mx::engine
{

// Appends the triangles of one planar polygon to out (three vertex indices each). corners holds
// the polygon's n vertex indices in order; positions holds x, y, z per vertex. A convex polygon
// is split as a fan from its first corner; a concave one by ear clipping, so the triangles cover
// the polygon's own area, in the polygon's winding. Corners that lie on a straight edge add no
// triangle of their own.
void triangulatePolygon(const std::uint32_t* corners, std::size_t n, const double* positions,
                        std::vector<std::uint32_t>& out);

} // namespace mx::engine
