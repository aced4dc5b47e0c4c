#include "engine/query/RayGeometry.h"

#include <algorithm>
#include <cmath>

namespace mx::engine
{
namespace
{

// A triangle counts as zero-area when its doubled area is below this fraction of its longest
// edge squared: exact duplicates and collinear corners fall under it, real slivers do not.
constexpr double kDegenerateRatio = 1e-10;

} // namespace

bool isDegenerateTriangle(const double p0[3], const double p1[3], const double p2[3])
{
    const double e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const double e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    const double e3[3] = {p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]};
    const double c[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                         e1[0] * e2[1] - e1[1] * e2[0]};
    const double cross = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    const double l1 = e1[0] * e1[0] + e1[1] * e1[1] + e1[2] * e1[2];
    const double l2 = e2[0] * e2[0] + e2[1] * e2[1] + e2[2] * e2[2];
    const double l3 = e3[0] * e3[0] + e3[1] * e3[1] + e3[2] * e3[2];
    const double longest = std::max(l1, std::max(l2, l3));
    return !(cross > kDegenerateRatio * longest); // also true for NaN corners
}

double refineDistance(const double p0[3], const double p1[3], const double p2[3], const double from[3],
                      const double dir[3], double t)
{
    const double e1[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const double e2[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                         e1[0] * e2[1] - e1[1] * e2[0]};
    const double nLength = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const double denom = n[0] * dir[0] + n[1] * dir[1] + n[2] * dir[2];
    if (!(std::fabs(denom) > 1e-6 * nLength))
        return t;
    const double refined =
        (n[0] * (p0[0] - from[0]) + n[1] * (p0[1] - from[1]) + n[2] * (p0[2] - from[2])) / denom;
    // Keep the float answer if the two disagree by more than float rounding could explain.
    return std::isfinite(refined) && std::fabs(refined - t) <= 1e-3 * std::max(1.0, t) ? refined : t;
}

} // namespace mx::engine
