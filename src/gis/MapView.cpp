/*
 * Converts between map and screen points and derives new views for zooming, turning, panning and
 * fitting. Both conversions go through mapToScreenTransform, so they stay inverse to each other.
 * The view functions leave their argument alone and return a changed copy, working out the new
 * centre with these conversions.
 */
#include "gis/MapView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace mx::gis
{

namespace
{

double clampZoom(double zoom)
{
    return std::clamp(zoom, kMinZoom, kMaxZoom);
}

// A number with at most three decimals and no trailing zeros, locale-free.
std::string shortNumber(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", value);
    std::string s = text;
    // The point stops the loop, so zeros before it survive: "100.000" becomes "100." and then
    // "100".
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.')
        s.pop_back();
    return s;
}

} // namespace

// Without the tests for empty, the default corners (0 and -1) would be drawn into the result.
MapExtent MapExtent::united(const MapExtent& other) const
{
    if (isEmpty())
        return other;
    if (other.isEmpty())
        return *this;
    return {std::min(XMin, other.XMin), std::min(YMin, other.YMin), std::max(XMax, other.XMax),
            std::max(YMax, other.YMax)};
}

MapExtent MapExtent::including(QPointF point) const
{
    // A single point has zero size but is not empty, so it counts even when added to an empty
    // extent.
    return united({point.x(), point.y(), point.x(), point.y()});
}

QTransform MapView::mapToScreenTransform() const
{
    // Map y points up and screen y down: the turn is applied in the map's frame, then y flips.
    const double angle_rad = rotation_deg * std::numbers::pi / 180.0;
    // With zoom 2, no turn, centre (10, 20) and a 100 x 80 viewport, dx is 30 and dy 80: the
    // centre lands at (50, 40) and (11, 21) at (52, 38).
    const double c = std::cos(angle_rad) * zoom, s = std::sin(angle_rad) * zoom;
    const double m11 = c, m21 = -s, m12 = -s, m22 = -c;
    const double dx = viewport.width() / 2 - (m11 * center.x() + m21 * center.y());
    const double dy = viewport.height() / 2 - (m12 * center.x() + m22 * center.y());
    return {m11, m12, m21, m22, dx, dy};
}

QPointF MapView::mapToScreen(QPointF map) const
{
    return mapToScreenTransform().map(map);
}

QPointF MapView::screenToMap(QPointF screen) const
{
    // The zoom must not be 0: such a transform has no inverse, and Qt then returns the identity.
    return mapToScreenTransform().inverted().map(screen);
}

MapExtent MapView::visibleExtent() const
{
    const QTransform toMap = mapToScreenTransform().inverted();
    MapExtent extent;
    for (const QPointF corner : {QPointF(0, 0), QPointF(viewport.width(), 0),
                                 QPointF(viewport.width(), viewport.height()), QPointF(0, viewport.height())})
        extent = extent.including(toMap.map(corner));
    return extent;
}

// The anchor is taken from the old view, before the zoom changes. A factor that is NaN, zero or
// negative changes nothing.
MapView zoomedAbout(const MapView& view, double factor, QPointF screenPoint)
{
    if (!(factor > 0))
        return view;
    const QPointF anchor = view.screenToMap(screenPoint);
    MapView next = view;
    next.zoom = clampZoom(view.zoom * factor);
    // Move the centre so that anchor is drawn at screenPoint again.
    next.center += anchor - next.screenToMap(screenPoint);
    return next;
}

// The angle replaces the old turn rather than adding to it. Moving the centre by some amount moves
// each screenToMap result equally, so one correction suffices.
MapView rotatedAbout(const MapView& view, double angle_deg, QPointF mapPoint)
{
    const QPointF screen = view.mapToScreen(mapPoint);
    MapView next = view;
    next.rotation_deg = angle_deg;
    next.center += mapPoint - next.screenToMap(screen);
    return next;
}

MapView fittedTo(const MapView& view, const MapExtent& extent)
{
    if (extent.isEmpty() || view.viewport.width() <= 0 || view.viewport.height() <= 0)
        return view;
    const double angle_rad = view.rotation_deg * std::numbers::pi / 180.0;
    const double c = std::abs(std::cos(angle_rad)), s = std::abs(std::sin(angle_rad));
    // The turned extent's bounds, in map units along the screen's axes.
    const double across = c * extent.width() + s * extent.height();
    // At a 90 degree turn, a 200 x 100 extent measures 100 across and 200 down; a 400 x 400
    // viewport allows zooms 4 and 2, and the smaller shows it all.
    const double down = s * extent.width() + c * extent.height();
    MapView next = view;
    next.center = extent.center();
    // An extent of a single point is only centred and keeps the zoom. If just one measure is zero,
    // kMaxZoom lets the other decide.
    if (across > 0 || down > 0)
    {
        const double zoomAcross = across > 0 ? view.viewport.width() / across : kMaxZoom;
        const double zoomDown = down > 0 ? view.viewport.height() / down : kMaxZoom;
        next.zoom = clampZoom(std::min(zoomAcross, zoomDown));
    }
    return next;
}

MapView pannedBy(const MapView& view, QPointF screenOffset)
{
    const QPointF centre(view.viewport.width() / 2, view.viewport.height() / 2);
    MapView next = view;
    // The offset is subtracted because the map follows the drag: dragging 10 px right centres what
    // lay 10 px left of the middle.
    next.center = view.screenToMap(centre - screenOffset);
    return next;
}

MapView zoomedToScreenRect(const MapView& view, const QRectF& screenRect)
{
    // Normalizing accepts a rectangle dragged in any direction.
    const QRectF r = screenRect.normalized();
    if (r.width() <= 0 || r.height() <= 0)
        return view;
    MapView next = view;
    next.center = view.screenToMap(r.center());
    next.zoom = clampZoom(view.zoom *
                          std::min(view.viewport.width() / r.width(), view.viewport.height() / r.height()));
    return next;
}

std::string scaleText(double zoom)
{
    if (!(zoom > 0))
        return "0";
    if (zoom >= 1)
        return shortNumber(zoom) + ":1";
    // 0.25 gives "1:4" and 0.3 gives "1:3.333".
    return "1:" + shortNumber(1 / zoom);
}

} // namespace mx::gis
