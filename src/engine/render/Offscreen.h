#pragma once
// Pictures of the current camera rendered into frame buffers, independent of the window: a
// context of its own for when the view has none, and the tiling that makes pictures larger
// than the GPU's largest buffer.

#include <QImage>

#include <memory>
#include <string>

class QOffscreenSurface;
class QOpenGLContext;

namespace mx::engine
{

class Engine;
class Renderer;

// A hidden surface with its own context and renderer.
class OffscreenRenderer
{
public:
    OffscreenRenderer();
    ~OffscreenRenderer();
    // Makes the context; false with error when OpenGL is not available.
    bool create(std::string& error);
    bool makeCurrent();
    void doneCurrent();
    QOpenGLContext* context() const { return m_context.get(); }
    // The renderer of this context, made on first use (the context must be current).
    Renderer* renderer(std::string& error);

private:
    std::unique_ptr<QOffscreenSurface> m_surface;
    std::unique_ptr<QOpenGLContext> m_context;
    std::unique_ptr<Renderer> m_renderer;
};

// Renders width x height pixels of the 3D view in tiles of at most maxTile pixels a side, on
// the context that is current, and lays the decals over it. pixelScale widens lines and points.
// A null image with error on failure.
QImage renderTiled(Engine& engine, Renderer& renderer, int width_px, int height_px, int maxTile_px,
                   float pixelScale, std::string& error);

} // namespace mx::engine
