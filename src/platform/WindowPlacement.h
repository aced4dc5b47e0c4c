#pragma once
// Where the program's dialogs and forms open: fully on the screen that holds the main window.
// A window that its code did not place opens centred over the main window; one its code placed
// (a designed position) keeps that place; one marked for the screen's centre opens there. Either
// way it is then moved, and shrunk where it can be, until it lies wholly within that screen's
// available area. A window shown again keeps where the user put it as long as it is wholly on a
// screen.

#include <QRect>

class QWidget;

namespace mx::platform
{

enum class WindowPlacement
{
    AsPlaced,     // where its code put it; centred over the main window when it put it nowhere
    ScreenCentre, // the centre of the main window's screen
};

// Marks how a window opens the first time it is shown.
void setWindowPlacement(QWidget& window, WindowPlacement placement);

// The geometry a window of geometry `window` gets on a screen whose available area is `screen`:
// centred on `centre` when one is given, else at its own place; then shrunk to the screen where
// it is larger (never below minimumSize) and moved wholly inside it (the top left corner first
// when it cannot shrink enough).
QRect placedOnScreen(QRect window, const QRect& screen, const QSize& minimumSize, const QPoint* centre);

// Places every window the program shows as this header says, from now on for as long as
// mainWindow lives (an application event filter owned by it).
void keepWindowsOnScreen(QWidget& mainWindow);

} // namespace mx::platform
