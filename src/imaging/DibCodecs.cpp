// Row codecs: every stored format to and from the common 24-bit TRGB row.
#include "imaging/Dib.h"
#include "imaging/detail/PixelRules.h"

#include <cstring>

using namespace mx::imaging::detail;

// Converts one row at a time between the stored pixel layout and TRGB elements in blue, green, red
// order. The variant is a template argument, so each instance holds just the branch for its own
// format and no per-pixel format test. Both directions find the row through GetScanline and take
// the width from the header; palette formats go through the colour table and mask formats through
// fBitfield. Decoding leaves the image alone, while encoding overwrites the row and then calls
// Changed.
template <TDibImage::Variant V> void TDibImage::DecodeScanlineT(uint32_t ScanLine, PScanline24 buf)
{
    if constexpr (V == Variant::Nil)
    {
        (void)ScanLine;
        (void)buf;
        // The buffer keeps whatever it held before the call.
        return;
    }
    else
    {
        const uint8_t* row = GetScanline(int32_t(ScanLine));
        const uint32_t width = uint32_t(fInfoHeader->biWidth);
        if constexpr (V == Variant::V1)
        {
            // The leftmost pixel is the top bit of its byte: pixel 10 is in row[1], shifted right
            // by 7 - 2 = 5.
            for (uint32_t i = 0; i < width; ++i)
                buf[i] =
                    paletteColor(fPColorTable, fColorTableNumEntries, (row[i >> 3] >> (7 - (i & 7))) & 1);
        }
        else if constexpr (V == Variant::V4)
        {
            for (uint32_t i = 0; i < width; ++i)
            {
                // Two pixels share a byte, the even one in the high half: pixels 4 and 5 both come
                // from row[2].
                const uint8_t b = row[i >> 1];
                buf[i] = paletteColor(fPColorTable, fColorTableNumEntries, (i & 1) ? (b & 0x0F) : (b >> 4));
            }
        }
        else if constexpr (V == Variant::V8)
        {
            for (uint32_t i = 0; i < width; ++i)
                buf[i] = paletteColor(fPColorTable, fColorTableNumEntries, row[i]);
        }
        else if constexpr (V == Variant::V16)
        {
            // The low byte comes first, so the bytes 1F 7C give 0x7C1F whatever the byte order of
            // the machine.
            for (uint32_t i = 0; i < width; ++i)
                buf[i] = decode555(uint16_t(row[2 * i] | (row[2 * i + 1] << 8)));
        }
        else if constexpr (V == Variant::V16bm)
        {
            // The two common mask layouts have direct decoders; other masks go through MaskSet,
            // which needs a non-null fBitfield.
            if (masksAre(fBitfield, 0x7C00, 0x03E0, 0x001F))
                for (uint32_t i = 0; i < width; ++i)
                    buf[i] = decode555(uint16_t(row[2 * i] | (row[2 * i + 1] << 8)));
            else if (masksAre(fBitfield, 0xF800, 0x07E0, 0x001F))
                for (uint32_t i = 0; i < width; ++i)
                    buf[i] = decode565(uint16_t(row[2 * i] | (row[2 * i + 1] << 8)));
            else
            {
                // Clears the full decode size, not just width pixels, so buf must have room for
                // GetDecodeScanSize() bytes.
                std::memset(buf, 0, GetDecodeScanSize());
                const MaskSet masks(*fBitfield);
                for (uint32_t i = 0; i < width; ++i)
                    buf[i] = masks.decode(uint32_t(row[2 * i] | (row[2 * i + 1] << 8)));
            }
        }
        else if constexpr (V == Variant::V24)
        {
            // The stored order already matches TRGB. The copy includes the row padding: a width of
            // 3 uses 9 bytes but a DWORD-aligned row has 12, so a buffer of exactly width elements
            // is too small.
            std::memcpy(buf, row, fBytesPerScanLine);
        }
        else if constexpr (V == Variant::V32)
        {
            // The fourth byte of each pixel is ignored.
            for (uint32_t i = 0; i < width; ++i)
                buf[i] = TRGB{row[4 * i], row[4 * i + 1], row[4 * i + 2]};
        }
        else if constexpr (V == Variant::V32bm)
        {
            if (masksAre(fBitfield, 0xFF0000, 0xFF00, 0xFF))
                for (uint32_t i = 0; i < width; ++i)
                    buf[i] = TRGB{row[4 * i], row[4 * i + 1], row[4 * i + 2]};
            else
            {
                std::memset(buf, 0, GetDecodeScanSize());
                const MaskSet masks(*fBitfield);
                for (uint32_t i = 0; i < width; ++i)
                {
                    uint32_t p;
                    // Copying the bytes avoids reading a uint32_t through a pointer of another
                    // type.
                    std::memcpy(&p, row + 4 * i, 4);
                    buf[i] = masks.decode(p);
                }
            }
        }
    }
}

