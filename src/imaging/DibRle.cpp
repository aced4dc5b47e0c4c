// Expansion of RLE8/RLE4 images, re-storing rows top-down or bottom-up, and the two mirrors.
#include "imaging/Dib.h"
#include "imaging/detail/DibLayout.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

using namespace mx::imaging::detail;

namespace
{

// Writes decoded pixels into bottom-up rows; every write outside the picture is dropped, so
// runs, deltas and line ends that leave the image cannot reach beyond the pixel area.
struct RleTarget
{
    uint8_t* pixels;
    uint64_t rowBytes;
    uint32_t width, height;
    bool fourBit;
    // Current position in the picture, with row 0 the first in memory. Either value may run past
    // the edge; put does the checking.
    uint32_t x = 0, y = 0;

    // Writes to the current row at the given column and leaves x alone; the decoder advances it
    // after a whole run.
    void put(uint32_t column, uint8_t value)
    {
        if (column >= width || y >= height)
            return;
        uint8_t* row = pixels + rowBytes * y;
        if (!fourBit)
            row[column] = value;
        else if (column & 1)
            row[column >> 1] = uint8_t((row[column >> 1] & 0xF0) | (value & 0x0F));
        else
            row[column >> 1] = uint8_t((row[column >> 1] & 0x0F) | (value << 4));
    }
};

// Decodes the stream [src, end) into target; stops at end of bitmap, at the end of the data
// or once the rows are used up.
void decodeRle(const uint8_t* src, const uint8_t* end, RleTarget& t)
{
    // Every command starts with two bytes, so a single leftover byte ends the decoding.
    while (end - src >= 2 && t.y < t.height)
    {
        const uint8_t n = src[0], v = src[1];
        src += 2;
        if (n != 0)
        {
            // A run of n equal pixels; with 4 bits the two halves of v alternate, so n = 5 and v =
            // 0x12 gives 1, 2, 1, 2, 1.
            for (uint32_t k = 0; k < n; ++k)
                t.put(t.x + k, t.fourBit ? ((k & 1) ? (v & 0x0F) : (v >> 4)) : v);
            // x may pass the right edge: a run that is too long is cut there and does not continue
            // on the next row.
            t.x += n;
            continue;
        }
        if (v == 0)
        {
            t.x = 0;
            ++t.y;
        }
        else if (v == 1)
            return;
        else if (v == 2)
        {
            // A delta moves the position right and on by whole rows without writing, so the pixels
            // passed over keep what the block held.
            if (end - src < 2)
                return;
            t.x += src[0];
            t.y += src[1];
            src += 2;
        }
        else
        {
            // A literal run of v pixels, padded to an even number of bytes. With 4 bits, v = 5
            // takes 3 data bytes and 1 of padding.
            const uint32_t dataBytes = t.fourBit ? (v + 1u) / 2 : v;
            const uint32_t padded = dataBytes + (dataBytes & 1);
            // When the data break off inside the run, the pixels still present are decoded before
            // the loop ends.
            const uint32_t available =
                uint32_t(std::min<std::ptrdiff_t>(end - src, std::ptrdiff_t(dataBytes)));
            for (uint32_t k = 0; k < v; ++k)
            {
                const uint32_t byteIndex = t.fourBit ? k / 2 : k;
                if (byteIndex >= available)
                    break;
                const uint8_t b = src[byteIndex];
                t.put(t.x + k, t.fourBit ? ((k & 1) ? (b & 0x0F) : (b >> 4)) : b);
            }
            t.x += v;
            if (end - src < std::ptrdiff_t(padded))
                return;
            src += padded;
        }
    }
}

} // namespace

// Builds a complete new block beside the old one and swaps it in at the end, so a failed
// allocation leaves the compressed image intact.
bool TDibImage::UnCompressRle(bool rle8)
{
    HandlerAside aside(*this);
    // A copy, since FreeDib below gives up the block that fInfoHeader points into.
    const BITMAPINFOHEADER h = *fInfoHeader;
    // Negated in 64 bits, because the lowest 32-bit value has no positive counterpart.
    const uint32_t height = uint32_t(h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight);
    const uint64_t b = rowBytes(uint64_t(h.biWidth), rle8 ? 8 : 4);
    const uint64_t c = b * height;
    if (b == 0 || c > kMaxRowSpan + b)
        return false;
    const uint32_t entries = fColorTableNumEntries;
    const uint64_t block = headerBlockSize(0, entries * 4);
    TDibMem mem;
    if (!GetMemDIB(mem, block + c))
        return false;
    auto* p = static_cast<uint8_t*>(mem.p);
    BITMAPINFOHEADER nh = h;
    nh.biCompression = BI_RGB;
    nh.biSizeImage = uint32_t(c);
    // The new block holds the 40-byte header, then the colour table, then from offset block the
    // pixels.
    std::memcpy(p, &nh, 40);
    if (fPColorTable)
        std::memcpy(p + 40, fPColorTable, entries * 4);
    RleTarget target{p + block, b, uint32_t(h.biWidth), height, !rle8};
    // Reads the old pixel data, so it has to run before FreeDib.
    decodeRle(fBits, fBits + fBitsSize, target);

    FreeDib();
    // From here the object owns the new block. The sizes are set before LayOutPointers and
    // InstallMembers are called.
    fDibMem = mem;
    fPDib = p;
    fPDibSize = block + c;
    fColorTableNumEntries = entries;
    fColorTableSize = entries * 4;
    fBitsSize = c;
    fBytesPerScanLine = b;
    LayOutPointers(false);
    InstallMembers(rle8 ? Variant::V8 : Variant::V4);
    return true;
}

