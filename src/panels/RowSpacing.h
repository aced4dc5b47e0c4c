#pragma once
// Row spacing on flat roofs: how far apart rows of tilted modules must stand so that the row in
// front shades a module only while the sun is low. One clear-sky year (2025, hourly, UTC) of sun
// positions at the site gives the module's energy by sun altitude; for each protection level
// (95, 90, 85, 80, 75 % of that energy kept) the altitude below which the lost share arrives
// sets the shadow length of a row's upper edge. A sun-geometry estimate: no terrain, obstacles
// or weather.

#include "core/PanelStruct.h"

#include <string>

// The spacings [m] and sun angles [deg] for the panel's Length, DTilt, DAzimuth, site and
// Efficiency (percent, or a fraction when not above 1). All 0 when the module gets no energy.
RowSpacingResult RowSpacing4Panel(const PANEL& p);

namespace mx::panels
{
// The gap [m] at which the upper edge of a row (height Length x sin(DTilt), at least 0.1 m)
// casts its shadow at the sun altitude, shortened by the cosine of the panel's deviation from
// facing south.
float shadowSpacing(const PANEL& p, float sunAngle_deg);

// The comparison text of the five levels for the panel and its result.
std::string rowSpacingComparisonText(const PANEL& panel, const RowSpacingResult& result);
} // namespace mx::panels

// Computes the spacing for panel, puts the comparison text on the clipboard and shows it.
// Returns the result.
RowSpacingResult ShowRowSpacingComparison(const PANEL& panel);
