/*
 * Finds where a billboard's four picture corners stand in the scene: right and up directions come
 * from its own rotation or from the camera, and the corners are stepped off from the pivot along
 * them.
 */
#include "engine/overlay/OverlayGeometry.h"

#include "engine/render/Projection.h"

#include <cmath>
#include <numbers>

namespace mx::engine
{
namespace
{

// Right-handed turn in place about one coordinate axis, 0 to 2: (1, 0, 0) turned 90 degrees about
// axis 2 becomes (0, 1, 0).
void turn(double v[3], int axis, double angle_deg)
{
    const double a = angle_deg * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    // Both old values are saved because v[i] is overwritten before v[j] is computed from it.
    const double vi = v[i], vj = v[j];
    v[i] = vi * c - vj * s;
    v[j] = vi * s + vj * c;
}

} // namespace

void billboardCorners(const Billboard& billboard, const ViewPose& pose, double corners[4][3])
{
    double right[3], up[3];
    if (billboard.isStatic)
    {
        right[0] = 1, right[1] = 0, right[2] = 0;
        up[0] = 0, up[1] = 0, up[2] = 1;
        // Turns go about the fixed x, then y, then z axis; another order would give another
        // orientation.
        for (int axis = 0; axis < 3; ++axis)
        {
            turn(right, axis, billboard.rotation_deg[axis]);
            turn(up, axis, billboard.rotation_deg[axis]);
        }
    }
    else
    {
        double forward[3];
        cameraBasis(pose, forward, right, up);
    }
    const double height = billboard.height_m;
    // Width follows the pixel aspect: 200 x 100 px at 3 m high gives 6 m. Without a pixel height
    // the picture is square, which avoids dividing by zero.
    const double width = billboard.height_px > 0
                             ? height * billboard.width_px / static_cast<double>(billboard.height_px)
                             : height;
    // Pivot type 0 holds the picture's middle, 1 its lower left corner, others its lower middle.
    double left = -width / 2, bottom = 0;
    if (billboard.pivotType == 0)
        bottom = -height / 2;
    else if (billboard.pivotType == 1)
        left = 0;
    const double offsets[4][2] = {
        {left, bottom}, {left + width, bottom}, {left + width, bottom + height}, {left, bottom + height}};
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 3; ++i)
            corners[k][i] = billboard.pivot[i] + offsets[k][0] * right[i] + offsets[k][1] * up[i];
}

} // namespace mx::engine
