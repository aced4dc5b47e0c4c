/*
 * Makes the pictures the photo tests open and compares the colours they get back. A picture is
 * painted from a rule that also gives the expected colour at a pixel, then written as a JPEG whose
 * header can afterwards be made to declare another size. The colour comparison takes a tolerance
 * because JPEG does not keep colours exactly.
 */
#include "PhotoFiles.h"

#include "support/TempHome.h"

#include <QImageWriter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace test
{

QColor quadrantColour(int w, int h, int x, int y)
{
    // With an odd side the middle column or row counts as right or bottom: for w = 5, columns 2 to
    // 4 are right.
    const bool right = x >= w / 2, bottom = y >= h / 2;
    if (!bottom)
        return right ? QColor(0, 255, 0) : QColor(255, 0, 0);
    return right ? QColor(255, 255, 0) : QColor(0, 0, 255);
}

QImage quadrantPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
    {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = quadrantColour(w, h, x, y).rgb();
    }
    // Painted after the quadrants, since it overwrites them. In a 64 x 48 picture it covers x 48
    // to 63, cut at the edge, and y 6 to 25, reaching into the yellow quadrant.
    for (int y = h / 8; y < std::min(h, h / 8 + 20); ++y)
        for (int x = w * 3 / 4; x < std::min(w, w * 3 / 4 + 20); ++x)
            image.setPixel(x, y, qRgb(255, 255, 255));
    return image;
}

std::string writeJpeg(const std::string& path, const QImage& image, int quality, bool progressive)
{
    QImageWriter writer(QString::fromStdString(path), "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image))
    {
        // This marks the test as failed but does not stop it, so callers still get the empty path
        // back.
        ADD_FAILURE() << "cannot write " << path << ": " << writer.errorString().toStdString();
        return {};
    }
    return path;
}

bool setJpegHeaderSize(const std::string& path, int width, int height)
{
    // The search starts behind the two-byte start marker, and its bound keeps bytes[i + 8], the
    // last one written, inside the file.
    std::string bytes = readFile(path);
    // A frame header (SOF0 baseline, SOF2 progressive): FF Cn, length, precision, height, width.
    for (std::size_t i = 2; i + 9 < bytes.size(); ++i)
    {
        const auto marker = static_cast<unsigned char>(bytes[i + 1]);
        if (static_cast<unsigned char>(bytes[i]) != 0xFF || (marker != 0xC0 && marker != 0xC2))
            continue;
        // Sides are stored high byte first in 16 bits, so 65535 is the largest that fits: 40000
        // becomes 9C 40.
        bytes[i + 5] = static_cast<char>(height >> 8);
        bytes[i + 6] = static_cast<char>(height & 0xFF);
        bytes[i + 7] = static_cast<char>(width >> 8);
        bytes[i + 8] = static_cast<char>(width & 0xFF);
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the caller opens it.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return true;
    }
    return false;
}

bool near(QColor a, QColor b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

} // namespace test
