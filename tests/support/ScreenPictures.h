#pragma once
// Pictures of the X screen for tests of what the user sees: the window system's pixels, not what
// a widget would draw if asked. Header only.

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include <cstdlib>

namespace test
{

// The screen's pixels inside rect (screen coordinates).
inline QImage screenPicture(const QRect& rect)
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Where widget stands on the screen.
inline QRect screenRect(const QWidget& widget)
{
    return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

// The pixels of two pictures of one size that differ clearly (by more than anti-aliasing or a
// colour rounding would), leaving out the part inside leftOut; -1 when the sizes differ.
inline long clearlyDifferingPixels(const QImage& a, const QImage& b, const QRect& leftOut = QRect())
{
    if (a.isNull() || a.size() != b.size())
        return -1;
    long differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
        {
            if (leftOut.contains(x, y))
                continue;
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d =
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
            differing += d > 48 ? 1 : 0;
        }
    return differing;
}

// Whether the screen shows widget as it draws itself: drawn and not covered. A window the window
// system was never given the pixels of shows what lies behind it instead.
inline bool screenShowsAsDrawn(QWidget& widget)
{
    const QImage own = widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const long differing = clearlyDifferingPixels(screenPicture(screenRect(widget)), own);
    return differing >= 0 && differing <= own.width() * own.height() / 100; // a caret may blink
}

} // namespace test
