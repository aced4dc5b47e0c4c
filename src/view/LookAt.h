#pragma once
// The look-at view's points: where the roaming observer stands and what it looks at, from the
// rubber band's two points or a selected measure item, and the observer placed by coordinates
// (projected, or latitude and longitude in either order when the model has a coordinate system).

#include <functional>
#include <optional>

namespace mx::view
{

struct LookAtPoints
{
    double observer[3] = {}; // local [m]
    double target[3] = {};
};

// The look-at from a selected measure item (its two vertices) when one is given, else from the
// band's two mesh points; the observer raised by elevation_m and the target moved 0.1 m along x
// (so eye and target never share a vertical). The inputs are not changed, so starting again from
// the same points gives the same view. nullopt without an item and without two mesh points.
std::optional<LookAtPoints> lookAtPoints(const double* itemStart, const double* itemEnd, bool bandOnMesh,
                                         const double bandStart[3], const double bandEnd[3],
                                         double elevation_m);

// Project position of "Set observer"'s X, Y. Below 200 the pair may be degrees: with a
// coordinate system (toProject given), (lat Y, lon X) or (lat X, lon Y), whichever lies within
// 10 km of the model's centre (the second when both do). Without a coordinate system, or when
// neither lies near, X and Y stand as typed.
using LatLonToProject = std::function<bool(double lat, double lon, double& east, double& north)>;
void observerPosition(double& x, double& y, const double centre[2], const LatLonToProject& toProject);

} // namespace mx::view
