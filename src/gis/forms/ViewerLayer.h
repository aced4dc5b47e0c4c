#pragma once
// The layers of the map viewer (TGIS_ViewerWnd): a photo as a pixel layer, and in-memory vector
// layers of points, lines and polygons drawn over it, each shape in its own colour and size.
// The viewer owns its layers; pointers to them stay valid until the layer is deleted, the viewer
// opens another photo or closes.

#include "gis/MapView.h"
#include "gis/VectorLayer.h"

#include <QPointF>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QGraphicsItem;
class TGIS_ViewerWnd;

namespace mx::gis
{

class PhotoPyramid;
class LayerItem;

// One shape of a vector layer, in map coordinates.
struct ViewerShape
{
    ShapeType type = ShapeType::Point;
    // A point's one point, a line's vertices in order, a polygon's ring (drawn closed).
    std::vector<QPointF> points;
    // Colours as the class library's colour values 0x00BBGGRR (red 0x0000FF, yellow 0x00FFFF).
    std::int32_t colour = 0x0000FF;
    std::int32_t labelColour = 0x0000FF;
    // A point's circle diameter, or a line's or outline's width [px]; 0: the layer's default.
    int size_px = 0;
    bool filled = false; // a polygon filled with its colour; otherwise its outline only
    std::string label;   // drawn beside a point in labelColour; none when empty
};

// A point drawn as a circle size_px across (0: the layer's default), label colour the same.
ViewerShape pointShape(QPointF point, std::int32_t colour, int size_px = 0);
// A line through points, width_px wide (0: the layer's default).
ViewerShape lineShape(std::vector<QPointF> points, std::int32_t colour, int width_px = 0);

class ViewerLayer
{
public:
    enum class Kind
    {
        Pixel,
        Vector,
    };

    ~ViewerLayer();
    ViewerLayer(const ViewerLayer&) = delete;
    ViewerLayer& operator=(const ViewerLayer&) = delete;

    Kind kind() const { return m_kind; }
    // Unique among the viewer's layers, compared without regard to case.
    const std::string& name() const { return m_name; }
    // The photo file of a pixel layer; empty for a vector layer.
    const std::string& path() const { return m_path; }
    // A pixel layer's photo frame, (0, -height) to (width, 0); the bounds of a vector layer's
    // shapes, empty while it has none.
    MapExtent extent() const;

    // Adds a shape to a vector layer and redraws it; returns the shape's uid (1 for the first
    // shape, counting up), 0 for a pixel layer or a shape without points.
    int addShape(ViewerShape shape);
    // The shape of that uid; nullptr when there is none.
    const ViewerShape* shapeByUid(int uid) const;
    int shapeCount() const { return static_cast<int>(m_shapes.size()); }
    const std::vector<ViewerShape>& shapes() const { return m_shapes; }

    // Sizes for shapes that set none [px]: a point's circle (10 at first), a line's width (1).
    int markerSize_px() const { return m_markerSize_px; }
    void setMarkerSize_px(int size_px);
    int lineWidth_px() const { return m_lineWidth_px; }
    void setLineWidth_px(int width_px);

private:
    friend class ::TGIS_ViewerWnd;
    ViewerLayer(Kind kind, std::string name, std::string path);
    static std::unique_ptr<ViewerLayer> makeVector(std::string name);
    static std::unique_ptr<ViewerLayer> makePixel(std::string name, std::string path, PhotoPyramid& photo);
    QGraphicsItem* item() const;
    // The area in map units that a vector layer's drawing may cover (its points' markers and
    // labels reach beyond their points): the viewer passes the area it shows.
    void setDrawingArea(const QRectF& area);
    void redraw();

    Kind m_kind;
    std::string m_name, m_path;
    std::vector<ViewerShape> m_shapes;
    int m_markerSize_px = 10;
    int m_lineWidth_px = 1;
    PhotoPyramid* m_photo = nullptr;
    std::unique_ptr<LayerItem> m_item;
};

} // namespace mx::gis
