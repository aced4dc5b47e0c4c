/*
 * Holds the engine's state together and carries the interface's calls to the scene, the view
 * widget, the offscreen renderer and the texture decoder. Settings can be written before start,
 * which opens an offscreen OpenGL context and records the GPU's limits; stop returns the settings
 * to their defaults. Pictures are drawn with the widget's renderer once it has one, otherwise with
 * the offscreen one. Failures are reported by a false, zero or null result, and the first reason
 * recorded through fail stays until takeError collects it.
 */
#include "engine/Engine.h"

#include "engine/EntryGuard.h"
#include "engine/ov3dx.h"
#include "engine/query/RayQueries.h"
#include "engine/render/Offscreen.h"
#include "engine/render/Picking.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextureDecoder.h"
#include "engine/render/ViewWidget.h"
#include "engine/scene/Scene.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace mx::engine
{
namespace
{

constexpr GLenum kMaxRenderbufferSize = 0x84E8; // GL_MAX_RENDERBUFFER_SIZE

std::string glText(QOpenGLFunctions& gl, GLenum name)
{
    // glGetString returns null on failure, and building a std::string from null is undefined, so
    // that case becomes an empty text. The copy outlives the context.
    const auto* text = reinterpret_cast<const char*>(gl.glGetString(name));
    return text ? std::string(text) : std::string();
}

} // namespace

// Member order matters: m_scene is declared before m_rays, which is built from it, and m_decoder
// after m_textureArrival, so the decoder is destroyed before the object its callback points to.
Engine::Engine()
    : m_scene(std::make_unique<Scene>()), m_rays(std::make_unique<RayQueries>(*m_scene)),
      m_texels(std::make_unique<TexelCache>()), m_textureArrival(std::make_unique<TextureArrival>()),
      m_decoder(std::make_unique<TextureDecoder>())
{
    // A texture that has come is noted and drawn on the window's thread, which makes the engine.
    QObject::connect(
        m_textureArrival.get(), &TextureArrival::arrived, m_textureArrival.get(),
        [this]
        {
            takeTextureNotes();
            render();
        },
        Qt::QueuedConnection);
    // The callback only emits the signal. The queued connection moves the real work into the event
    // loop of the thread that owns the arrival object.
    m_decoder->setOnDecoded([arrival = m_textureArrival.get()] { Q_EMIT arrival->arrived(); });
}

Engine::~Engine()
{
    m_decoder->stop();
    // The widget belongs to its Qt parent; only our own GPU objects are freed here, and only
    // while the application (and so OpenGL) still exists.
    if (!QCoreApplication::instance())
    {
        (void)m_offscreen.release();
        return;
    }
    // The QPointer reads null once a Qt parent has deleted the widget, and deleting null does
    // nothing.
    delete m_widget.data();
}

bool Engine::start()
{
    if (m_started)
        return true;
    // fail returns 0, so comparing it with 0 records the reason and yields false in one
    // expression.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return fail("OpenGL: the engine needs a running GUI application") != 0;
    // Kept in a local until everything has succeeded: an early return destroys the context and
    // leaves the engine not started, so start can be tried again.
    auto offscreen = std::make_unique<OffscreenRenderer>();
    std::string error;
    if (!offscreen->create(error) || !offscreen->makeCurrent())
        return fail(error.empty() ? "OpenGL: the context cannot be used" : error) != 0;
    QOpenGLFunctions gl(offscreen->context());
    m_glStrings[OV3D_GL_RENDERER] = glText(gl, GL_RENDERER);
    m_glStrings[OV3D_GL_VENDOR] = glText(gl, GL_VENDOR);
    m_glStrings[OV3D_GL_VERSION] = glText(gl, GL_VERSION);
    GLint size = 0;
    gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    m_glMaxTexture_px = size;
    // Zeroed again so that a query which writes nothing leaves 0 instead of the texture size; the
    // fallback to the texture limit below depends on it.
    size = 0;
    gl.glGetIntegerv(kMaxRenderbufferSize, &size);
    // Clears errors left by the queries, so that later checks on this context do not report them.
    while (gl.glGetError() != GL_NO_ERROR)
    {
    }
    m_glMaxRenderbuffer_px = size > 0 ? size : m_glMaxTexture_px;
    offscreen->doneCurrent();
    m_offscreen = std::move(offscreen);
    m_started = true;
    return true;
}

void Engine::stop()
{
    // Before start there is nothing to close, and parameters set so far must stay for start.
    if (!m_started)
        return;
    m_decoder->stop();
    // The notes are taken and dropped; otherwise news about the old scene's textures would turn up
    // in the next read report.
    m_decoder->takeNotes();
    delete m_widget.data();
    m_widget.clear();
    m_offscreen.reset();
    resetState();
    m_started = false;
}

// Puts back the values the members start with, so a default changed in the class must be changed
// here as well. m_error is left alone, which lets a failure before stop still be read afterwards.
void Engine::resetState()
{
    // The ray queries were built from the old scene, so they go before it is replaced and are made
    // anew from the new one.
    m_rays.reset();
    m_scene = std::make_unique<Scene>();
    m_rays = std::make_unique<RayQueries>(*m_scene);
    m_texels->clear();
    m_cameras.reset();
    m_overlay.clear();
    m_readReport.clear();
    m_view = ViewState{};
    m_flags.clear();
    observerLook = ObserverLook{};
    meshLocationLook = MeshLocationLook{};
    obstructionLook = ObstructionLook{};
    m_receiver.clear();
    m_meshLocationMessage = OV3D_MSG_MESH_LOCATION;
    m_viewWidth_px = 640;
    m_viewHeight_px = 480;
    m_maxTile_px = 4096;
    for (auto& text : m_glStrings)
        text.clear();
    m_glMaxTexture_px = 0;
    m_glMaxRenderbuffer_px = 0;
}

int Engine::readFlag(int number) const
{
    // This flag is answered from the decoder's present state; a value written to it is stored but
    // not returned here.
    if (number == OV3D_FLAG_TEXTURES_LOADING)
        return m_decoder->busy() ? 1 : 0;
    return flagOr(number, 0);
}

int Engine::flagOr(int number, int fallback) const
{
    const auto found = m_flags.find(number);
    return found == m_flags.end() ? fallback : found->second;
}

void Engine::writeFlag(int number, int value)
{
    // Writing 0 still creates an entry, so flagOr tells it apart from a flag never written: with
    // fallback 1 it gives 1 before the write and 0 after.
    m_flags[number] = value;
    // Leaving the mesh-location mode drops the band; the observer offset stays.
    if (number == OV3D_FLAG_MESH_LOCATION_MODE && value == 0)
        m_overlay.rubberBand.clear();
}

void Engine::setMessageReceiver(QObject* receiver, int message)
{
    // Held by a QPointer, which turns null when the receiver is destroyed; postMessage then
    // returns false.
    m_receiver = receiver;
    m_meshLocationMessage = message;
}

bool Engine::postMessage(int message, long long wParam, long long lParam)
{
    if (!m_receiver)
        return false;
    // Qt's event queue takes ownership of the event and deletes it after delivery, so it must be
    // made with new and not touched afterwards.
    QCoreApplication::postEvent(m_receiver.data(), new Ov3dMessageEvent(message, wParam, lParam));
    return true;
}

ViewWidget* Engine::view() const
{
    return m_widget.data();
}

// The first call makes the widget; later ones move the same widget, with its GL renderer, to
// another parent. Qt hides a widget when its parent changes, so showView is needed again after a
// move.
bool Engine::setParent(QWidget* parent)
{
    if (!parent)
        return fail("view: no parent window") != 0;
    if (!m_widget)
    {
        m_widget = new ViewWidget(*this, parent);
        m_widget->followAutoRotation();
    }
    else
        m_widget->setParent(parent);
    m_widget->setGeometry(0, 0, parent->width(), parent->height());
    // A parent not yet laid out can have no extent; at least 1 keeps later size calculations above
    // zero.
    m_viewWidth_px = std::max(1, parent->width());
    m_viewHeight_px = std::max(1, parent->height());
    return true;
}

bool Engine::setViewSize(int width_px, int height_px)
{
    // Checked before anything is stored, so a refused size leaves the former one in force.
    if (width_px <= 0 || height_px <= 0)
        return fail("view: size must be positive") != 0;
    m_viewWidth_px = width_px;
    m_viewHeight_px = height_px;
    if (m_widget)
        m_widget->setGeometry(0, 0, width_px, height_px);
    return true;
}

int Engine::sceneHeight_px() const
{
    // With a view of 480 and a strip of 30 the scene gets 450; the lower bound also keeps
    // renderPicture from dividing by zero.
    return std::max(1, m_viewHeight_px - m_view.statusStrip.visibleHeight_px());
}

bool Engine::showView()
{
    if (!m_widget)
        return fail("view: Ov3d_SetParent was not called") != 0;
    m_widget->show();
    return true;
}

void Engine::setAutoRotation(double speed_deg)
{
    m_cameras.orbit.autoRotate_degPerStep = speed_deg;
    if (m_widget)
        m_widget->followAutoRotation();
}

bool Engine::render()
{
    // Not drawing for one of these reasons is a normal outcome, so no failure is recorded.
    if (readFlag(OV3D_FLAG_NO_DRAW) != 0 || !m_widget || !m_widget->isVisible())
        return false;
    return m_widget->renderNow();
}

long Engine::framesDrawn() const
{
    return m_widget ? m_widget->framesDrawn() : 0;
}

QImage Engine::renderPicture(int width_px, int height_px, std::string& error)
{
    if (width_px <= 0 || height_px <= 0)
    {
        error = "picture: size must be positive";
        return {};
    }
    // The smallest of the three limits wins, with 4096 in place of a GPU limit not yet known, but
    // never less than 16. Limits of 4096, 16384 and 8192 give 4096.
    const int tile =
        std::max(16, std::min({m_maxTile_px, m_glMaxRenderbuffer_px > 0 ? m_glMaxRenderbuffer_px : 4096,
                               m_glMaxTexture_px > 0 ? m_glMaxTexture_px : 4096}));
    // Lines and points keep their look relative to the picture's size.
    const float pixelScale = std::max(1.0f, float(height_px) / float(sceneHeight_px()));
    // The widget has a context and renderer only after its OpenGL setup; until then the offscreen
    // pair is used, which exists only after start.
    if (m_widget && m_widget->context() && m_widget->renderer())
    {
        m_widget->makeCurrent();
        QImage picture =
            renderTiled(*this, *m_widget->renderer(), width_px, height_px, tile, pixelScale, error);
        m_widget->doneCurrent();
        return picture;
    }
    if (!m_offscreen || !m_offscreen->makeCurrent())
    {
        error = "picture: the engine is not started";
        return {};
    }
    // Stays null when no renderer can be had; the context is released on either path.
    QImage picture;
    if (Renderer* renderer = m_offscreen->renderer(error))
        picture = renderTiled(*this, *renderer, width_px, height_px, tile, pixelScale, error);
    m_offscreen->doneCurrent();
    return picture;
}

std::string Engine::glString(int which) const
{
    return which >= 0 && which < 3 ? m_glStrings[which] : std::string();
}

int Engine::fail(const std::string& reason)
{
    // Later failures are often consequences of the first, so they are dropped until takeError has
    // emptied m_error.
    if (m_error.empty())
        m_error = reason;
    return 0;
}

void Engine::noteTextureFailure(const std::string& reason)
{
    if (m_readReport.note(reason))
        setStatusText(reason);
}

void Engine::setStatusText(const std::string& text)
{
    m_view.statusStrip.text = text;
    if (m_widget)
        m_widget->stripChanged();
}

void Engine::setStatusLook(int fontColor, int fontSize_pt)
{
    // Keeps the three colour bytes and drops the top one.
    m_view.statusStrip.fontColor = fontColor & 0xFFFFFF;
    m_view.statusStrip.fontSize_pt = fontSize_pt;
    if (m_widget)
        m_widget->stripChanged();
}

void Engine::takeTextureNotes()
{
    for (const std::string& note : m_decoder->takeNotes())
        noteTextureFailure(note);
}

std::string Engine::takeError()
{
    // A failure of a call from a worker thread is kept apart (without a lock) until asked for.
    const char* elsewhere = takeAnyThreadFailure();
    // A reason already in m_error takes precedence over one from another thread.
    if (m_error.empty() && elsewhere)
        m_error = elsewhere;
    // Empties m_error while returning it, which lets the next failure be recorded.
    return std::exchange(m_error, std::string());
}

Engine& instance()
{
    // Built on the first call and destroyed at process exit, possibly after the Qt application is
    // gone, which is the case the destructor tests for.
    static Engine engine;
    return engine;
}

int fail(const std::string& reason)
{
    return instance().fail(reason);
}

} // namespace mx::engine
