#include "engine/overlay/OverlayGeometry.h"

#include <cmath>
#include <numbers>

namespace mx::engine
{
namespace
{

void turn(double v[3], int axis, double angle_deg)
{
    const double a = angle_deg * std::numbers::pi / 180.0, c = std::cos(a), s = std::sin(a);
    const int i = (axis + 1) % 3, j = (axis + 2) % 3;
    const double vi = v[i], vj = v[j];
    v[i] = vi * c - vj * s;
    v[j] = vi * s + vj * c;
}

void normalize(double v[3])
{
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (n > 0)
        for (int i = 0; i < 3; ++i)
            v[i] /= n;
}

} // namespace

void billboardCorners(const Billboard &billboard, const ViewPose &pose, double corners[4][3])
{
    double right[3], up[3];
    if (billboard.isStatic)
    {
        right[0] = 1, right[1] = 0, right[2] = 0;
        up[0] = 0, up[1] = 0, up[2] = 1;
        for (int axis = 0; axis < 3; ++axis)
        {
            turn(right, axis, billboard.rotation_deg[axis]);
            turn(up, axis, billboard.rotation_deg[axis]);
        }
    }
    else
    {
        double forward[3] = {pose.centre[0] - pose.eye[0], pose.centre[1] - pose.eye[1],
                             pose.centre[2] - pose.eye[2]};
        normalize(forward);
        right[0] = forward[1] * pose.up[2] - forward[2] * pose.up[1];
        right[1] = forward[2] * pose.up[0] - forward[0] * pose.up[2];
        right[2] = forward[0] * pose.up[1] - forward[1] * pose.up[0];
        normalize(right);
        up[0] = right[1] * forward[2] - right[2] * forward[1];
        up[1] = right[2] * forward[0] - right[0] * forward[2];
        up[2] = right[0] * forward[1] - right[1] * forward[0];
        normalize(up);
    }
    const double height = billboard.height_m;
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
