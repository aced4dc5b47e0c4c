/*
 * Splits digitized segments and circles into short pieces whose vertices can follow the surface.
 * stationCount() fixes the number of pieces, stepOf() and stationAt() place the vertices between
 * the ends, and the two station functions differ in whether heights are raised or draped. The only
 * state is the last shape number handed out, kept in one object for the whole program.
 */
#include "view/DigitizeGeometry.h"

#include "core/Geometry.h"

#include <cmath>
#include <ctime>
#include <numbers>

namespace mx::view
{

int stationCount(const WAYPOINT& p0, const WAYPOINT& p1, bool measuringArea)
{
    if (measuringArea)
        return 1;
    // A length of 500 m gives 2 + 1 = 3 pieces of about 167 m; exactly 222 m already gives 2. The
    // added 1 also keeps n above zero for two equal points, so stepOf() can divide by it.
    const auto length = static_cast<float>(distance(p0.X, p0.Y, p1.X, p1.Y));
    return static_cast<int>(static_cast<double>(length) / DeltaStation) + 1;
}

namespace
{

// The step vector (p1 - p0) / n, each component in single precision.
WAYPOINT stepOf(const WAYPOINT& p0, const WAYPOINT& p1, int n)
{
    return {static_cast<float>((p1.X - p0.X) / n), static_cast<float>((p1.Y - p0.Y) / n),
            static_cast<float>((p1.Z - p0.Z) / n)};
}

WAYPOINT stationAt(const WAYPOINT& p0, const WAYPOINT& step, int i)
{
    // Each station is measured from p0 and not from the station before it, so rounding errors do
    // not add up along the segment.
    return {p0.X + static_cast<float>(i * step.X), p0.Y + static_cast<float>(i * step.Y),
            p0.Z + static_cast<float>(i * step.Z)};
}

} // namespace

std::vector<WAYPOINT> segmentStations(const WAYPOINT& p0, const WAYPOINT& p1, bool measuringArea,
                                      float raise_m)
{
    const int n = stationCount(p0, p1, measuringArea);
    const WAYPOINT step = stepOf(p0, p1, n);
    std::vector<WAYPOINT> stations;
    stations.reserve(static_cast<size_t>(n));
    for (int i = 1; i <= n; ++i)
    {
        // The end is p1 itself, because p0 plus n rounded steps could miss it slightly and leave a
        // gap to the next segment.
        WAYPOINT s = i == n ? p1 : stationAt(p0, step, i);
        s.Z += raise_m;
        stations.push_back(s);
    }
    return stations;
}

std::vector<WAYPOINT> drapedStations(const WAYPOINT& p0, const WAYPOINT& p1, const SurfaceHeight& surface)
{
    const int n = stationCount(p0, p1, false);
    const WAYPOINT step = stepOf(p0, p1, n);
    std::vector<WAYPOINT> stations;
    stations.reserve(static_cast<size_t>(n));
    for (int i = 1; i < n; ++i)
    {
        // An empty surface function is allowed and counts as no surface anywhere.
        WAYPOINT s = stationAt(p0, step, i);
        // Where the model has no surface the station stays on the straight line.
        if (const auto z = surface ? surface(s.X, s.Y) : std::nullopt)
            s.Z = *z;
        stations.push_back(s);
    }
    stations.push_back(p1);
    return stations;
}

std::vector<std::pair<WAYPOINT, WAYPOINT>> circleSegments(const WAYPOINT& centre, const WAYPOINT& through,
                                                          const SurfaceHeight& surface)
{
    const auto r = static_cast<float>(distance(centre.X, centre.Y, through.X, through.Y));
    const auto onCircle = [&](int i)
    {
        // Angle 0 points along +X and the corners run towards +Y, 10 degrees apart.
        const auto a = static_cast<float>(2.0 * std::numbers::pi / kCircleSegments * i);
        WAYPOINT p{centre.X + static_cast<double>(r * std::cos(a)),
                   centre.Y + static_cast<double>(r * std::sin(a)), 0.1};
        if (const auto z = surface ? surface(p.X, p.Y) : std::nullopt)
            p.Z = *z;
        return p;
    };
    std::vector<std::pair<WAYPOINT, WAYPOINT>> segments;
    segments.reserve(kCircleSegments);
    // Each inner corner is computed twice from the same index, so neighbouring segments share
    // their end exactly as long as the surface answers alike.
    for (int i = 0; i < kCircleSegments; ++i)
        segments.emplace_back(onCircle(i), onCircle(i + 1));
    return segments;
}

int PolygonNumbers::next(int secondsOfDay)
{
    // Two calls at 3600 give 3600 and 3601, and a third at 3601 gives 3602. After midnight the
    // numbers go on rising: 5 following 86399 gives 86400.
    m_last = secondsOfDay > m_last ? secondsOfDay : m_last + 1;
    return m_last;
}

PolygonNumbers& polygonNumbers()
{
    static PolygonNumbers numbers;
    return numbers;
}

int secondsOfDayNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
}

} // namespace mx::view
