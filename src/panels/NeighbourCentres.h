#pragma once
// Where copies of a panel go when its row is continued towards a picked point: across the edge of
// the panel that faces the point (the copy mirrors the panel across that edge), or, when the point
// lies on a panel, away from an existing neighbour at the pitch between the two.

#include "core/PanelStruct.h"

#include <vector>

namespace mx::panels
{

constexpr double kCornerMatch_m = 0.1;

// The centres of the new panels from p towards target, started from start (both project points),
// at most kMaxNeighbourCentres, none past target as seen from start.
std::vector<TGIS_Point3D> neighbourCentres(const PANEL& p, const TGIS_Point3D& start,
                                           const TGIS_Point3D& target);

// The first such centre, also when it lies past target; nullopt-like zero point when none.
TGIS_Point3D firstNeighbourCentre(const PANEL& p, const TGIS_Point3D& target);

} // namespace mx::panels

// Fills GlobalNeighbourPanelCenters and HowmanyNeighbours with neighbourCentres(p, P1, P2).
void GetNeighbourCenters(const PANEL& p, const TGIS_Point3D& P1, const TGIS_Point3D& P2);

// The first centre beside p towards P2; (0, 0, 0, 0) when there is none.
TGIS_Point3D GetNeighbourCenter(const PANEL& p, const TGIS_Point3D& P2);
