/*
 * Shows a photo and its vector layers through one map view and lets code and mouse change that
 * view. Each change works on a copy from currentView() and hands it to setView(), the one place
 * that stores the view, sets the transform and asks the photo for the tiles it needs. Tiles that
 * arrive later trigger a redraw, and the layer items then paint themselves. m_layers runs from
 * bottom to top, and restack() must follow a change of its order. Layers go before the photo is
 * closed, because the pixel layer points to it.
 */
#include "gis/forms/ViewerWnd.h"

#include "gis/PhotoPyramid.h"

#include <QContextMenuEvent>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

using mx::gis::MapExtent;
using mx::gis::MapView;
using mx::gis::ViewerLayer;
using mx::gis::ViewerMode;

namespace
{

bool sameName(std::string_view a, std::string_view b)
{
    // The sizes are compared first, so that equal() never reads past the end of b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) {
                                                  // The cast is needed because tolower() is undefined
                                                  // for negative values, which a plain char above 127
                                                  // can have.
                                                  return std::tolower(static_cast<unsigned char>(x)) ==
                                                         std::tolower(static_cast<unsigned char>(y));
                                              });
}

// Below this size [px] a rectangle dragged in Zoom mode counts as a click and zooms nowhere.
constexpr int kMinZoomRect_px = 4;
// Dragging this far [px] in ZoomEx mode doubles or halves the zoom.
constexpr double kZoomExDoubling_px = 100.0;

} // namespace

TGIS_ViewerWnd::TGIS_ViewerWnd(QWidget* parent)
    : QGraphicsView(parent), m_photo(std::make_unique<mx::gis::PhotoPyramid>())
{
    m_scene = new QGraphicsScene(this);
    m_scene->setItemIndexMethod(QGraphicsScene::NoIndex); // a few layers, each covering the view
    setScene(m_scene);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the anchors off, QGraphicsView does not shift the map by itself on a zoom or resize;
    // setView() alone decides where it lies.
    setTransformationAnchor(QGraphicsView::NoAnchor);
    setResizeAnchor(QGraphicsView::NoAnchor);
    // The scene's items get no mouse events; the handlers below do the work.
    setInteractive(false);
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate); // the photo covers most of it anyway
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    setBackgroundBrush(Qt::white);
    // As a child of the viewport, the band takes its geometry in the same pixels as the mouse
    // events, and Qt deletes it with its parent.
    m_band = new QRubberBand(QRubberBand::Rectangle, viewport());
    connect(m_photo.get(), &mx::gis::PhotoPyramid::tilesArrived, this, &TGIS_ViewerWnd::invalidateWholeMap);
    setView(currentView());
}

TGIS_ViewerWnd::~TGIS_ViewerWnd()
{
    m_layers.clear(); // their items leave the scene before it goes
}

bool TGIS_ViewerWnd::open(const std::string& path, std::string& error)
{
    // The layers are cleared only after the photo has opened, so a failure leaves the list as it
    // was.
    if (!m_photo->open(path, error))
        return false;
    m_layers.clear();
    // The file name without folder and extension becomes the layer's name: "site.tif" gives
    // "site". It needs no check for uniqueness, as the list is empty here.
    auto layer = ViewerLayer::makePixel(std::filesystem::path(path).stem().string(), path, *m_photo);
    m_scene->addItem(layer->item());
    m_layers.push_back(std::move(layer));
    restack();
    MapView view = currentView();
    // The turn is removed before fitting, so the extent is fitted to an unturned view.
    view.rotation_deg = 0;
    setView(mx::gis::fittedTo(view, fullExtent()));
    return true;
}

void TGIS_ViewerWnd::close()
{
    // The pixel layer's item points to the photo, so it goes before the photo is closed.
    m_layers.clear();
    m_photo->close();
    setView(currentView());
}

const std::string& TGIS_ViewerWnd::damageNotice() const
{
    return m_photo->damage();
}

ViewerLayer* TGIS_ViewerWnd::layer(int index) const
{
    if (index < 0 || index >= layerCount())
        return nullptr;
    return m_layers[static_cast<std::size_t>(index)].get();
}

ViewerLayer* TGIS_ViewerWnd::layerByName(std::string_view name) const
{
    for (const auto& layer : m_layers)
        if (sameName(layer->name(), name))
            return layer.get();
    return nullptr;
}

