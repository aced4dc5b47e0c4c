#pragma once
// The engine's OpenGL view: a child covering the view panel. It draws only when asked or when
// the window system exposes it, keeps its last picture while drawing is suppressed, paints a
// changed status strip over that picture on its own, turns clicks of the mesh-location and
// selection modes into posted messages, and pans the orbit camera while the right button is
// dragged.

#include <QOpenGLWidget>
#include <QTimer>

#include <memory>

namespace mx::engine
{

class Engine;
class Renderer;
class ScreenPainter;

class ViewWidget : public QOpenGLWidget
{
    Q_OBJECT

public:
    ViewWidget(Engine& engine, QWidget* parent);
    ~ViewWidget() override;

    // The renderer of this widget's context; nullptr until the context exists.
    Renderer* renderer() const { return m_renderer.get(); }
    // Frames drawn since the widget was made.
    long framesDrawn() const;
    // Draws the current scene into the view's buffer at once and has it shown on the next pass
    // of the event loop; false when there is no context yet.
    bool renderNow();
    // Starts or stops the turning of the orbit camera by its auto-rotation speed.
    void followAutoRotation();
    // The status strip changed: it is painted anew over the picture the view holds on the next
    // pass of the event loop, without drawing the scene (so also while drawing is suppressed).
    void stripChanged();
    // True while a changed strip waits for that paint.
    bool stripPending() const { return m_stripStale; }

protected:
    void initializeGL() override;
    void paintGL() override;
    void resizeGL(int width, int height) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void releaseGl();
    void drawFrame();
    void paintStrip();
    void meshLocationClick(int x, int y);
    void selectionClick(int x, int y);

    Engine& m_engine;
    std::unique_ptr<Renderer> m_renderer;
    std::unique_ptr<ScreenPainter> m_painter;
    QPoint m_pressAt;
    // A right press that may become a pan: it does once the pointer moved past the click slop.
    bool m_rightHeld = false;
    bool m_panning = false;
    QPoint m_panFrom;
    QTimer m_rotationTimer;
    QMetaObject::Connection m_contextWatch; // the context's aboutToBeDestroyed -> releaseGl
    bool m_alreadyDrawn = false;            // the buffer holds a frame renderNow() drew
    bool m_holdsFrame = false;              // the buffer holds a drawn frame at its current size
    bool m_stripStale = false;              // the strip in the buffer shows an older text
    bool m_stripOnly = false;               // the next paint is for the strip: the frame stays
};

} // namespace mx::engine
