/*
 * Draws the viewer's layers as items of a Qt graphics scene, either a tiled photo or a list of
 * shapes. A layer owns its LayerItem, and the item reads the layer back through a reference while
 * it paints, so the two live and die together. The photo itself belongs to the caller and must
 * outlive the layer. Painting a photo picks a level of detail from the painter's zoom and fills
 * missing tiles from coarser ones; painting shapes maps their points to the screen first. Changes
 * to a layer's shapes or default sizes end in redraw(), which schedules the painting.
 */
#include "gis/forms/ViewerLayer.h"

#include "gis/PhotoPyramid.h"

#include <QGraphicsItem>
#include <QPainter>
#include <QPolygonF>
#include <QStyleOptionGraphicsItem>

#include <cmath>

namespace mx::gis
{

namespace
{

QColor colourOf(std::int32_t bgr)
{
    // Red sits in the lowest byte: 0x00FFFF gives red 255, green 255, blue 0, which is yellow.
    // Bits above the lower 24 are dropped.
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// Draws the part of the overview that lies under a rectangle of photo pixels.
void drawOverview(QPainter* painter, PhotoPyramid& photo, const QRectF& photoRect)
{
    // Level 0 is the overview, so the photo rectangle is converted to overview pixels to find the
    // part to stretch over it.
    painter->drawImage(photoRect, photo.overview(), photo.grid().photoToLevel(0, photoRect));
}

// Draws a tile that is not decoded yet from the finest coarser tile that is, else from the
// overview, so that the view never shows a hole while detail is on its way.
void drawStandIn(QPainter* painter, PhotoPyramid& photo, const TileKey& key)
{
    const PhotoGrid& grid = photo.grid();
    const QRectF target = grid.tileRectInPhoto(key);
    // Level 0 has no tiles, so the search ends at level 1 and the overview is the last resort.
    for (int level = key.level - 1; level >= 1; --level)
    {
        // Each level doubles the one before: a tile covers a quarter of the tile above it.
        const int steps = key.level - level;
        // Halving column and row once per level finds the tile above: column 5, row 2 at level 3
        // lies in column 2, row 1 at level 2 and in column 1, row 0 at level 1.
        const TileKey parent{level, key.column >> steps, key.row >> steps};
        if (const QImage* tile = photo.tile(parent))
        {
            const QRect parentRect = grid.level(level).tileRect(parent.column, parent.row);
            // A tile's image starts at its own corner, so the source rectangle is moved from level
            // coordinates to coordinates within the tile.
            const QRectF source = grid.photoToLevel(level, target).translated(-parentRect.topLeft());
            painter->drawImage(target, *tile, source);
            return;
        }
    }
    drawOverview(painter, photo, target);
}

} // namespace

// The drawing of one layer in the viewer's scene, whose coordinates are map coordinates.
class LayerItem : public QGraphicsItem
{
public:
    // A null photo makes this the item of a vector layer; paint() and boundingRect() choose by
    // that pointer.
    LayerItem(const ViewerLayer& layer, PhotoPyramid* photo) : m_layer(layer), m_photo(photo)
    {
        if (m_photo)
        {
            // The photo's pixel rows run down from y 0 while map y runs up.
            setTransform(QTransform::fromScale(1, -1));
            setFlag(ItemUsesExtendedStyleOption); // paint() learns which part is exposed
        }
    }

    // Given in item coordinates: photo pixels with y down for a photo, map units for shapes. An
    // item with an empty area may not be painted, so a vector layer needs setArea() before its
    // shapes show.
    QRectF boundingRect() const override
    {
        if (m_photo)
            return {0, 0, double(m_photo->grid().width_px()), double(m_photo->grid().height_px())};
        return m_area;
    }

    void setArea(const QRectF& area)
    {
        if (area == m_area)
            return;
        // Qt needs this call before the bounding rectangle changes, or the scene goes on working
        // with the old one.
        prepareGeometryChange();
        m_area = area;
    }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) override
    {
        if (m_photo)
            paintPhoto(painter, option->exposedRect);
        else
            paintShapes(painter);
    }

private:
    void paintPhoto(QPainter* painter, const QRectF& exposed)
    {
        PhotoPyramid& photo = *m_photo;
        // A closed photo has nothing to draw; leaving here also keeps the grid from being used
        // without a photo.
        if (!photo.isOpen() || photo.overview().isNull())
            return;
        const PhotoGrid& grid = photo.grid();
        const QRectF area = exposed.intersected(boundingRect());
        if (area.isEmpty())
            return;
        // Antialiased edges would let the background show through where two tiles meet.
        painter->setRenderHint(QPainter::Antialiasing, false);
        painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
        // The determinant is the square of the zoom whatever the turn: at zoom 0.5 it is 0.25,
        // whose root is 0.5 again. The absolute value keeps the root valid under a mirroring
        // transform.
        const double zoom = std::sqrt(std::abs(painter->worldTransform().determinant()));
        const int level = grid.levelFor(zoom);
        if (level == 0)
        {
            drawOverview(painter, photo, area);
            return;
        }
        for (const TileKey& key : grid.tilesCovering(level, QPolygonF(area)))
        {
            if (const QImage* tile = photo.tile(key))
                painter->drawImage(grid.tileRectInPhoto(key), *tile);
            else
                drawStandIn(painter, photo, key);
        }
    }

