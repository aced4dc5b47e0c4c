// Uncompressed RGB TIFF writer: little-endian, one directory, one strip, fixed offsets.
#include "imaging/Dib.h"
#include "platform/AtomicWrite.h"

#include <QFile>
#include <QIODevice>

#include <string>
#include <vector>

namespace
{

// Writes the low byte first, as the "II" mark in the header promises, so 42 becomes 2A 00 whatever
// the byte order of the host.
void put16(std::string& out, uint16_t v)
{
    out.push_back(char(v & 0xFF));
    out.push_back(char(v >> 8));
}

void put32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

// Appends one 12-byte directory entry. The last four bytes hold the value itself when it fits,
// otherwise the file offset of the data: three 16-bit depths lie at 8, the 8-byte resolutions at
// 18 and 26.
void entry(std::string& out, uint16_t tag, uint16_t type, uint32_t count, uint32_t value)
{
    put16(out, tag);
    put16(out, type);
    put32(out, count);
    // A lone 16-bit value fills the first two bytes of the field and the rest is zero.
    if (type == 3 && count == 1)
    {
        put16(out, uint16_t(value));
        put16(out, 0);
    }
    else
        put32(out, value);
}

} // namespace

bool TDibImage::EncodeTIFFToStream(QIODevice& Stream, int32_t DPIX, int32_t DPIY)
{
    if (!GetIsImageAssigned() || GetWidth() < 1 || GetHeight() < 1)
        return false;
    InternalUnCompress();
    if (fVariant == Variant::Nil)
        return false;
    // Sizes are multiplied in 64 bits so that the limit test below sees the true product. Rows
    // carry no padding: 2 x 2 pixels give 6 bytes a row, a 12-byte strip and a 208-byte file.
    const uint64_t width = uint64_t(GetWidth()), height = uint64_t(GetHeight());
    const uint64_t rowBytes = width * 3;
    // The strip's size and offsets are 32-bit fields.
    if (rowBytes * height + 196 > 0xFFFFFFFFull)
        return false;
    const uint32_t stripBytes = uint32_t(rowBytes * height);
    std::string header;
    header.reserve(196);
    header += "II";
    put16(header, 42);
    // The directory starts at 34: 8 bytes of header, 6 of depths, 4 for the strip size and 16 for
    // two resolutions. Adding or removing a field before it shifts this offset and those in the
    // entries.
    put32(header, 34);
    put16(header, 8);
    put16(header, 8);
    put16(header, 8);
    put32(header, stripBytes);
    put32(header, uint32_t(DPIX));
    put32(header, 1);
    put32(header, uint32_t(DPIY));
    put32(header, 1);
    // The count must match the entries below, which stay in ascending tag order. 34 + 2 + 13 x 12
    // + 4 = 196, where the pixels begin.
    put16(header, 13);
    entry(header, 254, 4, 1, 0);
    entry(header, 256, 4, 1, uint32_t(width));
    entry(header, 257, 4, 1, uint32_t(height));
    entry(header, 258, 3, 3, 8);
    entry(header, 259, 3, 1, 1);
    entry(header, 262, 3, 1, 2);
    entry(header, 273, 4, 1, 196);
    entry(header, 277, 3, 1, 3);
    entry(header, 278, 4, 1, uint32_t(height));
    entry(header, 279, 4, 1, stripBytes);
    entry(header, 282, 5, 1, 18);
    entry(header, 283, 5, 1, 26);
    entry(header, 296, 3, 1, 2);
    put32(header, 0);
    if (Stream.write(header.data(), qint64(header.size())) != qint64(header.size()))
        return false;
    std::vector<TRGB> row(size_t(GetDecodeScanSize() / 3 + 2));
    std::vector<char> out(static_cast<size_t>(rowBytes));
    for (uint64_t r = 0; r < height; ++r)
    {
        DecodeScanline(uint32_t(r), row.data());
        for (uint64_t x = 0; x < width; ++x)
        {
            // TRGB stores blue first, while the strip needs red first, so the channels are copied
            // by name.
            out[size_t(3 * x)] = char(row[size_t(x)].Red);
            out[size_t(3 * x + 1)] = char(row[size_t(x)].Green);
            out[size_t(3 * x + 2)] = char(row[size_t(x)].Blue);
        }
        if (Stream.write(out.data(), qint64(rowBytes)) != qint64(rowBytes))
            return false;
    }
    return true;
}

bool TDibImage::EncodeTIFFToFile(const std::string& FileName, int32_t DPIX, int32_t DPIY)
{
    std::string error;
    return mx::platform::writeAtomically(
        FileName,
        [&](std::FILE* f)
        {
            QFile file;
            // The FILE belongs to writeAtomically, so closing the QFile must leave the handle
            // open.
            if (!file.open(f, QIODevice::WriteOnly, QFileDevice::DontCloseHandle))
                return false;
            // Flushing before the result is taken turns a failed buffered write into a failed
            // save.
            const bool ok = EncodeTIFFToStream(file, DPIX, DPIY) && file.flush();
            file.close();
            return ok;
        },
        error);
}
