#pragma once
// JPEG photos decoded in parts, never whole at full size unless asked: the header alone, or one
// rectangle of the picture scaled by scale8 / 8 (scale8 1 to 8). The codec scales while it
// decodes (an eighth costs a fraction of a full decode) and skips what lies outside the
// rectangle, so a 100-megapixel photo can be shown at once and its detail decoded in pieces.

#include <QImage>
#include <QRect>

#include <functional>
#include <string>

namespace mx::gis
{

struct JpegHeader
{
    int width = 0;  // [px]
    int height = 0; // [px]
    int components = 0;
    // The codec must read the whole file before the first row: a progressive picture, or one
    // whose components come in separate scans.
    bool progressive = false;
};

// Reads the header of the JPEG file at path. False, with error set to a text for the user naming
// the file and the cause, when the file is missing, unreadable, no JPEG or its header is damaged,
// and for a picture whose decoding would hold more than kMaxJpegCoefficientBytes of coefficients
// (platform/ImageFile.h), which every decode below refuses likewise before decoding.
bool readJpegHeader(const std::string& path, JpegHeader& header, std::string& error);

// The size of one side of a picture decoded at scale8 / 8, rounded up as the codec rounds it.
int scaledJpegSide(int side, int scale8);

// Receives one decoded row of a region: its index within the region (0 = the region's top row)
// and its pixels, RGB32, as many as the region is wide. Returning false stops the decode.
using JpegRowSink = std::function<bool(int row, const QRgb* pixels)>;

// Decodes region (pixels of the picture at scale8 / 8, inside it) of the JPEG file at path row by
// row into sink; the rows above the region are skipped and the rows below it never read.
// keepGoing (may be empty) is asked while rows above the region are skipped; false stops. A stop
// returns false with error empty. damage receives the codec's text when the data are damaged but
// decoding could go on (part of the picture is grey or wrong), else it is emptied. False, with
// error set to a text for the user, when the file cannot be decoded.
bool decodeJpegRows(const std::string& path, int scale8, const QRect& region, const JpegRowSink& sink,
                    std::string& damage, std::string& error, const std::function<bool()>& keepGoing = {});

// The same into image, an RGB32 picture of the region's size.
bool decodeJpegRegion(const std::string& path, int scale8, const QRect& region, QImage& image,
                      std::string& damage, std::string& error);

} // namespace mx::gis
