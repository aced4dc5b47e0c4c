// Feeds arbitrary bytes to every BMP loader and then walks the loaded image, so a header that
// slipped through unchecked shows up as an out-of-bounds access.
#include "imaging/Dib.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

void walk(TDibImage& image)
{
    if (!image.GetIsImageAssigned())
        return;
    image.UnCompress();
    if (image.GetVariant() == TDibImage::Variant::Nil)
        return;
    std::vector<TRGB> row(image.GetDecodeScanSize() / 3 + 2);
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        image.DecodeScanline(uint32_t(y), row.data());
        image.EncodeScanline(uint32_t(y), row.data());
    }
    TDibImage copy;
    copy.AssignDIBImage(&image);
    copy.FlipHorizontalDib();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Keep the pixel areas small enough for the fuzzer's memory limit.
    int32_t width = 0, height = 0;
    if (GetHeaderWidthHeight(data, size, width, height) && int64_t(width) * height > (1 << 22))
        return 0;
    {
        QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        TDibImage image;
        image.LoadFromStream(buffer);
        walk(image);
    }
    {
        TDibImage image;
        image.CopyFromMemory(data, size);
        walk(image);
    }
    {
        std::vector<uint8_t> block(data, data + size);
        TDibImage image;
        image.LoadFromMemory(block.data(), block.size());
        walk(image);
    }
    return 0;
}
