#pragma once
// Draws the engine's scene and overlays with OpenGL into whatever framebuffer is bound, on the
// context that is current. One Renderer lives per context; it uploads layers when their
// revision changes and drops what the scene no longer has.

#include "engine/camera/Cameras.h"

#include <QMatrix4x4>
#include <QVector3D>

#include <memory>
#include <string>

namespace mx::engine
{

class Engine;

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
};

// View and projection of a pose for a picture of the given aspect; near and far planes from the
// radius of what is drawn around its centre.
struct Projection
{
    QMatrix4x4 view;
    QMatrix4x4 projection;
};

Projection projectionFor(const ViewPose &pose, const FrameSpec &spec, const QVector3D &sceneCentre,
                         float sceneRadius);

// Unit direction from the eye through the middle of pixel (x, y) of a width x height area.
void pixelRay(const ViewPose &pose, int width_px, int height_px, double x_px, double y_px,
              double direction[3]);

class Renderer
{
public:
    Renderer();
    // Frees the GPU objects; the renderer's context must be current.
    ~Renderer();
    Renderer(const Renderer &) = delete;
    Renderer &operator=(const Renderer &) = delete;

    // Compiles the shaders on the current context; false with error on failure.
    bool initialize(std::string &error);
    // Draws one frame (or one tile of it) of the engine's current camera.
    void render(Engine &engine, const FrameSpec &spec);

    // Frames drawn so far.
    long frameCount() const { return m_frames; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    long m_frames = 0;
};

} // namespace mx::engine