std::string TGIS_ViewerWnd::uniqueName(std::string name) const
{
    if (name.empty())
        name = "Layer";
    if (!layerByName(name))
        return name;
    // Counts up to the first free name: with "Track" and "track_2" present, "Track" becomes
    // "Track_3". It ends because the layers are finite in number.
    for (int n = 2;; ++n)
        if (std::string numbered = name + "_" + std::to_string(n); !layerByName(numbered))
            return numbered;
}

ViewerLayer& TGIS_ViewerWnd::addVectorLayer(std::string name)
{
    auto layer = ViewerLayer::makeVector(uniqueName(std::move(name)));
    m_scene->addItem(layer->item());
    // setView() passes the area only to layers that exist when it runs, so a new layer gets the
    // current one here; otherwise its shapes could stay unseen until the view next changes.
    layer->setDrawingArea(m_scene->sceneRect());
    m_layers.push_back(std::move(layer));
    restack();
    return *m_layers.back();
}

bool TGIS_ViewerWnd::deleteLayer(std::string_view name)
{
    const auto it = std::find_if(m_layers.begin(), m_layers.end(),
                                 [&](const auto& layer) { return sameName(layer->name(), name); });
    if (it == m_layers.end())
        return false;
    // Read before erase() destroys the layer. The name is not used after that point either, since
    // it may refer to the layer's own string.
    const bool photo = (*it)->kind() == ViewerLayer::Kind::Pixel;
    m_layers.erase(it);
    if (photo)
        m_photo->close();
    restack();
    invalidateWholeMap();
    return true;
}

int TGIS_ViewerWnd::zOrder(const ViewerLayer& layer) const
{
    // Counts from the top, against the order of the list: of three layers, index 2 gives 0 and
    // index 0 gives 2. A layer that is not in the list gives -1.
    for (int i = 0; i < layerCount(); ++i)
        if (m_layers[static_cast<std::size_t>(i)].get() == &layer)
            return layerCount() - 1 - i;
    return -1;
}

void TGIS_ViewerWnd::setZOrder(const ViewerLayer& layer, int position)
{
    // For an unknown layer, zOrder() gives -1 and from becomes the layer count. The return below
    // then also covers a viewer without layers, for which the clamp would get an upper bound of
    // -1.
    const int from = layerCount() - 1 - zOrder(layer);
    if (from >= layerCount())
        return; // not a layer of this viewer
    const int to = layerCount() - 1 - std::clamp(position, 0, layerCount() - 1);
    auto moved = std::move(m_layers[static_cast<std::size_t>(from)]);
    m_layers.erase(m_layers.begin() + from);
    // The target index counts in the finished order, so removing the layer first calls for no
    // correction: of four layers, moving the top one to position 2 takes it from index 3 to index
    // 1.
    m_layers.insert(m_layers.begin() + to, std::move(moved));
    restack();
    invalidateWholeMap();
}

void TGIS_ViewerWnd::restack()
{
    // Qt draws higher z values later, so the list index serves directly as the stacking order.
    for (int i = 0; i < layerCount(); ++i)
        m_layers[static_cast<std::size_t>(i)]->item()->setZValue(i);
}

MapExtent TGIS_ViewerWnd::fullExtent() const
{
    MapExtent extent;
    for (const auto& layer : m_layers)
        extent = extent.united(layer->extent());
    return extent;
}

void TGIS_ViewerWnd::zoomToFullExtent()
{
    setView(mx::gis::fittedTo(currentView(), fullExtent()));
}

MapExtent TGIS_ViewerWnd::visibleExtent() const
{
    return currentView().visibleExtent();
}

void TGIS_ViewerWnd::setVisibleExtent(const MapExtent& extent)
{
    setView(mx::gis::fittedTo(currentView(), extent));
}

void TGIS_ViewerWnd::setCenter(QPointF mapPoint)
{
    MapView view = currentView();
    view.center = mapPoint;
    setView(view);
}

void TGIS_ViewerWnd::setZoom(double zoom)
{
    MapView view = currentView();
    // The limits also keep the zoom from being 0, by which setView() would divide.
    view.zoom = std::clamp(zoom, mx::gis::kMinZoom, mx::gis::kMaxZoom);
    setView(view);
}

