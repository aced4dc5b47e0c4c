/*
 * Renders the engine's current view into an image without a window. One part keeps a hidden
 * surface, a context and a renderer made on demand; the other draws a picture tile by tile on
 * whichever context is current and then paints the decals across the whole. With the hidden
 * context the order is create, makeCurrent, renderer, renderTiled, doneCurrent, since create
 * leaves the context released.
 */
#include "engine/render/Offscreen.h"

#include "engine/Engine.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenPainter.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>

#include <algorithm>

namespace mx::engine
{

OffscreenRenderer::OffscreenRenderer() = default;

OffscreenRenderer::~OffscreenRenderer()
{
    if (m_renderer && m_context && m_surface)
    {
        // GPU objects are freed on their own context.
        m_context->makeCurrent(m_surface.get());
        m_renderer.reset();
        m_context->doneCurrent();
    }
}

bool OffscreenRenderer::create(std::string& error)
{
    m_context = std::make_unique<QOpenGLContext>();
    if (!m_context->create())
    {
        error = "OpenGL: no context can be made";
        m_context.reset();
        return false;
    }
    m_surface = std::make_unique<QOffscreenSurface>();
    // The surface takes the format the context really got, which may differ from the one
    // requested, so the two stay compatible.
    m_surface->setFormat(m_context->format());
    m_surface->create();
    if (!m_surface->isValid() || !m_context->makeCurrent(m_surface.get()))
    {
        // Both members go back to null, so a later makeCurrent returns false.
        error = "OpenGL: the offscreen surface cannot be used";
        m_context.reset();
        m_surface.reset();
        return false;
    }
    m_context->doneCurrent();
    return true;
}

bool OffscreenRenderer::makeCurrent()
{
    return m_context && m_surface && m_context->makeCurrent(m_surface.get());
}

void OffscreenRenderer::doneCurrent()
{
    if (m_context)
        m_context->doneCurrent();
}

Renderer* OffscreenRenderer::renderer(std::string& error)
{
    if (!m_renderer)
    {
        auto renderer = std::make_unique<Renderer>();
        if (!renderer->initialize(error))
            return nullptr;
        // Stored only once initialized, so after a failure the next call tries again with a new
        // renderer.
        m_renderer = std::move(renderer);
    }
    return m_renderer.get();
}

QImage renderTiled(Engine& engine, Renderer& renderer, int width_px, int height_px, int maxTile_px,
                   float pixelScale, std::string& error)
{
    QImage picture(width_px, height_px, QImage::Format_RGB32);
    if (picture.isNull())
    {
        error = "Picture too large for memory";
        return {};
    }
    // The floor of 16 keeps the loop steps positive even for a zero or negative maxTile_px.
    const int tile = std::max(16, maxTile_px);
    const int tileWidth = std::min(tile, width_px), tileHeight = std::min(tile, height_px);
    QOpenGLFramebufferObject fbo(tileWidth, tileHeight, QOpenGLFramebufferObject::CombinedDepthStencil);
    if (!fbo.isValid() || !fbo.bind())
    {
        error = "OpenGL: the picture's frame buffer cannot be made";
        return {};
    }
    QPainter composer(&picture);
    // Source mode replaces the picture's pixels, which start uninitialized, instead of blending
    // with them.
    composer.setCompositionMode(QPainter::CompositionMode_Source);
    for (int y = 0; y < height_px; y += tileHeight)
        for (int x = 0; x < width_px; x += tileWidth)
        {
            FrameSpec spec;
            spec.width_px = width_px;
            spec.height_px = height_px;
            spec.tileX_px = x;
            spec.tileY_px = y;
            spec.tileWidth_px = tileWidth;
            spec.tileHeight_px = tileHeight;
            spec.pixelScale = pixelScale;
            spec.completeTextures = true;
            renderer.render(engine, spec);
            // Edge tiles draw the full tile size; only the part inside the picture is kept.
            const QImage part = fbo.toImage();
            // For 1000 x 700 pixels and tiles of 512, the tile at (512, 512) keeps 488 x 188
            // pixels.
            composer.drawImage(
                QPoint(x, y), part,
                QRect(0, 0, std::min(tileWidth, width_px - x), std::min(tileHeight, height_px - y)));
        }
    fbo.release();
    // Decals blend over the finished tiles in one pass, in whole-picture coordinates, so no tile
    // edge cuts them.
    composer.setCompositionMode(QPainter::CompositionMode_SourceOver);
    ScreenPainter decals;
    decals.paint(composer, engine.viewState(), width_px, height_px, false, pixelScale);
    composer.end();
    return picture;
}

} // namespace mx::engine
