#pragma once
// The map viewer window of the photo windows: a QGraphicsView that shows a photo as a pixel layer
// with vector layers over it, zooms, pans, turns and converts between screen and map points.
//
// Frames (see gis/MapView.h): screen points are pixels of the viewer's drawing area, y down; map
// points have y up, and a photo lies in its pixel frame, x from 0 to its width left to right and
// y from 0 at the top edge down to minus its height. screenToMap and mapToScreen include the
// map's turn: they give true map points and the screen points where those are drawn.
//
// A photo shows at once: opening decodes only a scaled-down overview; the detail the zoom needs
// is decoded in tiles on worker threads and drawn when it arrives (see gis/PhotoPyramid.h).
//
// Mouse: the left button acts by the mode: Drag drags the map, Zoom drags a rectangle that then
// fills the view, ZoomEx zooms while dragging (up zooms in), Select does nothing. mouseDown is sent
// before the viewer acts on a press, so that a handler may set the mode for that very press;
// mouseUp is sent after the viewer finished the drag. A wheel step zooms by 1.1 about the cursor
// unless a mouseWheel handler took it. A right click shows the popup menu, when one is set.

#include "gis/MapView.h"
#include "gis/forms/ViewerLayer.h"

#include <QGraphicsView>
#include <QImage>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QGraphicsScene;
class QMenu;
class QMouseEvent;
class QRubberBand;
class QWheelEvent;

namespace mx::gis
{
class PhotoPyramid;

enum class ViewerMode
{
    Select,
    Drag,
    Zoom,
    ZoomEx,
};
} // namespace mx::gis

class TGIS_ViewerWnd : public QGraphicsView
{
    Q_OBJECT

public:
    explicit TGIS_ViewerWnd(QWidget* parent = nullptr);
    ~TGIS_ViewerWnd() override;

    // --- The photo
    // Opens the photo at path as the only layer (every layer shown before goes), unturned and
    // zoomed to its full extent. False, with error set to a text for the user, when it cannot be
    // shown; the viewer then keeps what it showed.
    bool open(const std::string& path, std::string& error);
    // Removes every layer.
    void close();
    // A text for the user when the photo shown is damaged but shown as far as it could be
    // decoded; empty otherwise.
    const std::string& damageNotice() const;

    // --- Layers, in drawing order: layer(0) is drawn first, at the bottom
    int layerCount() const { return static_cast<int>(m_layers.size()); }
    mx::gis::ViewerLayer* layer(int index) const;
    // The layer of that name, compared without regard to case; nullptr when there is none.
    mx::gis::ViewerLayer* layerByName(std::string_view name) const;
    // Adds an empty vector layer on top. A name that is empty or taken is made unique by a
    // number ("Layer_2").
    mx::gis::ViewerLayer& addVectorLayer(std::string name);
    // Deletes the layer of that name (case ignored); false when there is none.
    bool deleteLayer(std::string_view name);
    // A layer's stacking position counted from the top (0 = drawn last), and moving it there;
    // a position past the bottom moves it to the bottom.
    int zOrder(const mx::gis::ViewerLayer& layer) const;
    void setZOrder(const mx::gis::ViewerLayer& layer, int position);

    // --- The view
    // The extent of all layers; empty without layers.
    mx::gis::MapExtent fullExtent() const;
    void zoomToFullExtent();
    // The bounds of what the drawing area shows, and showing an extent as large as it fits.
    mx::gis::MapExtent visibleExtent() const;
    void setVisibleExtent(const mx::gis::MapExtent& extent);
    QPointF center() const { return m_view.center; }
    void setCenter(QPointF mapPoint);
    // Screen pixels per map unit (for a photo, 1 shows it pixel for pixel); setting it keeps the
    // centre.
    double zoom() const { return m_view.zoom; }
    void setZoom(double zoom);
    // Zooms by factor (> 1 zooms in) about a screen point, which keeps showing the same map point.
    void zoomBy(double factor, QPointF screenPoint);
    // The map's turn, counter-clockwise [deg], set about a map point that keeps its place.
    double rotation_deg() const { return m_view.rotation_deg; }
    void setRotation(double angle_deg, QPointF rotationPoint);
    // The scale as text ("1:4", "2:1"; see scaleText).
    std::string scaleAsText() const;
    QPointF screenToMap(QPointF screenPoint) const;
    QPointF mapToScreen(QPointF mapPoint) const;
    const mx::gis::MapView& view() const { return m_view; }

    // --- Interaction and drawing
    mx::gis::ViewerMode mode() const { return m_mode; }
    void setMode(mx::gis::ViewerMode mode) { m_mode = mode; }
    // The menu a right click shows (owned by the caller); nullptr for none.
    void setPopupMenu(QMenu* menu) { m_popupMenu = menu; }
    // Suspends drawing until as many unlock() calls, so that a half-made view is never shown.
    void lock();
    void unlock();
    // Redraws the whole drawing area.
    void invalidateWholeMap();
    // The view as drawn (photo, turn, zoom and every layer) at the drawing area's size; waits up
    // to timeout_ms for the detail of the current zoom to be decoded first.
    QImage renderToImage(int timeout_ms = 10000);

Q_SIGNALS:
    void mouseDown(QMouseEvent* event);
    void mouseUp(QMouseEvent* event);
    // Set handled to keep the viewer from zooming.
    void mouseWheel(QWheelEvent* event, bool& handled);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The view with the drawing area's current size.
    mx::gis::MapView currentView() const;
    // Hands the view to QGraphicsView and asks for the detail it needs.
    void setView(const mx::gis::MapView& view);
    void requestDetail();
    void restack();
    std::string uniqueName(std::string name) const;

    QGraphicsScene* m_scene = nullptr;
    std::unique_ptr<mx::gis::PhotoPyramid> m_photo;
    std::vector<std::unique_ptr<mx::gis::ViewerLayer>> m_layers;
    mx::gis::MapView m_view;
    mx::gis::ViewerMode m_mode = mx::gis::ViewerMode::Select;
    QMenu* m_popupMenu = nullptr;
    QRubberBand* m_band = nullptr;
    int m_lockCount = 0;
    struct Gesture
    {
        bool active = false;
        QPointF start;
        mx::gis::MapView startView;
    } m_gesture;
};
