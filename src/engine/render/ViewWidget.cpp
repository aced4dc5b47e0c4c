/*
 * Shows the scene in an OpenGL widget and turns mouse input into camera pans, picks and posted
 * messages. drawFrame() draws the scene, either at once through renderNow() or later through
 * paintGL(); the flags these paths share tell a paint whether the buffer already holds a fresh
 * frame, needs only its status strip or must be drawn again. The renderer is tied to the context:
 * initializeGL() makes it, releaseGl() drops it, and drawing returns early while it is null. A
 * mouse press records the point that move and release measure from to tell a click from a pan.
 */
#include "engine/render/ViewWidget.h"

#include "engine/Engine.h"
#include "engine/render/Picking.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenPainter.h"

#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLPaintDevice>
#include <QPainter>

#include <utility>

namespace mx::engine
{
namespace
{

// A press and release closer than this are a click, not a drag.
constexpr int kClickSlop_px = 3;

} // namespace

ViewWidget::ViewWidget(Engine& engine, QWidget* parent)
    : QOpenGLWidget(parent), m_engine(engine), m_painter(std::make_unique<ScreenPainter>())
{
    // The last picture stays while drawing is suppressed.
    setUpdateBehavior(QOpenGLWidget::PartialUpdate);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // 40 ms is nominally 25 steps a second, so 0.5 degrees per step turns the camera about 12.5
    // degrees a second.
    m_rotationTimer.setInterval(40);
    connect(&m_rotationTimer, &QTimer::timeout, this,
            [this]
            {
                // A held turn skips the step but leaves the timer running, so turning resumes by
                // itself once the flag is cleared.
                if (m_engine.readFlag(OV3D_FLAG_TURNING_HELD) != 0)
                    return;
                m_engine.cameras().orbit.azimuth_deg += m_engine.cameras().orbit.autoRotate_degPerStep;
                m_engine.render();
            });
}

// The timer's callback does not test for a zero speed, so this has to be called after the speed
// changes to start or stop the ticks.
void ViewWidget::followAutoRotation()
{
    if (m_engine.cameras().orbit.autoRotate_degPerStep != 0.0)
        m_rotationTimer.start();
    else
        m_rotationTimer.stop();
}

ViewWidget::~ViewWidget()
{
    // The base class destroys the context after this destructor has run; its signal must not
    // reach this half-destroyed object then.
    disconnect(m_contextWatch);
    releaseGl();
}

long ViewWidget::framesDrawn() const
{
    return m_renderer ? m_renderer->frameCount() : 0;
}

void ViewWidget::releaseGl()
{
    if (!m_renderer)
        return;
    // OpenGL objects can be deleted only while their context is current, so this comes before the
    // reset.
    makeCurrent();
    m_renderer.reset();
    doneCurrent();
}

void ViewWidget::initializeGL()
{
    // The context goes away with the widget or when it moves to another window.
    disconnect(m_contextWatch);
    m_contextWatch = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &ViewWidget::releaseGl);
    m_holdsFrame = false;
    m_renderer = std::make_unique<Renderer>();
    std::string error;
    if (!m_renderer->initialize(error))
    {
        // A null renderer marks the failed start: drawFrame(), paintStrip() and renderNow() return
        // early on it.
        m_renderer.reset();
        m_engine.fail(error);
    }
}

void ViewWidget::paintGL()
{
    // One paint uses up the flag: the paint queued by renderNow() just shows the finished frame,
    // and a later expose draws again.
    const bool drawn = std::exchange(m_alreadyDrawn, false);
    // A paint asked for by the strip keeps the frame the buffer holds; an expose meanwhile needs
    // no more, since the buffer keeps its picture between paints.
    const bool stripOnly = std::exchange(m_stripOnly, false) && m_holdsFrame;
    if (!drawn && !stripOnly)
        drawFrame();
    // Still set when the frame was kept or drawing is suppressed; a completed drawFrame() has
    // painted the strip and cleared it.
    if (m_stripStale)
        paintStrip();
}

void ViewWidget::resizeGL(int /*width*/, int /*height*/)
{
    m_alreadyDrawn = m_holdsFrame = false; // a new buffer holds nothing yet
}

bool ViewWidget::renderNow()
{
    if (!m_renderer || !context())
        return false;
    // Outside paintGL() Qt has not made the widget's context and framebuffer current, so it is
    // done by hand here.
    makeCurrent();
    drawFrame();
    doneCurrent();
    m_alreadyDrawn = true;
    update();
    return true;
}

void ViewWidget::drawFrame()
{
    if (!m_renderer || m_engine.readFlag(OV3D_FLAG_NO_DRAW) != 0)
        return;
    const int stripHeight = m_engine.viewState().statusStrip.visibleHeight_px();
    const qreal ratio = devicePixelRatioF();
    FrameSpec spec;
    spec.width_px = spec.tileWidth_px = std::max(1, int(width() * ratio));
    // The scene gets what the strip leaves, in device pixels: a height of 600 with a strip of 30
    // at ratio 1.5 gives 855. The lower bound of 1 covers a view no taller than its strip.
    spec.height_px = spec.tileHeight_px = std::max(1, int((height() - stripHeight) * ratio));
    m_renderer->render(m_engine, spec);
    m_holdsFrame = true;

    QOpenGLPaintDevice device(QSize(int(width() * ratio), int(height() * ratio)));
    device.setDevicePixelRatio(ratio);
    QPainter painter(&device);
    m_painter->paint(painter, m_engine.viewState(), width(), height(), true);
    m_stripStale = false;
}

void ViewWidget::stripChanged()
{
    m_stripStale = m_stripOnly = true;
    update();
}

