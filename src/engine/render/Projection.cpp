/*
 * Turns a camera pose into view and projection matrices for drawing and into rays for picking.
 * Both paths use the same vertical field of view, the picture's aspect and the pose's up vector,
 * so a ray through a pixel meets what is drawn there. pixelRay builds on cameraBasis, while
 * projectionFor leaves the axes to lookAt.
 */
#include "engine/render/Projection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mx::engine
{

Projection projectionFor(const ViewPose& pose, const FrameSpec& spec, const QVector3D& sceneCentre,
                         float sceneRadius)
{
    Projection p;
    const QVector3D eye(float(pose.eye[0]), float(pose.eye[1]), float(pose.eye[2]));
    const QVector3D centre(float(pose.centre[0]), float(pose.centre[1]), float(pose.centre[2]));
    const QVector3D up(float(pose.up[0]), float(pose.up[1]), float(pose.up[2]));
    p.view.lookAt(eye, centre, up);

    const float distance = (sceneCentre - eye).length();
    const float radius = std::max(sceneRadius, 1.0f) * 1.05f;
    // With the centre 100 away and a radius of 10, radius grows to 10.5, far is 111.5 and near
    // 89.5. An eye inside the scene makes distance - radius negative, and the other two lower
    // bounds keep near above zero.
    const float farPlane = distance + radius + 1.0f;
    // A 24-bit depth buffer keeps a near/far ratio of some ten thousand usable.
    const float nearPlane = std::max({distance - radius, farPlane / 20000.0f, 0.005f});

    const double top = nearPlane * std::tan(pose.fov_deg * std::numbers::pi / 360.0);
    const double right = top * spec.width_px / std::max(1, spec.height_px);
    // A tile is a cut-out of the whole picture's frustum: in a 1000 pixel width, a 500 wide tile
    // at 500 runs from 0 to right.
    const double l = -right + 2 * right * spec.tileX_px / spec.width_px;
    const double r = -right + 2 * right * (spec.tileX_px + spec.tileWidth_px) / spec.width_px;
    const double t = top - 2 * top * spec.tileY_px / spec.height_px;
    const double b = top - 2 * top * (spec.tileY_px + spec.tileHeight_px) / spec.height_px;
    p.projection.frustum(float(l), float(r), float(b), float(t), nearPlane, farPlane);
    return p;
}

namespace
{
void normalize(double v[3])
{
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector stays zero, as when up runs along forward and right vanishes.
    if (n > 0)
        v[0] /= n, v[1] /= n, v[2] /= n;
}
} // namespace

void cameraBasis(const ViewPose& pose, double forward[3], double right[3], double up[3])
{
    for (int i = 0; i < 3; ++i)
        forward[i] = pose.centre[i] - pose.eye[i];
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

void pixelRay(const ViewPose& pose, int width_px, int height_px, double x_px, double y_px,
              double direction[3])
{
    double forward[3], right[3], up[3];
    cameraBasis(pose, forward, right, up);
    const double h = std::max(1, height_px), w = std::max(1, width_px);
    const double tanHalf = std::tan(pose.fov_deg * std::numbers::pi / 360.0);
    const double sx = (2.0 * (x_px + 0.5) / w - 1.0) * tanHalf * (w / h);
    const double sy = (1.0 - 2.0 * (y_px + 0.5) / h) * tanHalf;
    for (int i = 0; i < 3; ++i)
        direction[i] = forward[i] + sx * right[i] + sy * up[i];
    normalize(direction);
}

} // namespace mx::engine
