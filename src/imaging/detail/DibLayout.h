#pragma once
// Layout arithmetic shared by the image's creators and loaders: row sizes in 64 bits and the
// limits that keep every row address within the signed 32-bit step of the image.

#include "imaging/Dib.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace mx::imaging::detail
{

// Largest pixel area and mapping: the mapping size is a 32-bit count.
constexpr uint64_t kMaxMapping = 0xFFFFFFFFull;
// Rows must lie within 2 GiB of the first row (signed 32-bit row step).
constexpr uint64_t kMaxRowSpan = 0x7FFFFFFFull;

// Bytes of one stored row, padded to 4; 0 when the size cannot be represented.
inline uint64_t rowBytes(uint64_t width, uint32_t bitsPerPixel)
{
    const uint64_t bits = width * bitsPerPixel + 31;
    const uint64_t bytes = (bits & ~uint64_t(31)) / 8;
    return bytes > kMaxRowSpan ? 0 : bytes;
}

// Size of the header block: info header, masks, colour table, or 44 when both are empty.
inline uint64_t headerBlockSize(uint32_t bitfieldSize, uint32_t colorTableSize)
{
    return (bitfieldSize == 0 && colorTableSize == 0) ? 44 : 40ull + bitfieldSize + colorTableSize;
}

// Colour-table entries a 40-byte header stands for: biClrUsed, or the full table of a palette depth.
inline uint32_t colorEntriesOf(const BITMAPINFOHEADER& h)
{
    if (h.biClrUsed != 0)
        return h.biClrUsed;
    return h.biBitCount <= 8 ? (1u << h.biBitCount) : 0;
}

// Largest colour table a header may ask for at its depth.
inline uint32_t maxColorEntries(uint32_t bitCount)
{
    return bitCount <= 8 ? (1u << bitCount) : 256;
}

inline uint16_t readU16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
inline uint32_t readU32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// A checked info or core header: the 40-byte form of it, its colour-table entries and the
// bytes of its header block as stored (40 + masks + entries x 4, or 12 + entries x 3).
struct ParsedHeader
{
    BITMAPINFOHEADER header{};
    uint32_t entries = 0;
    uint32_t masks = 0;
    bool core = false;
    uint64_t storedHeaderBytes = 0;
    uint64_t bitsSize = 0;
};
// Checks the header at p (available bytes readable) and everything its sizes imply: depth and
// compression together, colour count within the table, rows within the image limits. The
// header block as stored must fit within available.
bool parseHeader(const uint8_t* p, uint64_t available, ParsedHeader& out);

// The fixed 256-colour wash palette as RRGGBB values.
const std::array<uint32_t, 256>& washPalette();

} // namespace mx::imaging::detail
