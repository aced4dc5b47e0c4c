// Feeds arbitrary bytes to the JPEG decoders, whole and by region, and re-encodes what decodes.
#include "imaging/Dib.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <string>

// A header check bounds the picture's size, then each eightBit setting gets a full decode and a
// partial one into the same image, all from one buffer rewound before each.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    int32_t width = 0, height = 0;
    // The 64-bit product cannot overflow; 2048 x 2048 (4194304 pixels) still passes.
    if (!GetJpegWidthHeightFromStream(buffer, width, height) || int64_t(width) * height > (1 << 22))
        return 0;
    for (bool eightBit : {false, true})
    {
        buffer.seek(0);
        TDibImage image;
        if (image.DecodeJpegFromStream(buffer, eightBit))
        {
            std::string out;
            image.EncodeJpegToMemory(out, 50, eightBit);
        }
        buffer.seek(0);
        // The + 1 keeps both values nonzero: a 1 x 1 picture gives 0, 0, 1, 1.
        image.DecodePartialJpegFromStream(buffer, eightBit, uint32_t(width / 4), uint32_t(height / 3),
                                          uint32_t(width / 2 + 1), uint32_t(height / 2 + 1), 7, 5);
    }
    return 0;
}
