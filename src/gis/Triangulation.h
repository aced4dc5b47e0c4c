#pragma once
// Triangles that cover a polygon given by its rings, in 3D: the rings are laid flat in the plane
// their outer ring faces most, each hole is joined to the outer ring by a cut, and the one ring so
// made is cut into triangles ear by ear. Concave polygons and holes are covered exactly; a ring
// that is not flat keeps its corners' heights.

#include "gis/VectorLayer.h"

#include <array>
#include <vector>

namespace mx::gis
{

using Triangle = std::array<GisPoint3, 3>;

// The triangles of the polygon whose first ring is its outline and whose further rings are holes
// (a ring may repeat its first point at its end). Every triangle turns as the outline does. Empty
// for an outline of fewer than three distinct points or of no area.
std::vector<Triangle> triangulatePolygon(const std::vector<std::vector<GisPoint3>>& rings);

} // namespace mx::gis