    // Shapes are drawn in screen pixels, so that markers and widths keep their size at any zoom.
    void paintShapes(QPainter* painter)
    {
        // Must be read before resetTransform(), which would leave nothing to map the points with.
        const QTransform toScreen = painter->worldTransform();
        painter->save();
        painter->resetTransform();
        painter->setRenderHint(QPainter::Antialiasing, true);
        for (const ViewerShape& shape : m_layer.shapes())
        {
            const QColor colour = colourOf(shape.colour);
            const QPolygonF points =
                toScreen.map(QPolygonF(QList<QPointF>(shape.points.begin(), shape.points.end())));
            switch (shape.type)
            {
            case ShapeType::Point:
            {
                // The size is a diameter: the first default of 10 px gives a radius of 5.
                const double radius = (shape.size_px > 0 ? shape.size_px : m_layer.markerSize_px()) / 2.0;
                painter->setPen(QPen(Qt::black, 1));
                painter->setBrush(colour);
                // front() relies on addShape() having refused shapes without points.
                painter->drawEllipse(points.front(), radius, radius);
                if (!shape.label.empty())
                {
                    painter->setPen(colourOf(shape.labelColour));
                    // The text starts just right of the circle with its baseline level with the
                    // circle's top: for a radius of 5, 7 px right and 5 px up from the centre.
                    painter->drawText(points.front() + QPointF(radius + 2, -radius),
                                      QString::fromStdString(shape.label));
                }
                break;
            }
            case ShapeType::Line:
            case ShapeType::Polygon:
            {
                // Lines and outlines share this pen; a line leaves the case before the brush is
                // set.
                QPen pen(colour, shape.size_px > 0 ? shape.size_px : m_layer.lineWidth_px());
                pen.setCapStyle(Qt::RoundCap);
                pen.setJoinStyle(Qt::RoundJoin);
                painter->setPen(pen);
                if (shape.type == ShapeType::Line)
                {
                    painter->drawPolyline(points);
                    break;
                }
                // The brush is set even for an outline, because the painter still holds the one of
                // the shape drawn before.
                painter->setBrush(shape.filled ? QBrush(colour) : QBrush(Qt::NoBrush));
                painter->drawPolygon(points);
                break;
            }
            case ShapeType::Unknown:
                break;
            }
        }
        painter->restore();
    }

    const ViewerLayer& m_layer;
    // Not owned; null for a vector layer.
    PhotoPyramid* m_photo;
    QRectF m_area;
};

ViewerShape pointShape(QPointF point, std::int32_t colour, int size_px)
{
    ViewerShape shape;
    shape.type = ShapeType::Point;
    shape.points = {point};
    shape.colour = shape.labelColour = colour;
    shape.size_px = size_px;
    return shape;
}

ViewerShape lineShape(std::vector<QPointF> points, std::int32_t colour, int width_px)
{
    ViewerShape shape;
    shape.type = ShapeType::Line;
    shape.points = std::move(points);
    shape.colour = shape.labelColour = colour;
    shape.size_px = width_px;
    return shape;
}

ViewerLayer::ViewerLayer(Kind kind, std::string name, std::string path)
    : m_kind(kind), m_name(std::move(name)), m_path(std::move(path))
{
}

// Defined here, where LayerItem is a complete type, as the unique_ptr needs for deleting it.
// Deleting the item also takes it out of its scene.
ViewerLayer::~ViewerLayer() = default;

std::unique_ptr<ViewerLayer> ViewerLayer::makeVector(std::string name)
{
    // The constructor is private, so make_unique cannot be used. The layer must stay at this heap
    // address, since its item keeps a reference to it.
    std::unique_ptr<ViewerLayer> layer(new ViewerLayer(Kind::Vector, std::move(name), {}));
    layer->m_item = std::make_unique<LayerItem>(*layer, nullptr);
    return layer;
}

std::unique_ptr<ViewerLayer> ViewerLayer::makePixel(std::string name, std::string path, PhotoPyramid& photo)
{
    std::unique_ptr<ViewerLayer> layer(new ViewerLayer(Kind::Pixel, std::move(name), std::move(path)));
    layer->m_photo = &photo;
    layer->m_item = std::make_unique<LayerItem>(*layer, &photo);
    return layer;
}

QGraphicsItem* ViewerLayer::item() const
{
    return m_item.get();
}

void ViewerLayer::setDrawingArea(const QRectF& area)
{
    // A photo's item takes its bounds from the grid and needs no area.
    if (m_kind == Kind::Vector)
        m_item->setArea(area);
}

void ViewerLayer::redraw()
{
    m_item->update();
}

MapExtent ViewerLayer::extent() const
{
    if (m_kind == Kind::Pixel)
        return {0.0, -double(m_photo->grid().height_px()), double(m_photo->grid().width_px()), 0.0};
    // Starts empty and grows point by point. Marker sizes, line widths and labels do not count, as
    // they are in screen pixels.
    MapExtent bounds;
    for (const ViewerShape& shape : m_shapes)
        for (const QPointF& point : shape.points)
            bounds = bounds.including(point);
    return bounds;
}

int ViewerLayer::addShape(ViewerShape shape)
{
    if (m_kind != Kind::Vector || shape.points.empty())
        return 0;
    m_shapes.push_back(std::move(shape));
    redraw();
    // The count after adding is the new shape's uid, one more than its index.
    return shapeCount();
}

// The pointer holds until the next addShape(), which may move the shapes in memory.
const ViewerShape* ViewerLayer::shapeByUid(int uid) const
{
    if (uid < 1 || uid > shapeCount())
        return nullptr;
    return &m_shapes[static_cast<std::size_t>(uid - 1)];
}

void ViewerLayer::setMarkerSize_px(int size_px)
{
    // Shapes with a size of their own keep it; those with size 0 follow at the next painting.
    m_markerSize_px = size_px;
    redraw();
}

void ViewerLayer::setLineWidth_px(int width_px)
{
    m_lineWidth_px = width_px;
    redraw();
}

} // namespace mx::gis
