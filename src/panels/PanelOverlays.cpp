/*
 * Draws panel labels and snap markers into the engine's scene and takes them out again. A label is
 * painted with Qt into a picture and handed over as a billboard; a marker goes over as a coloured
 * sphere. The prefix of the id given at creation is the only link back: removal walks the engine's
 * own lists and compares prefixes. The one state kept on this side is the running marker number.
 */
#include "panels/PanelOverlays.h"

#include "engine/ov3dx.h"
#include "panels/PanelsState.h"
#include "shell/Geodesy.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <string_view>

namespace
{

bool startsWith(std::string_view text, std::string_view prefix)
{
    // A text shorter than the prefix is compared as it is and simply does not match.
    return text.substr(0, prefix.size()) == prefix;
}

// The label picture: the text in its colour on a dark, half-transparent plate (BGRA rows, top
// row first, as the engine takes them).
QImage labelPicture(const std::string& text, const float rgb[3])
{
    QFont font(QStringLiteral("DejaVu Sans"), 40, QFont::Bold);
    const QFontMetrics metrics(font);
    const QString label = QString::fromStdString(text);
    // The margins come to 8 pixels on each side and 4 above and below, as the text is centred: a
    // label 120 pixels wide gives a picture of 136.
    const int w = std::max(8, metrics.horizontalAdvance(label) + 16), h = metrics.height() + 8;
    QImage image(w, h, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so it is cleared first; the corners outside the rounded
    // plate stay transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 150));
    painter.drawRoundedRect(QRectF(0, 0, w, h), 8, 8);
    painter.setFont(font);
    painter.setPen(QColor::fromRgbF(rgb[0], rgb[1], rgb[2]));
    painter.drawText(QRect(0, 0, w, h), Qt::AlignCenter, label);
    painter.end();
    return image;
}

} // namespace

namespace mx::panels
{

int makePanelLabel(const double position[3], const double pivot[3], const std::string& text,
                   const float rgb[3])
{
    const QImage image = labelPicture(text, rgb);
    const std::string id = kLabelIdPrefix + text;
    float line[3] = {rgb[0], rgb[1], rgb[2]};
    double at[3] = {position[0], position[1], position[2]};
    double stand[3] = {pivot[0], pivot[1], pivot[2]};
    double rotation[3] = {0, 0, 0};
    // The pixel pointer belongs to the local picture, which must therefore live until this call is
    // over.
    return Ov3d_Measure_Billboard_Add_Item(id.c_str(), image.constBits(), image.width(), image.height(), 1, 2,
                                           0, 1, 1, 0, line, 1.0f, kLabelHeight_m, at, stand, rotation);
}

void addSnapMarker(const TGIS_Point3D& projectPoint, double diameter_m, TColor colour)
{
    const std::string name = kSnapMarkerPrefix + std::to_string(++panelOverlays().snapMarkers);
    // The engine works in local coordinates, so the origin is subtracted: X 1000.5 with an origin
    // of 1000 becomes 0.5.
    double centre[3] = {projectPoint.X - OC(0), projectPoint.Y - OC(1), projectPoint.Z - OC(2)};
    // Red sits in the lowest byte: 0x00FF8000 gives red 0, green about 0.5 and blue 1.
    float rgb[3] = {static_cast<float>(colour & 0xFF) / 255.0f,
                    static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                    static_cast<float>((colour >> 16) & 0xFF) / 255.0f};
    Ov3d_Sphere_Marker_Add(name.c_str(), diameter_m, centre, rgb, rgb, 0, 0, 0, 1);
}

namespace
{

// Removes the billboards whose id is (labels true) or is not (false) a panel label's.
int removeBillboards(bool labels)
{
    int removed = 0;
    // Counting down keeps the indices still to be visited valid when an item is deleted.
    for (int i = Ov3d_Measure_Billboard_Get_Count() - 1; i >= 0; --i)
    {
        char id[80] = {};
        Ov3d_Measure_Billboard_Get_ID(i, id);
        // One comparison serves both directions: an id without the prefix, an empty one included,
        // goes only when labels is false.
        if (startsWith(id, kLabelIdPrefix) == labels)
            removed += Ov3d_Measure_Billboard_Delete_Item(i, 0) ? 1 : 0;
    }
    return removed;
}

} // namespace

int removePanelLabels()
{
    return removeBillboards(true);
}

int removeBillboardsButPanelLabels()
{
    return removeBillboards(false);
}

int removeSnapMarkers()
{
    int removed = 0;
    for (int i = Ov3d_Sphere_Marker_Get_Count() - 1; i >= 0; --i)
    {
        char name[256] = {};
        if (Ov3d_Sphere_Marker_Get_Name(i, name) && startsWith(name, kSnapMarkerPrefix))
            removed += Ov3d_Sphere_Marker_Delete_One(name) ? 1 : 0;
    }
    // The next marker added is number 1 again.
    panelOverlays().snapMarkers = 0;
    return removed;
}

} // namespace mx::panels
