/*
 * Prepares the fixed dressing of the 3D view: dressView sets the measure list's colours and sizes,
 * has the two generated pictures put on disk, and then registers decals by file name. The engine
 * is given paths, not images, so the pictures must be written before the existence checks. A
 * picture that is still missing simply leaves its decal out.
 */
#include "models/ModelDecals.h"

#include "engine/ov3dx.h"
#include "models/ModelsState.h"
#include "platform/AtomicWrite.h"
#include "platform/Paths.h"
#include "shell/ShellState.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace
{

using mx::platform::isExistingFile;

// Writes a picture made in code under name, through a temporary file, when nothing stands there.
void writePictureOnce(const std::string& name, const QImage& picture)
{
    // An existing file always wins, so a picture replaced by hand is kept, and a changed drawing
    // shows only after the old file is removed.
    if (name.empty() || isExistingFile(name))
        return;
    // Encoded in memory first, so a failed encoding creates no file; a failed write is not
    // reported, and callers notice it by the missing file.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    std::string error;
    if (picture.save(&buffer, "PNG"))
        mx::platform::createAtomically(
            name, std::string(bytes.constData(), static_cast<size_t>(bytes.size())), error);
}

QImage northArrowPicture()
{
    QImage image(128, 160, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(64, 8);
    arrow.lineTo(108, 120);
    arrow.lineTo(64, 96);
    arrow.lineTo(20, 120);
    arrow.closeSubpath();
    painter.fillPath(arrow, QColor(200, 30, 30));
    painter.setPen(QPen(Qt::white, 3));
    painter.drawPath(arrow);
    QFont font = painter.font();
    font.setPixelSize(36);
    font.setBold(true);
    painter.setFont(font);
    // The box spans y 118 to 160, the bottom edge of the image, just below the arrow's lower
    // corners at 120.
    painter.drawText(QRect(0, 118, 128, 42), Qt::AlignCenter, "N");
    return image;
}

// The text is PRODUCERNAME as it stood when the file was first written; a later change does not
// reach an existing picture.
QImage makerDecalPicture()
{
    QImage image(256, 48, QImage::Format_ARGB32);
    image.fill(QColor(255, 255, 255, 96));
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(28);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(QColor(20, 40, 120));
    painter.drawText(image.rect(), Qt::AlignCenter, QString::fromStdString(PRODUCERNAME));
    return image;
}

} // namespace

void PrepareNorthArrow()
{
    writePictureOnce(NORTHARROW, northArrowPicture());
    writePictureOnce(KORVELDECAL, makerDecalPicture());
}

namespace mx::models
{

void dressView()
{
    float line[3] = {0, 0, 1}, first[3] = {0, 1, 0}, second[3] = {1, 0, 0}, selected[3] = {1, 0, 1},
          obstruction[3] = {0, 1, 0};
    // Resets the shared setting itself, not just the argument, so later readers of pointsFlag_ML
    // also see 0.
    pointsFlag_ML = 0;
    Ov3d_MeasureList_Set_Parameters(line, first, second, lineWidth_ML, pointSize_ML, depthTestFlag_ML,
                                    pointsFlag_ML);
    Ov3d_MeasureList_Set_Selected_Color(selected);
    Ov3d_MeasureList_Set_Obstruction_Parameters(obstruction, 8.0f, 1);

    PrepareNorthArrow();
    if (isExistingFile(LOGO))
        Ov3d_View_Decal_Add("MyLogo", LOGO.c_str(), "Top_Left", 10.0f, 0, 0.0f, 0.0f, 0.0f, 1);
    if (isExistingFile(NORTHARROW))
    {
        Ov3d_View_Decal_Add("NothrArrow", NORTHARROW.c_str(), "Top_Right", NorthArrowSize, 0, 0.0f, 0.0f,
                            0.0f, 1);
        // Raised only together with the decal, so the flag is not set here when there is no arrow
        // picture.
        Ov3d_WriteFlag(OV3D_FLAG_NORTH_ARROW, 1);
    }
    if (isExistingFile(KORVELDECAL))
        Ov3d_View_Decal_Add("KorvelDecal", KORVELDECAL.c_str(), "Anywhere", 20.0f, 0, 0.0f, 85.1f, 95.1f, 1);
}

} // namespace mx::models
