#pragma once
// The geometry of digitized shapes in the engine frame: the stations a clicked segment is drawn
// through (no two more than DeltaStation apart horizontally), the draped stations of a closing
// segment, the circle a two-point polygon becomes, and the shape numbers that name the drawn
// segments. Plain functions of their inputs; the surface under a point comes from the caller.

#include "core/PanelStruct.h"

#include <functional>
#include <optional>
#include <vector>

namespace mx::view
{

// The longest horizontal distance between two drawn vertices of a line or polygon segment [m].
constexpr double DeltaStation = 222.0;
// Segments of the circle a two-point polygon becomes.
constexpr int kCircleSegments = 36;

// The surface height [local z] under a local plan position; nullopt where the model has none.
using SurfaceHeight = std::function<std::optional<double>(double x, double y)>;

// Number of pieces of the segment p0 -> p1: the integer part of its horizontal length (single
// precision) / DeltaStation, plus 1; always 1 while an area is measured.
int stationCount(const WAYPOINT& p0, const WAYPOINT& p1, bool measuringArea);

// The stations of p0 -> p1 after p0, evenly spaced, the last one p1, each raised by raise_m.
std::vector<WAYPOINT> segmentStations(const WAYPOINT& p0, const WAYPOINT& p1, bool measuringArea,
                                      float raise_m);

// The closing stations of p0 -> p1 after p0, draped on the surface: every station but the last
// takes the surface height under it, or keeps its height on the straight line where there is no
// surface; the last is p1 unraised.
std::vector<WAYPOINT> drapedStations(const WAYPOINT& p0, const WAYPOINT& p1, const SurfaceHeight& surface);

// The 36 segments of the circle around centre through the plan position of through, each end on
// the surface, or at 0.1 where there is none. Pairs of (start, end).
std::vector<std::pair<WAYPOINT, WAYPOINT>> circleSegments(const WAYPOINT& centre, const WAYPOINT& through,
                                                          const SurfaceHeight& surface);

// Numbers of digitized shapes: the time of day in seconds after midnight, raised past every
// number handed out before in the run, so two shapes begun within one second never share one.
class PolygonNumbers
{
public:
    int next(int secondsOfDay);
    void reset() { m_last = -1; }

private:
    int m_last = -1;
};
PolygonNumbers& polygonNumbers();
// The current local time of day in seconds after midnight.
int secondsOfDayNow();

} // namespace mx::view
