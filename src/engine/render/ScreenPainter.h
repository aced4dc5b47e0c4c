#pragma once
// Paints the flat parts of the view with QPainter over the 3D picture: the status strip along
// the top and the screen decals.

#include <QImage>

#include <map>
#include <string>

class QPainter;

namespace mx::engine
{

struct StatusStrip;
struct ViewState;

class ScreenPainter
{
public:
    // Paints the strip (when shown and withStrip) across the top of a width x height view, and
    // the decals inside the 3D area below it. scale multiplies sizes set in pixels (fonts,
    // margins) for pictures larger than the view.
    void paint(QPainter& painter, const ViewState& state, int width_px, int height_px, bool withStrip,
               double scale = 1.0);
    // Paints the strip alone (when shown) across the top of a view width_px wide.
    static void paintStrip(QPainter& painter, const StatusStrip& strip, int width_px, double scale = 1.0);

private:
    const QImage& decalImage(const std::string& file);
    std::map<std::string, QImage> m_images;
};

} // namespace mx::engine