// Writes a TRGB row into the image, the reverse of DecodeScanlineT. Palette formats store the
// index of a close table entry, so a colour absent from the table does not survive a round trip.
template <TDibImage::Variant V> void TDibImage::EncodeScanlineT(uint32_t ScanLine, PScanline24 buf)
{
    if constexpr (V == Variant::Nil)
    {
        (void)ScanLine;
        (void)buf;
        return;
    }
    else
    {
        uint8_t* row = GetScanline(int32_t(ScanLine));
        const uint32_t width = uint32_t(fInfoHeader->biWidth);
        // Stores the low byte first, matching the way the decoder joins the two bytes.
        const auto put16 = [row](uint32_t i, uint16_t w)
        {
            row[2 * i] = uint8_t(w);
            row[2 * i + 1] = uint8_t(w >> 8);
        };
        if constexpr (V == Variant::V1)
        {
            for (uint32_t i = 0; i < width; ++i)
            {
                // Just this pixel's bit is set or cleared, so its neighbours and the unused bits
                // at the end of the row survive. Pixel 10 uses 0x80 >> 2 = 0x20 in row[1].
                const uint8_t bit = uint8_t(0x80 >> (i & 7));
                if (nearerIsEntry1(fPColorTable, fColorTableNumEntries, buf[i]))
                    row[i >> 3] |= bit;
                else
                    row[i >> 3] &= uint8_t(~bit);
            }
        }
        else if constexpr (V == Variant::V4)
        {
            for (uint32_t i = 0; i < width; ++i)
            {
                // The mask keeps the index within four bits, so it cannot spill into the
                // neighbouring pixel.
                const uint8_t index =
                    uint8_t(nearestIndex(fPColorTable, fColorTableNumEntries, buf[i]) & 0x0F);
                uint8_t& b = row[i >> 1];
                // Replaces one half of the byte and keeps the other: pixel 5 changes the low half
                // of row[2], pixel 4 the high half.
                b = (i & 1) ? uint8_t((b & 0xF0) | index) : uint8_t((b & 0x0F) | (index << 4));
            }
        }
        else if constexpr (V == Variant::V8)
        {
            for (uint32_t i = 0; i < width; ++i)
                row[i] = uint8_t(nearestIndex(fPColorTable, fColorTableNumEntries, buf[i]));
        }
        else if constexpr (V == Variant::V16)
        {
            for (uint32_t i = 0; i < width; ++i)
                put16(i, encode555(buf[i]));
        }
        else if constexpr (V == Variant::V16bm)
        {
            if (masksAre(fBitfield, 0x7C00, 0x03E0, 0x001F))
                for (uint32_t i = 0; i < width; ++i)
                    put16(i, encode555(buf[i]));
            else if (masksAre(fBitfield, 0xF800, 0x07E0, 0x001F))
                for (uint32_t i = 0; i < width; ++i)
                    put16(i, encode565(buf[i]));
            else
            {
                const MaskSet masks(*fBitfield);
                for (uint32_t i = 0; i < width; ++i)
                    put16(i, uint16_t(masks.encode(buf[i])));
            }
        }
        else if constexpr (V == Variant::V24)
        {
            // Copies the padding too, so buf must supply fBytesPerScanLine readable bytes.
            std::memcpy(row, buf, fBytesPerScanLine);
        }
        else if constexpr (V == Variant::V32)
        {
            for (uint32_t i = 0; i < width; ++i)
            {
                // The fourth byte keeps its old value, unlike the mask format below, which
                // replaces all four bytes.
                row[4 * i] = buf[i].Blue;
                row[4 * i + 1] = buf[i].Green;
                row[4 * i + 2] = buf[i].Red;
            }
        }
        else if constexpr (V == Variant::V32bm)
        {
            const MaskSet masks(*fBitfield);
            for (uint32_t i = 0; i < width; ++i)
            {
                const uint32_t p = masks.encode(buf[i]);
                std::memcpy(row + 4 * i, &p, 4);
            }
        }
        // Runs once for each encoded row, so a loop over an image calls it height times.
        Changed();
    }
}

// The template bodies are visible only in this source file, so each variant used elsewhere must be
// instantiated here. A new variant needs its own line below, or its callers will not link.
#define MX_INSTANTIATE(V)                                                                                    \
    template void TDibImage::DecodeScanlineT<TDibImage::Variant::V>(uint32_t, PScanline24);                  \
    template void TDibImage::EncodeScanlineT<TDibImage::Variant::V>(uint32_t, PScanline24);
MX_INSTANTIATE(Nil)
MX_INSTANTIATE(V1)
MX_INSTANTIATE(V4)
MX_INSTANTIATE(V8)
MX_INSTANTIATE(V16)
MX_INSTANTIATE(V16bm)
MX_INSTANTIATE(V24)
MX_INSTANTIATE(V32)
MX_INSTANTIATE(V32bm)
#undef MX_INSTANTIATE
