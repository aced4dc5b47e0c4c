/*
 * Builds Qt mouse, wheel and key events and sends them synchronously to a widget. The public
 * functions choose the event type and button state, and the clicks and drags are made of the
 * single presses, moves and releases. A null widget gives false, or no effect for a drag.
 */
#include "support/ViewInput.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>

namespace test
{
namespace
{

bool sendMouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    if (!widget)
        return false;
    // The event carries the position twice, in the widget's pixels and on the screen, so handlers
    // that read the global position agree with those that read the local one.
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), button, buttons, modifiers);
    return QCoreApplication::sendEvent(widget, &event) && event.isAccepted();
}

bool sendKey(QWidget* widget, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers,
             const QString& text)
{
    if (!widget)
        return false;
    QKeyEvent event(type, key, modifiers, text);
    return QCoreApplication::sendEvent(widget, &event) && event.isAccepted();
}

} // namespace

bool mousePress(QWidget* widget, QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // The button is both the cause of the event and among those held, as Qt reports the state just
    // after a press.
    return sendMouse(widget, QEvent::MouseButtonPress, pos, button, button, modifiers);
}

bool mouseRelease(QWidget* widget, QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // After a release the button is no longer held, so the held set is empty.
    return sendMouse(widget, QEvent::MouseButtonRelease, pos, button, Qt::NoButton, modifiers);
}

bool mouseClick(QWidget* widget, QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    // Both results are taken before they are combined, so the release is sent even when the press
    // was not accepted.
    const bool pressed = mousePress(widget, pos, button, modifiers);
    const bool released = mouseRelease(widget, pos, button, modifiers);
    return pressed || released;
}

bool mouseDoubleClick(QWidget* widget, QPoint pos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    mouseClick(widget, pos, button, modifiers);
    // The answer is that of the double-click event alone; whether the click before it or the
    // release after it was accepted is not reported.
    const bool accepted = sendMouse(widget, QEvent::MouseButtonDblClick, pos, button, button, modifiers);
    mouseRelease(widget, pos, button, modifiers);
    return accepted;
}

bool mouseMove(QWidget* widget, QPoint pos, Qt::MouseButtons held, Qt::KeyboardModifiers modifiers)
{
    return sendMouse(widget, QEvent::MouseMove, pos, Qt::NoButton, held, modifiers);
}

void mouseDrag(QWidget* widget, QPoint from, QPoint to, Qt::MouseButton button,
               Qt::KeyboardModifiers modifiers, int steps)
{
    mousePress(widget, from, button, modifiers);
    // At least one move is sent, which also keeps the division below from dividing by zero.
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i)
    {
        // Each point is worked out from the start, so rounding does not add up. From x = 10 to x =
        // 20 in 5 steps the moves go to 12, 14, 16, 18 and 20, and the last move always falls on
        // the end point.
        const QPoint at = from + (to - from) * i / steps;
        mouseMove(widget, at, button, modifiers);
    }
    mouseRelease(widget, to, button, modifiers);
}

bool wheel(QWidget* widget, QPoint pos, int notches, Qt::KeyboardModifiers modifiers)
{
    if (!widget)
        return false;
    // The pixel delta is zero, so only the angle delta carries the turn: 2 notches give 240, and
    // -1 gives -120.
    QWheelEvent event(QPointF(pos), QPointF(widget->mapToGlobal(pos)), QPoint(0, 0), QPoint(0, notches * 120),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    return QCoreApplication::sendEvent(widget, &event) && event.isAccepted();
}

bool keyPress(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    return sendKey(widget, QEvent::KeyPress, key, modifiers, text);
}

bool keyRelease(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    return sendKey(widget, QEvent::KeyRelease, key, modifiers, text);
}

bool keyClick(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    const bool pressed = keyPress(widget, key, modifiers, text);
    const bool released = keyRelease(widget, key, modifiers, text);
    return pressed || released;
}

} // namespace test
