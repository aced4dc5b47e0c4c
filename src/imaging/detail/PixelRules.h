#pragma once
// Per-pixel colour rules shared by the row codecs, blits and stretches: palette look-up with
// its nearest-entry rule, the fixed 5-5-5 words and the BI_BITFIELDS mask rule.

#include "imaging/Dib.h"

#include <bit>
#include <cstdint>

namespace mx::imaging::detail
{

// Colour of a palette index; an index without a table entry reads as black.
inline TRGB paletteColor(const RGBQUAD* table, uint32_t count, uint32_t index)
{
    if (index >= count)
        return TRGB{0, 0, 0};
    const RGBQUAD& e = table[index];
    return TRGB{e.rgbBlue, e.rgbGreen, e.rgbRed};
}

inline uint32_t colorDistance(const TRGB& c, const RGBQUAD& e)
{
    const int dr = int(c.Red) - e.rgbRed, dg = int(c.Green) - e.rgbGreen, db = int(c.Blue) - e.rgbBlue;
    return uint32_t(dr * dr + dg * dg + db * db);
}

// Index of the first entry equal to c, else of the nearest entry (ties to the lower index);
// 0 for an empty table.
inline uint32_t nearestIndex(const RGBQUAD* table, uint32_t count, const TRGB& c)
{
    for (uint32_t j = 0; j < count; ++j)
        if (table[j].rgbBlue == c.Blue && table[j].rgbGreen == c.Green && table[j].rgbRed == c.Red)
            return j;
    if (count == 0)
        return 0;
    uint32_t best = 0, bestDistance = colorDistance(c, table[0]);
    for (uint32_t j = 1; j < count; ++j)
    {
        const uint32_t d = colorDistance(c, table[j]);
        if (d < bestDistance)
        {
            best = j;
            bestDistance = d;
        }
    }
    return best;
}

// 1-bit choice between entries 0 and 1: the nearer, ties to entry 1. A table with fewer
// than two entries always gives entry 0.
inline bool nearerIsEntry1(const RGBQUAD* table, uint32_t count, const TRGB& c)
{
    if (count < 2)
        return false;
    return !(colorDistance(c, table[0]) < colorDistance(c, table[1]));
}

inline TRGB decode555(uint16_t w)
{
    return TRGB{uint8_t((w & 0x001F) << 3), uint8_t((w & 0x03E0) >> 2), uint8_t((w & 0x7C00) >> 7)};
}
inline uint16_t encode555(const TRGB& c)
{
    return uint16_t(((c.Red >> 3) << 10) | ((c.Green >> 3) << 5) | (c.Blue >> 3));
}
inline TRGB decode565(uint16_t w)
{
    return TRGB{uint8_t((w & 0x001F) << 3), uint8_t((w & 0x07E0) >> 3), uint8_t((w & 0xF800) >> 8)};
}
inline uint16_t encode565(const TRGB& c)
{
    return uint16_t(((c.Red >> 3) << 11) | ((c.Green >> 2) << 5) | (c.Blue >> 3));
}

// One colour field of a mask: position of its lowest set bit and the run of set bits above it.
struct MaskField
{
    uint32_t mask = 0, shift = 0, width = 0;
    explicit MaskField(uint32_t m) : mask(m)
    {
        if (m == 0)
            return;
        shift = uint32_t(std::countr_zero(m));
        width = uint32_t(std::countr_one(m >> shift));
    }
    uint8_t decode(uint32_t p) const
    {
        if (mask == 0)
            return 0;
        const uint32_t v = (p & mask) >> shift;
        return uint8_t(width <= 8 ? v << (8 - width) : v >> (width - 8));
    }
    uint32_t encode(uint8_t c) const
    {
        if (mask == 0)
            return 0;
        const uint64_t v = width <= 8 ? uint64_t(c) >> (8 - width) : uint64_t(c) << (width - 8);
        return uint32_t(v << shift);
    }
};

struct MaskSet
{
    MaskField red, green, blue;
    explicit MaskSet(const TBITFIELD& b) : red(b.MASKRED), green(b.MASKGREEN), blue(b.MASKBLUE) {}
    TRGB decode(uint32_t p) const { return TRGB{blue.decode(p), green.decode(p), red.decode(p)}; }
    uint32_t encode(const TRGB& c) const
    {
        return red.encode(c.Red) | green.encode(c.Green) | blue.encode(c.Blue);
    }
};

inline bool masksAre(const TBITFIELD* b, uint32_t r, uint32_t g, uint32_t bl)
{
    return b && b->MASKRED == r && b->MASKGREEN == g && b->MASKBLUE == bl;
}

} // namespace mx::imaging::detail
