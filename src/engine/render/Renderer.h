#pragma once
// Draws the engine's scene and overlays with OpenGL into whatever framebuffer is bound, on the
// context that is current. One Renderer lives per context; it uploads layers when their
// revision changes and drops what the scene no longer has.

#include "engine/render/Projection.h"

#include <memory>
#include <string>

namespace mx::engine
{

class Engine;

class Renderer
{
public:
    Renderer();
    // Frees the GPU objects; the renderer's context must be current.
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Compiles the shaders on the current context; false with error on failure.
    bool initialize(std::string& error);
    // Draws one frame (or one tile of it) of the engine's current camera.
    void render(Engine& engine, const FrameSpec& spec);

    // Frames drawn so far.
    long frameCount() const { return m_frames; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    long m_frames = 0;
};

} // namespace mx::engine
