/*
 * Turns sign picture files into the palette's content, words the message about files left out, and
 * offers small helpers for signs: a drawn flag, a height taken from text, and recolouring.
 * loadPalette puts each file into one of three lists, and paletteMessage turns the two lists of
 * left-out files into text. writeBlueFlag encodes blueFlagPicture in memory first and then writes
 * the file in one go. The functions share no state, so they can be called in any order.
 */
#include "measure/SignPalette.h"

#include "platform/AtomicWrite.h"
#include "platform/TextUtil.h"

#include <QBuffer>
#include <QByteArray>
#include <QPainter>
#include <QPolygon>

#include <charconv>
#include <filesystem>

namespace fs = std::filesystem;

namespace mx::measure
{

namespace
{

std::string fileNameOf(const std::string& path)
{
    return fs::path(path).filename().string();
}

std::string joinNames(const std::vector<std::string>& files)
{
    std::string text;
    for (const std::string& file : files)
        text += (text.empty() ? "" : ", ") + fileNameOf(file);
    return text;
}

} // namespace

PaletteContent loadPalette(const std::vector<std::string>& files)
{
    PaletteContent content;
    for (const std::string& file : files)
    {
        // The picture is decoded before the capacity is checked, so an unreadable file is reported
        // as failed even when the palette is already full.
        QImage picture(QString::fromStdString(file));
        if (picture.isNull())
        {
            content.failed.push_back(file);
            continue;
        }
        if (static_cast<int>(content.signs.size()) >= kPaletteCapacity)
        {
            content.beyond.push_back(file);
            continue;
        }
        content.signs.push_back(
            {file, mx::platform::toUpperAscii(fs::path(file).stem().string()), std::move(picture)});
    }
    return content;
}

std::string paletteMessage(const PaletteContent& content)
{
    std::string message;
    if (!content.failed.empty())
        message +=
            "These sign pictures could not be loaded and are not offered: " + joinNames(content.failed) + ".";
    if (!content.beyond.empty())
        message +=
            std::string(message.empty() ? "" : "\n") +
            mx::platform::format("The palette holds %d signs; these are not offered: ", kPaletteCapacity) +
            joinNames(content.beyond) + ".";
    return message;
}

QImage blueFlagPicture()
{
    QImage flag(48, 48, QImage::Format_RGB888);
    flag.fill(Qt::white);
    QPainter painter(&flag);
    painter.fillRect(10, 4, 3, 40, QColor(60, 60, 60)); // the pole
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 70, 200));
    painter.drawPolygon(QPolygon({QPoint(13, 5), QPoint(40, 13), QPoint(13, 22)}));
    return flag;
}

std::string writeBlueFlag(const std::string& folder, std::string& error)
{
    // The error code is not looked at: a folder that could not be made shows up as a failed write
    // below.
    std::error_code ec;
    fs::create_directories(folder, ec);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!blueFlagPicture().save(&buffer, "BMP"))
    {
        error = "The blue flag picture could not be made.";
        return {};
    }
    // The name is appended directly, so folder must end with a path separator.
    const std::string path = folder + "BlueFlag.bmp";
    if (!mx::platform::writeAtomically(path, bytes.toStdString(), error))
        return {};
    return path;
}

int heightFromIconText(const std::string& text)
{
    constexpr int kDefault_cm = 200;
    const size_t underscore = text.rfind('_');
    if (underscore == std::string::npos)
        return kDefault_cm;
    const std::string suffix = text.substr(underscore + 1, 99);
    if (mx::platform::equalsNoCase(suffix, "S"))
        return 100;
    double value = 0;
    // from_chars leaves value at 0 when the suffix does not start with a number, so "x" falls back
    // to 200, while "12abc" gives 12.
    std::from_chars(suffix.data(), suffix.data() + suffix.size(), value);
    // Converting a double outside the range of int is undefined, so such values become 0 and end
    // as the default. Infinity and NaN fail the comparison and go the same way.
    const double whole = value > -2.0e9 && value < 2.0e9 ? value : 0.0;
    const int height = static_cast<int>(whole);
    return height != 0 ? height : kDefault_cm;
}

QImage recolourSign(const QImage& sign, const QColor& colour)
{
    QImage out = sign.convertToFormat(QImage::Format_RGB888);
    const QRgb paint = colour.rgb();
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
        {
            const QRgb p = out.pixel(x, y);
            if (!(qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) > 240))
                out.setPixel(x, y, paint);
        }
    return out;
}

} // namespace mx::measure
