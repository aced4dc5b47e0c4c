#pragma once
// Double-precision triangle tests of the ray queries: which triangles never hit, and the hit
// distance recomputed on the hit triangle so that points keep millimetres where the float search
// structure alone would not.

namespace mx::engine
{

// True when the triangle's doubled area is below a tiny fraction of its longest edge squared:
// repeated and collinear corners (and NaN corners) fall under it, real slivers do not.
bool isDegenerateTriangle(const double p0[3], const double p1[3], const double p2[3]);

// The distance t along from + t * dir to the plane of the triangle, computed in double. Returns
// t (the float estimate) for grazing rays and when the two disagree by more than float rounding
// could explain.
double refineDistance(const double p0[3], const double p1[3], const double p2[3], const double from[3],
                      const double dir[3], double t);

} // namespace mx::engine
