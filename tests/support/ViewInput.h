#pragma once
// Mouse and key input sent straight to a widget, as the window system would deliver it. The
// events go through QCoreApplication::sendEvent, so application event filters see them first.
// Positions are in the widget's own pixels.

#include <Qt>
#include <QPoint>
#include <QString>

class QWidget;

namespace test
{

// Each returns whether the widget (or a parent it was passed on to) accepted the event.
bool mousePress(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                Qt::KeyboardModifiers modifiers = Qt::NoModifier);
bool mouseRelease(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Press and release at one place.
bool mouseClick(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Press, release, double-click event and release, as a double click arrives.
bool mouseDoubleClick(QWidget* widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// A move with the given buttons held (none: hovering).
bool mouseMove(QWidget* widget, QPoint pos, Qt::MouseButtons held = Qt::NoButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// Press at from, steps moves along the straight line to to, release at to.
void mouseDrag(QWidget* widget, QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier, int steps = 5);
// Wheel turned by notches (positive: away from the user); one notch is 120 eighths of a degree.
bool wheel(QWidget* widget, QPoint pos, int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

bool keyPress(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString& text = {});
bool keyRelease(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                const QString& text = {});
// Press and release.
bool keyClick(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
              const QString& text = {});

} // namespace test
