#pragma once
// Photos for the viewer tests, written by the test: pictures with known colours at known pixels.

#include <QColor>
#include <QImage>

#include <string>

namespace test
{

// A w x h picture in four quadrants, red top left, green top right, blue bottom left and yellow
// bottom right, with a white 20 x 20 block whose top left pixel is (w * 3 / 4, h / 8), cut at the
// picture's edges.
QImage quadrantPicture(int w, int h);
// The quadrant colour at a photo pixel of quadrantPicture (the white block not counted).
QColor quadrantColour(int w, int h, int x, int y);

// Writes image as a JPEG (baseline unless progressive); returns path, or "" with a test failure.
std::string writeJpeg(const std::string& path, const QImage& image, int quality = 95,
                      bool progressive = false);

// Overwrites the picture size in the frame header of the JPEG file at path, so that the header
// names a photo far larger than its data; false when the file has no frame header.
bool setJpegHeaderSize(const std::string& path, int width, int height);

// True when two colours differ by at most tolerance in each channel.
bool near(QColor a, QColor b, int tolerance = 24);

} // namespace test
