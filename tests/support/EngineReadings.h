#pragma once
// What the engine shows, read back for the tests: the status strip's text as stored and as the
// screen shows it, and the north arrow's turn. Header only: every test program that includes it
// links the engine.

#include "engine/Engine.h"
#include "engine/ov3dx.h"
#include "engine/render/ScreenPainter.h"
#include "engine/render/ViewState.h"
#include "engine/render/ViewWidget.h"

#include "support/ScreenPictures.h"
#include "support/Wait.h"

#include <QImage>
#include <QOpenGLFramebufferObject>
#include <QOpenGLPaintDevice>
#include <QPainter>

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace test
{

// The text of the engine's status strip.
inline std::string statusStripText()
{
    char text[512] = "";
    Ov3d_StatusBar_Get_Text(text, sizeof text);
    return text;
}

// The status strip as the X screen shows it: what the window system was given, not what the
// engine holds. Null when the view is not on the screen.
inline QImage shownStatusStrip()
{
    const mx::engine::ViewWidget* view = mx::engine::instance().view();
    const int height = mx::engine::instance().viewState().statusStrip.visibleHeight_px();
    if (!view || !view->isVisible() || height <= 0)
        return {};
    return screenPicture(QRect(view->mapToGlobal(QPoint(0, 0)), QSize(view->width(), height)));
}

// The strip as it looks showing text in the engine's font and colour, painted offscreen in the
// view's own OpenGL context, as the view paints it; null without a view.
inline QImage statusStripPicture(const std::string& text, int width_px)
{
    mx::engine::ViewWidget* view = mx::engine::instance().view();
    mx::engine::StatusStrip strip = mx::engine::instance().viewState().statusStrip;
    strip.text = text;
    if (!view || !view->context() || width_px <= 0 || strip.visibleHeight_px() <= 0)
        return {};
    view->makeCurrent();
    QImage picture;
    {
        QOpenGLFramebufferObject buffer(width_px, strip.visibleHeight_px());
        buffer.bind();
        QOpenGLPaintDevice device(buffer.size());
        QPainter painter(&device);
        mx::engine::ScreenPainter::paintStrip(painter, strip, width_px);
        painter.end();
        picture = buffer.toImage().convertToFormat(QImage::Format_RGB32);
    }
    view->doneCurrent();
    return picture;
}

// Whether the screen's strip shows text, waiting for the view's next paint up to a generous
// limit. Both pictures come from one OpenGL painter, so the same text gives the same pixels and
// one other letter dozens of different ones; a failure says what the strip holds and how far
// the screen is from showing text.
inline ::testing::AssertionResult statusStripShows(const std::string& text)
{
    long differing = -1;
    const bool shown = waitUntil(
        [&]
        {
            const mx::engine::ViewWidget* view = mx::engine::instance().view();
            if (view && view->stripPending())
                return false; // the screen still shows an older strip
            const QImage screen = shownStatusStrip();
            differing = clearlyDifferingPixels(screen, statusStripPicture(text, screen.width()));
            return differing == 0;
        },
        kHangLimit_ms);
    if (shown)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the screen's status strip does not show \"" << text << "\" (" << differing
           << " pixels differ; the strip holds \"" << statusStripText() << "\")";
}

// The north arrow's rotation in degrees; NaN when no arrow is drawn.
inline float northArrowRotation()
{
    const auto* arrow = mx::engine::instance().viewState().findDecal("NothrArrow");
    return arrow ? arrow->rotation_deg : std::numeric_limits<float>::quiet_NaN();
}

} // namespace test
