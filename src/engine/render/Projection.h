#pragma once
// Where the camera puts things: the view and projection of a picture or of one tile of it, and
// the ray through a pixel. Drawing and picking share these.

#include "engine/camera/Cameras.h"

#include <QMatrix4x4>
#include <QVector3D>

namespace mx::engine
{

// The picture to draw: the whole 3D area is width x height pixels; the framebuffer receives
// the tile starting at (tileX, tileY) from the top-left, tileWidth x tileHeight pixels.
// pixelScale widens lines and points for pictures larger than the view.
struct FrameSpec
{
    int width_px = 1;
    int height_px = 1;
    int tileX_px = 0;
    int tileY_px = 0;
    int tileWidth_px = 1;
    int tileHeight_px = 1;
    float pixelScale = 1.0f;
    // A picture waits for its textures; the view draws a layer whose texture is still being decoded
    // in its material colour and draws again when it has come.
    bool completeTextures = false;
};

// View and projection of a pose for a picture of the given aspect; near and far planes from the
// radius of what is drawn around its centre.
struct Projection
{
    QMatrix4x4 view;
    QMatrix4x4 projection;
};

Projection projectionFor(const ViewPose& pose, const FrameSpec& spec, const QVector3D& sceneCentre,
                         float sceneRadius);

// The camera's unit axes: forward (eye to centre), right and up (square to both).
void cameraBasis(const ViewPose& pose, double forward[3], double right[3], double up[3]);

// Unit direction from the eye through the middle of pixel (x, y) of a width x height area.
void pixelRay(const ViewPose& pose, int width_px, int height_px, double x_px, double y_px,
              double direction[3]);

} // namespace mx::engine
