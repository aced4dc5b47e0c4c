/*
 * Paints in pixel coordinates with the origin at the top left: decals first, then the status
 * strip. paint() sets aside the strip's height, lays out each visible decal in the area left below
 * it, and calls paintStrip() last so that the strip covers a decal reaching into it. Pictures come
 * through decalImage(), which keeps what it has read for the life of the painter object, so a file
 * changed on disk is not read again.
 */
#include "engine/render/ScreenPainter.h"

#include "engine/render/ViewState.h"
#include "platform/ImageFile.h"

#include <QFont>
#include <QImageReader>
#include <QPainter>

#include <algorithm>

namespace mx::engine
{
namespace
{

// Red sits in the low byte and blue in the third: 0x0000FF gives pure red, 0xFF0000 pure blue.
// Higher bits are ignored.
QColor fromBgr(int color)
{
    return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
}

} // namespace

// The returned reference stays valid while more pictures are added, because a std::map does not
// move its elements.
const QImage& ScreenPainter::decalImage(const std::string& file)
{
    auto found = m_images.find(file);
    if (found != m_images.end())
        return found->second;
    // A missing picture is remembered as empty, so it is not looked for on every frame.
    return m_images[file] = mx::platform::readImageFile(file, 0, true);
}

void ScreenPainter::paint(QPainter& painter, const ViewState& state, int width_px, int height_px,
                          bool withStrip, double scale)
{
    const StatusStrip& strip = state.statusStrip;
    const int stripHeight = withStrip ? strip.visibleHeight_px() : 0;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);

    // At least one pixel of height remains even when the strip is as tall as the view.
    const int areaTop = stripHeight, areaHeight = std::max(1, height_px - stripHeight);
    const double margin = 8.0 * scale;
    for (const Decal& decal : state.decals)
    {
        if (!decal.visible)
            continue;
        const QImage& image = decalImage(decal.imageFile);
        // The width test also protects the division that derives the height below.
        if (image.isNull() || image.width() <= 0)
            continue;
        // The size is a share of the full view width and the height keeps the picture's
        // proportions: 20 percent of 1000 px with a 400 x 100 picture gives 200 x 50.
        const double w = std::max(1.0, float(width_px) * decal.size_percent / 100.0);
        const double h = w * image.height() / image.width();
        double cx = 0, cy = 0;
        // cx and cy are the decal's centre. For TopRight with a width of 1000, a margin of 8 and w
        // = 200, cx is 892, which puts the right edge at 992.
        switch (decal.placement)
        {
        case DecalPlacement::TopLeft:
            cx = margin + w / 2, cy = areaTop + margin + h / 2;
            break;
        case DecalPlacement::TopRight:
            cx = width_px - margin - w / 2, cy = areaTop + margin + h / 2;
            break;
        case DecalPlacement::BottomLeft:
            cx = margin + w / 2, cy = areaTop + areaHeight - margin - h / 2;
            break;
        case DecalPlacement::BottomRight:
            cx = width_px - margin - w / 2, cy = areaTop + areaHeight - margin - h / 2;
            break;
        case DecalPlacement::Anywhere:
            // The percentages place the centre, without a margin, so a decal near 0 or 100 hangs
            // over the edge. The vertical one counts from below the strip.
            cx = float(width_px) * decal.screenX_percent / 100.0,
            cy = areaTop + float(areaHeight) * decal.screenY_percent / 100.0;
            break;
        }
        painter.save();
        painter.translate(cx, cy);
        // Clockwise on screen, as azimuths turn: a north arrow given minus the view's azimuth
        // turns back against the view and points north.
        painter.rotate(decal.rotation_deg);
        // Centred on the translated origin, so the rotation turns the picture about its middle.
        const QRectF target(-w / 2, -h / 2, w, h);
        painter.drawImage(target, image);
        if (decal.frame)
        {
            painter.setPen(QPen(Qt::white, std::max(1.0, scale)));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(target);
        }
        painter.restore();
    }

    if (stripHeight > 0)
        paintStrip(painter, strip, width_px, scale);
}

void ScreenPainter::paintStrip(QPainter& painter, const StatusStrip& strip, int width_px, double scale)
{
    // Checked here as well because callers can reach this method without going through paint().
    if (strip.visibleHeight_px() <= 0)
        return;
    const QRect band(0, 0, width_px, strip.visibleHeight_px());
    painter.fillRect(band, QColor(32, 32, 36));
    QFont font = painter.font();
    font.setPointSizeF(std::max(1.0, strip.fontSize_pt * scale));
    painter.setFont(font);
    painter.setPen(fromBgr(strip.fontColor));
    painter.drawText(band.adjusted(int(6 * scale), 0, -int(6 * scale), 0),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextExpandTabs | Qt::TextSingleLine,
                     fromWindowsText(strip.text));
}

} // namespace mx::engine