void ViewWidget::paintStrip()
{
    m_stripStale = false;
    if (!m_renderer)
        return;
    const qreal ratio = devicePixelRatioF();
    QOpenGLPaintDevice device(QSize(int(width() * ratio), int(height() * ratio)));
    device.setDevicePixelRatio(ratio);
    QPainter painter(&device);
    ScreenPainter::paintStrip(painter, m_engine.viewState().statusStrip, width());
}

void ViewWidget::mousePressEvent(QMouseEvent* event)
{
    m_pressAt = event->position().toPoint();
    // Each press starts afresh, even with input blocked, so an earlier drag cannot carry over.
    m_rightHeld = m_panning = false;
    if (m_engine.readFlag(OV3D_FLAG_INPUT_BLOCKED) != 0)
        return;
    if (event->button() == Qt::RightButton && (event->modifiers() & Qt::ShiftModifier))
    {
        // The receiver opens a menu where the click was: the screen position rides along.
        const QPoint screen = mapToGlobal(m_pressAt);
        m_engine.postMessage(OV3D_MSG_SHIFT_RIGHT_CLICK, screen.x(), screen.y());
        return;
    }
    if (event->button() == Qt::RightButton && event->buttons() == Qt::RightButton)
    {
        m_rightHeld = true;
        m_panFrom = m_pressAt;
    }
}

void ViewWidget::mouseMoveEvent(QMouseEvent* event)
{
    // Only the right button alone pans (with the left one too the drag zooms), and only the
    // orbit camera: the roaming observer has its own keys.
    if (!m_rightHeld || event->buttons() != Qt::RightButton ||
        m_engine.readFlag(OV3D_FLAG_INPUT_BLOCKED) != 0 || !m_engine.cameras().orbitActive())
    {
        // Ends the pan until the next right press; letting go of the extra button does not resume
        // it.
        m_rightHeld = m_panning = false;
        return;
    }
    const QPoint at = event->position().toPoint();
    // Manhattan distance: a move of (2, 1) counts 3 and is still a click, (2, 2) counts 4 and
    // starts the pan.
    if (!m_panning && (at - m_pressAt).manhattanLength() <= kClickSlop_px)
        return;
    m_panning = true;
    // The first step is measured from the press point, so the distance covered within the slop is
    // not lost.
    const QPoint step = at - m_panFrom;
    m_panFrom = at;
    m_engine.cameras().orbit.dragPan(step.x(), step.y(), std::max(1, m_engine.sceneHeight_px()));
    m_engine.render();
}

void ViewWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // Remembered before the reset, because a pan that ends back at its start would pass the
    // distance test below and count as a click.
    const bool panned = std::exchange(m_panning, false);
    if (event->button() == Qt::RightButton)
        m_rightHeld = false;
    if (m_engine.readFlag(OV3D_FLAG_INPUT_BLOCKED) != 0)
        return;
    const QPoint at = event->position().toPoint();
    if (panned || (at - m_pressAt).manhattanLength() > kClickSlop_px)
        return;
    // Picking counts y from the top of the scene, below the strip: with a strip of 30, a click at
    // 130 becomes 100.
    const int x = at.x(), y = at.y() - m_engine.viewState().statusStrip.visibleHeight_px();
    if (event->button() == Qt::LeftButton)
        meshLocationClick(x, y);
    else if (event->button() == Qt::RightButton && !(event->modifiers() & Qt::ShiftModifier))
        selectionClick(x, y);
}

void ViewWidget::meshLocationClick(int x, int y)
{
    const int mode = m_engine.readFlag(OV3D_FLAG_MESH_LOCATION_MODE);
    // Mode 1 measures, 3 continues from the last point, 2 pauses, 0 is off.
    if (mode != 1 && mode != 3)
        return;
    MeshPick pick;
    if (!pickMesh(m_engine, x, y, pick))
        return;
    RubberBand& band = m_engine.overlay().rubberBand;
    RubberPoint point;
    point.hit = 2;
    std::copy_n(pick.xyz, 3, point.xyz);
    point.screenX = x;
    point.screenY = y;
    std::copy_n(pick.rgb, 3, point.rgb);
    if (band.clicks >= 2)
    {
        // Copied before clear() empties the band. With two points set, a third click in mode 3
        // makes the old second point the first and completes a new segment; in mode 1 it only sets
        // a new first point.
        const RubberPoint last = band.point2;
        band.clear();
        if (mode == 3)
        {
            band.point1 = last;
            band.clicks = 1;
        }
    }
    if (band.clicks == 0)
    {
        band.point1 = point;
        band.clicks = 1;
        m_engine.render();
        return;
    }
    band.point2 = point;
    band.clicks = 2;
    m_engine.render();
    m_engine.postMessage(m_engine.meshLocationMessage(), kPickRubberBandDone, 1);
}

void ViewWidget::selectionClick(int x, int y)
{
    if (m_engine.readFlag(OV3D_FLAG_SELECTION_MODE) == 0)
        return;
    const long long code = pickOverlayItem(m_engine, x, y);
    if (code == 0)
        return;
    Overlay& overlay = m_engine.overlay();
    // Codes pack kind and index: 2005 gives kind 2, index 5, and from a million on the larger
    // factor applies, so 1000012 gives kind 1, index 12.
    const long long kind = code >= 1000000 ? code / 1000000 : code / 1000;
    const int index = static_cast<int>(code >= 1000000 ? code % 1000000 : code - kind * 1000);
    // One item is selected at a time: the kinds that do not match are set to -1.
    overlay.selectedMeasure = kind == 1 ? index : -1;
    overlay.selectedBillboard = kind == 2 ? index : -1;
    overlay.selectedSphere = kind >= 3 ? static_cast<int>(code - kPickSphereBase) : -1;
    m_engine.render();
    m_engine.postMessage(m_engine.meshLocationMessage(), code, 1);
}

} // namespace mx::engine