void TGIS_ViewerWnd::zoomBy(double factor, QPointF screenPoint)
{
    setView(mx::gis::zoomedAbout(currentView(), factor, screenPoint));
}

void TGIS_ViewerWnd::setRotation(double angle_deg, QPointF rotationPoint)
{
    setView(mx::gis::rotatedAbout(currentView(), angle_deg, rotationPoint));
}

std::string TGIS_ViewerWnd::scaleAsText() const
{
    return mx::gis::scaleText(m_view.zoom);
}

QPointF TGIS_ViewerWnd::screenToMap(QPointF screenPoint) const
{
    return currentView().screenToMap(screenPoint);
}

QPointF TGIS_ViewerWnd::mapToScreen(QPointF mapPoint) const
{
    return currentView().mapToScreen(mapPoint);
}

// Takes the drawing area's size afresh, since the stored one dates from the last setView() and the
// widget may have been resized since.
MapView TGIS_ViewerWnd::currentView() const
{
    MapView view = m_view;
    view.viewport = viewport()->size();
    return view;
}

void TGIS_ViewerWnd::setView(const MapView& view)
{
    m_view = view;
    m_view.viewport = viewport()->size();
    // QGraphicsView pans with its scroll bars, by whole pixels, and centres a scene smaller than
    // the drawing area by its own rule. A scene rectangle reaching well past the drawing area on
    // every side, with both scroll bars at 0, leaves the whole view (sub-pixel pan, zoom and turn)
    // to the transform. Its size stays near the drawing area's, far inside the integer range that
    // the scroll bars hold, even for projected coordinates at the highest zoom.
    const MapExtent visible = m_view.visibleExtent();
    // For 800 by 600 pixels at zoom 2 the margin is 1500 / 2 = 750 map units, which is 1500 pixels
    // on each side.
    const double margin = (m_view.viewport.width() + m_view.viewport.height() + 100) / m_view.zoom;
    const QRectF area(visible.XMin - margin, visible.YMin - margin, visible.width() + 2 * margin,
                      visible.height() + 2 * margin);
    m_scene->setSceneRect(area);
    setTransform(m_view.mapToScreenTransform());
    // Set after the scene rectangle and the transform, since both can change the scroll bars'
    // ranges and values.
    horizontalScrollBar()->setValue(0);
    verticalScrollBar()->setValue(0);
    for (const auto& layer : m_layers)
        layer->setDrawingArea(area);
    // Works from m_view, so it must follow the new view being stored.
    requestDetail();
    invalidateWholeMap();
}

void TGIS_ViewerWnd::requestDetail()
{
    if (!m_photo->isOpen())
        return;
    const mx::gis::PhotoGrid& grid = m_photo->grid();
    // paintPhoto() chooses its level by the same function, so the tiles asked for here are those
    // it will look up.
    const int level = grid.levelFor(m_view.zoom);
    if (level == 0)
    {
        // The overview is enough at this zoom, so an empty list replaces the tiles wanted before.
        m_photo->want({});
        return;
    }
    // The drawing area's outline in photo pixels (y down).
    QPolygonF area;
    for (const QPointF corner :
         {QPointF(0, 0), QPointF(m_view.viewport.width(), 0),
          QPointF(m_view.viewport.width(), m_view.viewport.height()), QPointF(0, m_view.viewport.height())})
    {
        const QPointF map = m_view.screenToMap(corner);
        // Map y is the negated pixel row: map point (120, -80) is photo pixel (120, 80). All four
        // corners are kept because a turned view covers a slanted rectangle of the photo.
        area << QPointF(map.x(), -map.y());
    }
    m_photo->want(grid.tilesCovering(level, area));
}

void TGIS_ViewerWnd::lock()
{
    // Calls nest: only the first one switches updates off, and only the unlock() that matches it
    // switches them on again.
    if (m_lockCount++ == 0)
        viewport()->setUpdatesEnabled(false);
}

void TGIS_ViewerWnd::unlock()
{
    // A call without a matching lock() does nothing, so the count never falls below 0.
    if (m_lockCount == 0 || --m_lockCount > 0)
        return;
    viewport()->setUpdatesEnabled(true);
    // Redraws asked for while locked were dropped by invalidateWholeMap(), so one is made up for
    // here.
    viewport()->update();
}

void TGIS_ViewerWnd::invalidateWholeMap()
{
    if (m_lockCount == 0)
        viewport()->update();
}

