// Grey and black-and-white reduction of an image in place.
#include "imaging/Dib.h"

#include <cmath>
#include <new>
#include <vector>

// Turns an image grey, or black and white, by running each colour through one brightness rule.
// Palette images need just their table changed, 24-bit rows are edited in place, and 16-bit and
// 32-bit rows are decoded, changed and encoded again. GrayScaleDIB keeps the format, while MonoDIB
// goes on to build a 1-bit image from the reduced colours and loads that in place of the old one.
uint8_t DibGreyValue(uint8_t red, uint8_t green, uint8_t blue)
{
    // Rec. 601 luma weights, rounded half up.
    const double s = red * 0.3 + green * 0.59 + blue * 0.11;
    // Doubling the fraction adds one when it is a half or more: red 255 with blue 255 gives
    // 104.55, so 104 + trunc(1.1) = 105.
    const double whole = std::trunc(s);
    const double g = whole + std::trunc(2 * (s - whole));
    return uint8_t(g > 255 ? 255 : g);
}

namespace
{

void setAll(TRGB& c, uint8_t v)
{
    c.Blue = c.Green = c.Red = v;
}

// Brightness 128 and up becomes white: full green gives 150 and turns white, full blue gives 28
// and turns black.
uint8_t monoValue(uint8_t red, uint8_t green, uint8_t blue)
{
    return DibGreyValue(red, green, blue) >= 128 ? 255 : 0;
}

// Applies rule to every colour-table entry (blue, green, red; the reserved byte stays).
template <typename Rule> void mapTable(RGBQUAD* table, uint32_t count, Rule rule)
{
    // A null table is accepted and does nothing.
    for (uint32_t i = 0; table && i < count; ++i)
    {
        const uint8_t v = rule(table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue);
        table[i].rgbBlue = table[i].rgbGreen = table[i].rgbRed = v;
    }
}

} // namespace

// Returns false when there is no image, no table for a palette format, or no supported variant.
bool TDibImage::GrayScaleDIB()
{
    if (!fInfoHeader || !fBits)
        return false;
    const uint32_t bits = fInfoHeader->biBitCount;
    // The pixels are indices, so changing the table recolours them all without touching a row;
    // compressed rows need no unpacking.
    if (bits <= 8)
    {
        if (!fPColorTable || fColorTableNumEntries == 0)
            return false;
        mapTable(fPColorTable, fColorTableNumEntries, DibGreyValue);
        Changed();
        return true;
    }
    if (bits == 24 && fInfoHeader->biCompression == BI_RGB)
    {
        const int height = GetHeight(), width = GetWidth();
        for (int y = 0; y < height; ++y)
        {
            auto* row = reinterpret_cast<TRGB*>(GetScanline(y));
            for (int x = 0; x < width; ++x)
                setAll(row[x], DibGreyValue(row[x].Red, row[x].Green, row[x].Blue));
        }
        // A direct-colour image may still carry a table, which is kept in step.
        mapTable(fPColorTable, fColorTableNumEntries, DibGreyValue);
        Changed();
        return true;
    }
    if ((bits != 16 && bits != 32) || fVariant == Variant::Nil)
        return false;
    bool ok = true;
    {
        HandlerAside aside(*this);
        try
        {
            // Allocated before any row is changed, so running out of memory here leaves the pixels
            // as they were.
            std::vector<TRGB> row(size_t(GetDecodeScanSize() / 3 + 2));
            const int height = GetHeight(), width = GetWidth();
            for (int y = 0; y < height; ++y)
            {
                DecodeScanline(uint32_t(y), row.data());
                for (int x = 0; x < width; ++x)
                    setAll(row[size_t(x)],
                           DibGreyValue(row[size_t(x)].Red, row[size_t(x)].Green, row[size_t(x)].Blue));
                // The grey is stored at the format's own precision, so 5-bit channels keep fewer
                // levels than were computed.
                EncodeScanline(uint32_t(y), row.data());
            }
            mapTable(fPColorTable, fColorTableNumEntries, DibGreyValue);
        }
        catch (const std::bad_alloc&)
        {
            ok = false;
        }
    }
    // Called after the aside scope has closed, and also when ok is false.
    Changed();
    return ok;
}

// Works in two stages: first every colour becomes 0 or 255 in the present format, then those
// pixels are packed into a 1-bit image. Later steps rely on the rows being uncompressed and
// bottom-up.
bool TDibImage::MonoDIB()
{
    if (!GetIsImageAssigned() || GetWidth() == 0 || GetHeight() == 0)
        return false;
    bool ok = false;
    {
        HandlerAside aside(*this);
        try
        {
            InternalUnCompress();
            // temp is made with a positive height, so it is bottom-up too, and y then means the
            // same row in both images.
            if (GetIsDibTopDown())
                ConvertToBottomUpDIB();
            const int height = GetHeight(), width = GetWidth();
            std::vector<TRGB> row(size_t(GetDecodeScanSize() / 3 + 2));
            const uint32_t bits = fInfoHeader->biBitCount;
            if (bits == 24)
            {
                for (int y = 0; y < height; ++y)
                {
                    auto* pixels = reinterpret_cast<TRGB*>(GetScanline(y));
                    for (int x = 0; x < width; ++x)
                        setAll(pixels[x], monoValue(pixels[x].Red, pixels[x].Green, pixels[x].Blue));
                }
            }
            else if (bits == 16 || bits == 32)
            {
                for (int y = 0; y < height; ++y)
                {
                    DecodeScanline(uint32_t(y), row.data());
                    for (int x = 0; x < width; ++x)
                        setAll(row[size_t(x)],
                               monoValue(row[size_t(x)].Red, row[size_t(x)].Green, row[size_t(x)].Blue));
                    EncodeScanline(uint32_t(y), row.data());
                }
            }
            // For palette images this is the whole first stage; their pixel indices stay
            // unchanged.
            mapTable(fPColorTable, fColorTableNumEntries, monoValue);

            TDibImage temp;
            if (temp.NewDIB(uint32_t(width), height, 1, BI_RGB, 2, 0, false, nullptr))
            {
                // Index 0 is black and 1 is white, which gives the bits set below their meaning.
                temp.fPColorTable[0] = RGBQUAD{0, 0, 0, 0};
                temp.fPColorTable[1] = RGBQUAD{255, 255, 255, 0};
                for (int y = 0; y < height; ++y)
                {
                    DecodeScanline(uint32_t(y), row.data());
                    uint8_t* out = temp.GetScanline(y);
                    // The channels are equal by now, so red alone decides. Bits are only ever set,
                    // which relies on temp starting out zeroed; x = 10 sets 0x20 in out[1].
                    for (int x = 0; x < width; ++x)
                        if (row[size_t(x)].Red != 0)
                            out[x >> 3] |= uint8_t(0x80 >> (x & 7));
                }
                // Header and table are passed as one block, so the table must directly follow the
                // header: 40 + 2 * 4 = 48 bytes.
                ok = CopyFromMemoryDIB(temp.fInfoHeader, 40 + temp.fColorTableSize, temp.fBits,
                                       temp.fBitsSize);
            }
        }
        catch (const std::bad_alloc&)
        {
            ok = false;
        }
    }
    Changed();
    return ok;
}
