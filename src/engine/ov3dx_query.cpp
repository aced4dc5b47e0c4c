// The Ov3d_ segment query: the hot path of the shading analysis.
#include "engine/ov3dx.h"

#include "engine/Engine.h"
#include "engine/query/RayQueries.h"

#include <algorithm>
#include <exception>
#include <string>

extern "C" int Ov3d_Get_Line_Mesh_Intersection_Point(double from[3], double to[3], double skip, double hit[3],
                                                     int /*mode*/)
{
    if (!from || !to || !hit)
        return mx::engine::fail("segment query: null point");
    std::copy_n(to, 3, hit); // a miss leaves hit at the segment's end
    try
    {
        // rays() rebuilds only after scene edits; the query itself never allocates.
        const auto found = mx::engine::instance().rays().nearestHit(from, to, skip);
        if (!found)
            return 0;
        found->copyTo(hit);
        return 1;
    }
    catch (const std::exception &e)
    {
        return mx::engine::fail(std::string("segment query: ") + e.what());
    }
}