QImage TGIS_ViewerWnd::renderToImage(int timeout_ms)
{
    requestDetail();
    // Tiles still missing after the wait are drawn from coarser ones, so the image can be less
    // sharp but has no holes.
    if (m_photo->isOpen())
        m_photo->waitForWanted(timeout_ms);
    QImage image(viewport()->size(), QImage::Format_RGB32);
    image.fill(backgroundBrush().color());
    QPainter painter(&image);
    painter.setRenderHints(renderHints());
    // Source and target have the same size, so the view is drawn pixel for pixel.
    render(&painter, QRectF(image.rect()), viewport()->rect());
    return image;
}

void TGIS_ViewerWnd::mousePressEvent(QMouseEvent* event)
{
    Q_EMIT mouseDown(event);
    if (event->button() != Qt::LeftButton)
        return;
    // Filled after the handlers of mouseDown have run, so the drag starts from a view they may
    // have changed. Other buttons start no drag.
    m_gesture = {true, event->position(), currentView()};
    if (m_mode == ViewerMode::Zoom)
    {
        m_band->setGeometry(QRect(event->position().toPoint(), QSize()));
        m_band->show();
    }
}

void TGIS_ViewerWnd::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_gesture.active)
        return;
    switch (m_mode)
    {
    case ViewerMode::Drag:
        // Measured from the view at the press, not from the last move, so rounding does not add up
        // and returning to the start restores the view. A view set by other code during the drag
        // is overwritten by the next move.
        setView(mx::gis::pannedBy(m_gesture.startView, event->position() - m_gesture.start));
        break;
    case ViewerMode::Zoom:
        // normalized() swaps the corners when the drag goes up or left.
        m_band->setGeometry(QRect(m_gesture.start.toPoint(), event->position().toPoint()).normalized());
        break;
    case ViewerMode::ZoomEx:
    {
        // Screen y runs down, so moving up gives a positive value: 50 px up zooms by 2^0.5, about
        // 1.41, and 100 px down by 0.5. The point pressed keeps its place.
        const double up_px = m_gesture.start.y() - event->position().y();
        setView(mx::gis::zoomedAbout(m_gesture.startView, std::pow(2.0, up_px / kZoomExDoubling_px),
                                     m_gesture.start));
        break;
    }
    case ViewerMode::Select:
        break;
    }
}

void TGIS_ViewerWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_gesture.active && event->button() == Qt::LeftButton)
    {
        if (m_mode == ViewerMode::Zoom)
        {
            m_band->hide();
            const QRectF rect = QRectF(m_gesture.start, event->position()).normalized();
            // Both sides must reach the minimum, so a long but very flat drag does not zoom
            // either.
            if (rect.width() >= kMinZoomRect_px && rect.height() >= kMinZoomRect_px)
                setView(mx::gis::zoomedToScreenRect(currentView(), rect));
        }
        // Cleared before mouseUp is sent, so its handlers find the drag finished. The signal is
        // sent for the other buttons too.
        m_gesture.active = false;
    }
    Q_EMIT mouseUp(event);
}

void TGIS_ViewerWnd::wheelEvent(QWheelEvent* event)
{
    bool handled = false;
    // The handler gets handled by reference, so it must be connected directly for its answer to be
    // there when the call returns.
    Q_EMIT mouseWheel(event, handled);
    if (!handled)
    {
        const double step = 1.1f; // the zoom step in single precision, as the photo windows use it
        // One event makes one step however far the wheel turned, and a step back undoes a step
        // forward while the zoom is within its limits.
        zoomBy(event->angleDelta().y() > 0 ? step : 1.0 / step, event->position());
    }
    event->accept();
}

void TGIS_ViewerWnd::contextMenuEvent(QContextMenuEvent* event)
{
    if (!m_popupMenu)
    {
        // An ignored event passes on to the parent widget, which may show a menu of its own.
        event->ignore();
        return;
    }
    // popup() returns at once, without waiting for a choice.
    m_popupMenu->popup(event->globalPos());
    event->accept();
}

void TGIS_ViewerWnd::resizeEvent(QResizeEvent* event)
{
    // The base class goes first, because it adjusts the scroll bars, which setView() then puts
    // back to 0.
    QGraphicsView::resizeEvent(event);
    setView(currentView()); // the centre and zoom stay; the area around them grows or shrinks
}
