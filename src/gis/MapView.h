#pragma once
// The view of the map viewer as plain numbers: which map point sits at the centre of the drawing
// area, how many screen pixels one map unit covers, and how far the map is turned.
//
// Screen points are pixels of the viewer's drawing area: x to the right and y down from its top
// left corner. Map points have y up. A photo is shown in its pixel frame: x from 0 at the left
// edge to the photo's width at the right edge, y from 0 at the top edge down to minus its height
// at the bottom edge, so a map point is a pixel position of the photo.
//
// The conversions include the turn: screenToMap gives the true map point under a screen point of
// a turned map, and mapToScreen the screen point where a true map point is drawn.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QTransform>

#include <string>

namespace mx::gis
{

// A rectangle of the map, y up. Empty when XMax < XMin or YMax < YMin (the default).
struct MapExtent
{
    double XMin = 0.0, YMin = 0.0, XMax = -1.0, YMax = -1.0;

    bool isEmpty() const { return XMax < XMin || YMax < YMin; }
    double width() const { return XMax - XMin; }
    double height() const { return YMax - YMin; }
    QPointF center() const { return {(XMin + XMax) / 2, (YMin + YMax) / 2}; }
    // The smallest extent holding both; an empty side counts as nothing.
    MapExtent united(const MapExtent& other) const;
    // The extent grown to hold point.
    MapExtent including(QPointF point) const;
};

// Zoom limits [screen px per map unit]: far enough for any photo, near enough that screen
// positions stay well inside the integer range of the drawing system.
constexpr double kMinZoom = 1e-5;
constexpr double kMaxZoom = 1e3;

struct MapView
{
    QPointF center;            // map point at the centre of the drawing area
    double zoom = 1.0;         // screen pixels per map unit
    double rotation_deg = 0.0; // the map turned counter-clockwise on screen
    QSizeF viewport;           // size of the drawing area [px]

    // The transform from map points to screen points.
    QTransform mapToScreenTransform() const;
    QPointF mapToScreen(QPointF map) const;
    QPointF screenToMap(QPointF screen) const;
    // The extent that bounds the whole drawing area on the map (with a turned map, the bounds of
    // its turned corners).
    MapExtent visibleExtent() const;
};

// The view zoomed by factor (> 1 zooms in) about a screen point, which keeps showing the same map
// point; the zoom stays within the limits.
MapView zoomedAbout(const MapView& view, double factor, QPointF screenPoint);
// The view with the map turned to angle_deg (counter-clockwise) about a map point, which keeps its
// place on screen.
MapView rotatedAbout(const MapView& view, double angle_deg, QPointF mapPoint);
// The view that shows the whole extent as large as the drawing area allows, centred, at the
// view's turn. Unchanged for an empty extent or an empty drawing area.
MapView fittedTo(const MapView& view, const MapExtent& extent);
// The view with the map moved by a screen offset [px], as a drag of the mouse moves it.
MapView pannedBy(const MapView& view, QPointF screenOffset);
// The view that fills the drawing area with what the screen rectangle showed. Unchanged for an
// empty rectangle.
MapView zoomedToScreenRect(const MapView& view, const QRectF& screenRect);

// The scale of a zoom as text: "1:4" when one screen pixel shows four map units, "2:1" when
// one map unit covers two screen pixels; at most three decimals, "." as the separator.
std::string scaleText(double zoom);

} // namespace mx::gis
