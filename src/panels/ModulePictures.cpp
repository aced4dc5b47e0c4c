/*
 * Draws the module pictures in code, so no image file has to be supplied. ensureModulePicture
 * passes its path to modulePicture, which picks the colours from the file name alone, then encodes
 * the result in memory and hands the bytes to an atomic write. A file that is already there is
 * kept, whatever it shows.
 */
#include "panels/ModulePictures.h"

#include "platform/AtomicWrite.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"

#include <QBuffer>
#include <QPainter>

namespace mx::panels
{

namespace
{

constexpr int kWidth_px = 220;
constexpr int kHeight_px = 400;
constexpr int kColumns = 6;
constexpr int kRows = 12;

} // namespace

QImage modulePicture(const std::string& pictureName)
{
    const bool dark = platform::equalsNoCase(platform::fileNameOf(pictureName), "PNEG.JPG");
    QImage image(kWidth_px, kHeight_px, QImage::Format_RGB32);
    image.fill(dark ? QColor(20, 20, 24) : QColor(190, 192, 196));
    QPainter painter(&image);
    const QColor cell = dark ? QColor(16, 18, 28) : QColor(28, 52, 110);
    const QColor line = dark ? QColor(45, 45, 55) : QColor(210, 215, 225);
    const int frame = 8;
    // The frame takes 8 px on each side, so a cell is (220 - 16) / 6 = 34 px wide and (400 - 16) /
    // 12 = 32 px high.
    const double cw = double(kWidth_px - 2 * frame) / kColumns, ch = double(kHeight_px - 2 * frame) / kRows;
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
        {
            // One pixel less on each side leaves a 2 px gap between cells, where the background
            // shows.
            const QRectF rect(frame + c * cw + 1, frame + r * ch + 1, cw - 2, ch - 2);
            painter.fillRect(rect, cell);
            painter.setPen(QPen(line, 1));
            painter.drawLine(QPointF(rect.center().x(), rect.top()),
                             QPointF(rect.center().x(), rect.bottom()));
        }
    return image;
}

bool ensureModulePicture(const std::string& path, std::string& error)
{
    if (platform::isExistingFile(path))
        return true;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!modulePicture(path).save(&buffer, "JPG", 90))
    {
        error = "Can not make the module picture " + path;
        return false;
    }
    return platform::writeAtomically(path, std::string(bytes.constData(), static_cast<size_t>(bytes.size())),
                                     error);
}

} // namespace mx::panels
