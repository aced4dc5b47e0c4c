/*
 * Works out where the roaming observer stands and what it looks at, without touching the camera.
 * The two functions are independent: one builds eye and target from a pair of points, the other
 * settles whether typed coordinates are degrees or project metres.
 */
#include "view/LookAt.h"

#include "core/Geometry.h"

namespace mx::view
{

std::optional<LookAtPoints> lookAtPoints(const double* itemStart, const double* itemEnd, bool bandOnMesh,
                                         const double bandStart[3], const double bandEnd[3],
                                         double elevation_m)
{
    // An item counts only with both vertices; with one missing, the band is used.
    const double* from = itemStart && itemEnd ? itemStart : (bandOnMesh ? bandStart : nullptr);
    const double* to = itemStart && itemEnd ? itemEnd : (bandOnMesh ? bandEnd : nullptr);
    if (!from || !to)
        return std::nullopt;
    LookAtPoints points;
    for (int i = 0; i < 3; ++i)
    {
        points.observer[i] = from[i];
        points.target[i] = to[i];
    }
    points.observer[2] += elevation_m;
    points.target[0] += 0.1;
    return points;
}

void observerPosition(double& x, double& y, const double centre[2], const LatLonToProject& toProject)
{
    if (x >= 200 || !toProject)
        return;
    double e1 = 0, n1 = 0, e2 = 0, n2 = 0;
    // Tries x as longitude and y as latitude, the next line the reverse. The distance is measured
    // only after a successful conversion, and the 10 km limit weeds out the swapped reading.
    const bool first = toProject(y, x, e1, n1) && distance(e1, n1, centre[0], centre[1]) < 10000.0;
    const bool second = toProject(x, y, e2, n2) && distance(e2, n2, centre[0], centre[1]) < 10000.0;
    if (second)
    {
        x = e2;
        y = n2;
    }
    else if (first)
    {
        x = e1;
        y = n1;
    }
}

} // namespace mx::view