// The public form: calls Changed after the attempt, even a failed one. An image that is not
// compressed returns false without it.
bool TDibImage::UnCompress()
{
    if (!fInfoHeader || !GetIsDibCompressed())
        return false;
    const bool ok = UnCompressRle(fInfoHeader->biCompression == BI_RLE8);
    Changed();
    return ok;
}

// For use as a step inside a larger operation, whose own code decides when Changed is called.
// False may mean failure or simply that there was nothing to expand.
bool TDibImage::InternalUnCompress()
{
    if (!fInfoHeader || !GetIsDibCompressed())
        return false;
    return UnCompressRle(fInfoHeader->biCompression == BI_RLE8);
}

// mode 0: store top-down, 1: store bottom-up, 2: mirror vertically, 3: mirror horizontally.
bool TDibImage::RestoreRows(int mode)
{
    if (!GetIsImageAssigned() || GetWidth() == 0 || GetHeight() == 0)
        return false;
    // The rows are already stored in the wanted order, which is reported as false.
    if ((mode == 0 && fInfoHeader->biHeight < 0) || (mode == 1 && fInfoHeader->biHeight > 0))
        return false;
    // Compressed rows have no fixed place in memory. The header is copied only afterwards, so that
    // the new image gets the uncompressed format.
    InternalUnCompress();
    const BITMAPINFOHEADER h = *fInfoHeader;
    const int32_t height = GetHeight();
    // A negative height marks top-down storage: 200 becomes -200 for mode 0, while the mirrors
    // keep the sign they find.
    const int32_t newHeight = mode == 0 ? -h.biHeight : mode == 1 ? height : h.biHeight;
    TDibImage temp;
    if (!temp.NewDIB(uint32_t(h.biWidth), newHeight, h.biBitCount, h.biCompression, h.biClrUsed,
                     h.biSizeImage, false, this))
        return false;
    std::vector<TRGB> in, out;
    // Only the horizontal mirror looks at single pixels; the other modes move whole rows and need
    // no buffers.
    if (mode == 3)
    {
        in.resize(size_t(GetDecodeScanSize() / 3 + 2));
        out.resize(size_t(temp.GetDecodeScanSize() / 3 + 2));
    }
    const int32_t width = GetWidth();
    for (int32_t i = 0; i < height; ++i)
    {
        // GetScanline counts rows in picture order on both images, so copying row i to row i
        // changes the storage order but not the picture. Both have the same width and depth, hence
        // equal row lengths.
        if (mode == 0 || mode == 1)
            std::memcpy(temp.GetScanline(i), GetScanline(i), size_t(fBytesPerScanLine));
        else if (mode == 2)
            std::memcpy(temp.GetScanline(height - 1 - i), GetScanline(i), size_t(fBytesPerScanLine));
        else
        {
            // Going through TRGB lets one loop mirror every pixel depth, including those with
            // several pixels to a byte.
            DecodeScanline(uint32_t(i), in.data());
            for (int32_t j = 0; j < width; ++j)
                out[size_t(j)] = in[size_t(width - 1 - j)];
            temp.EncodeScanline(uint32_t(i), out.data());
        }
        if (fOnProgress && !fOnProgress(this, i + 1, height))
            break;
    }
    // The rows were gathered in temp because source and target rows would overlap in a single
    // block.
    AssignDIBImage(&temp);
    return true;
}

// Returns false if the image is already top-down, so false does not always mean an error.
bool TDibImage::ConvertToTopDownDIB()
{
    return RestoreRows(0);
}

// The counterpart of ConvertToTopDownDIB, with the same meaning of false.
bool TDibImage::ConvertToBottomUpDIB()
{
    return RestoreRows(1);
}

bool TDibImage::FlipVerticalDib()
{
    return RestoreRows(2);
}

bool TDibImage::FlipHorizontalDib()
{
    return RestoreRows(3);
}
