// Creating images, default colour tables and masks, the wash palette, copying and comparing.
#include "imaging/Dib.h"
#include "imaging/detail/DibLayout.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <array>
#include <cstring>

using namespace mx::imaging::detail;

namespace
{

// Builds new images from a size and format, from the screen's format or from another image, and
// supplies their default masks and colour tables. Colours are kept as 0xRRGGBB constants and
// turned into RGBQUAD entries, blue first: 0xA6CAF0 becomes F0, CA, A6, 0. NewDIB and
// AssignDIBImage both drop the current image first, then let NewFromHeader lay out the new one,
// then fill in masks, table or pixels. A failure after that first step therefore leaves no old
// image to return to. The wash palette is built once and shared by later calls.
RGBQUAD rgb(uint32_t rrggbb)
{
    return RGBQUAD{uint8_t(rrggbb), uint8_t(rrggbb >> 8), uint8_t(rrggbb >> 16), 0};
}

// Default table for 4-bit images; the position is the pixel value, so the order matters.
constexpr uint32_t kVga16[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                 0x008080, 0x808080, 0xC0C0C0, 0xFF0000, 0x00FF00, 0xFFFF00,
                                 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
// The twenty static colours of an 8-bit table: entries 0 to 9 and 246 to 255.
constexpr uint32_t kStaticLow[10] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080,
                                     0x800080, 0x008080, 0xC0C0C0, 0xC0DCC0, 0xA6CAF0};
// Entry i here goes to table index 246 + i.
constexpr uint32_t kStaticHigh[10] = {0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000, 0x00FF00,
                                      0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

// Lays out all 256 entries: 0 to 9 static, 10 to 21 dark greys, 22 to 28 extra colours, 29 to 232
// the colour cube, 233 a single red, 234 to 245 light greys, 246 to 255 static.
std::array<uint32_t, 256> buildWashPalette()
{
    std::array<uint32_t, 256> p{};
    for (int i = 0; i < 10; ++i)
    {
        p[size_t(i)] = kStaticLow[i];
        p[size_t(246 + i)] = kStaticHigh[i];
    }
    const uint8_t darkGreys[12] = {0x04, 0x08, 0x0C, 0x11, 0x16, 0x1C, 0x22, 0x29, 0x55, 0x4D, 0x42, 0x39};
    const uint8_t lightGreys[12] = {0x5F, 0x77, 0x86, 0x96, 0xCB, 0xB2, 0xD7, 0xDD, 0xE3, 0xEA, 0xF1, 0xF8};
    for (int i = 0; i < 12; ++i)
    {
        // Multiplying by 0x010101 repeats the byte in all three channels: 0x55 becomes 0x555555.
        p[size_t(10 + i)] = darkGreys[i] * 0x010101u;
        p[size_t(234 + i)] = lightGreys[i] * 0x010101u;
    }
    const uint32_t extra[7] = {0xFF7C80, 0xFF5050, 0xD60093, 0xCCECFF, 0xEFD6C6, 0xE7E7D6, 0xADA990};
    for (int i = 0; i < 7; ++i)
        p[size_t(22 + i)] = extra[i];
    p[233] = 0xA50021;
    // The colour cube of levels 00, 33, .. FF without the static colours and four near-primaries,
    // red varying fastest.
    size_t next = 29;
    // The cube has 216 colours; leaving out 8 corners and 4 near-primaries gives 204, which fill
    // 29 to 232 exactly. Skipping fewer would overwrite entry 233 and the light greys after it.
    for (uint32_t b = 0; b < 6; ++b)
        for (uint32_t g = 0; g < 6; ++g)
            for (uint32_t r = 0; r < 6; ++r)
            {
                const uint32_t c = (r * 0x33) << 16 | (g * 0x33) << 8 | (b * 0x33);
                // Levels 0 and 5 are 00 and FF, so these are the eight cube corners, already
                // present among the static colours.
                const bool isStatic = (r == 0 || r == 5) && (g == 0 || g == 5) && (b == 0 || b == 5);
                if (isStatic || c == 0x0033FF || c == 0x00FF33 || c == 0x3300FF || c == 0x33FF00)
                    continue;
                p[next++] = c;
            }
    return p;
}

} // namespace

namespace mx::imaging::detail
{
// The wash palette as RRGGBB values, shared with the JPEG decoder's colour map.
const std::array<uint32_t, 256>& washPalette()
{
    // Built on the first call, with initialisation that is thread-safe in C++; the reference stays
    // valid until the program ends.
    static const std::array<uint32_t, 256> palette = buildWashPalette();
    return palette;
}
} // namespace mx::imaging::detail

namespace
{

// The defaults describe plain 24-bit; probeScreen changes only what differs.
struct ScreenFormat
{
    uint32_t bitsPerPixel = 24;
    uint32_t compression = BI_RGB;
    bool defaultMasks = false;
    bool defaultTable = false;
    bool fallback = false;
};

// The screen's pixel format as a DIB format; 24-bit when there is no screen.
ScreenFormat probeScreen()
{
    ScreenFormat f;
    int depth = 24;
    // Without a GUI application, or with one that has no screen, depth stays at 24.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) && QGuiApplication::primaryScreen())
        depth = QGuiApplication::primaryScreen()->depth();
    switch (depth)
    {
    case 1:
    case 4:
    case 8:
        f.bitsPerPixel = uint32_t(depth);
        f.defaultTable = true;
        break;
    case 16:
    case 32:
        f.bitsPerPixel = uint32_t(depth);
        // Mask formats need actual masks, so defaultMasks asks NewDIB to fill them in after
        // allocation.
        f.compression = BI_BITFIELDS;
        f.defaultMasks = true;
        break;
    case 24:
        break;
    default:
        f.fallback = true;
        break; // deep colour and unknown depths are drawn as 24-bit
    }
    return f;
}

} // namespace

// Replaces the image with a new one of the given format. A zero size or an unsupported format
// returns false with the old image already freed. DibCopyFormat takes precedence over the screen
// format, which takes precedence over the passed depth and compression. Height may be negative,
// which in a DIB header means top-down rows.
bool TDibImage::NewDIB(uint32_t Width, int32_t Height, uint32_t BitsPerPixel, uint32_t biCompression,
                       uint32_t ColorTableEntriesUsed, uint64_t RLEImageBitsSize, bool UseScreenDefault,
                       const TDibImage* DibCopyFormat)
{
    {
        HandlerAside aside(*this);
        FreeDib();
    }
    if (Width == 0 || Height == 0)
    {
        Changed();
        return false;
    }
    ScreenFormat screen;
    if (UseScreenDefault)
    {
        screen = probeScreen();
        BitsPerPixel = screen.bitsPerPixel;
        biCompression = screen.compression;
        if (screen.fallback)
            ColorTableEntriesUsed = 0;
    }
    if (DibCopyFormat && DibCopyFormat->fInfoHeader)
    {
        const BITMAPINFOHEADER& c = *DibCopyFormat->fInfoHeader;
        BitsPerPixel = c.biBitCount;
        biCompression = c.biCompression;
        ColorTableEntriesUsed = DibCopyFormat->fColorTableNumEntries;
        // The length of RLE data cannot be worked out from width and height, so the source's size
        // is used when the caller gives none.
        if ((c.biCompression == BI_RLE8 || c.biCompression == BI_RLE4) && RLEImageBitsSize == 0)
            RLEImageBitsSize = DibCopyFormat->fBitsSize;
    }
    const bool depthOk = BitsPerPixel == 1 || BitsPerPixel == 4 || BitsPerPixel == 8 || BitsPerPixel == 16 ||
                         BitsPerPixel == 24 || BitsPerPixel == 32;
    // RLE4 needs 4 bits, RLE8 needs 8, and bit fields need 16 or 32; for example, RLE4 at 8 bits
    // is refused. Either RLE form also needs a non-zero data size.
    const bool comboOk = biCompression <= BI_BITFIELDS && (biCompression != BI_RLE4 || BitsPerPixel == 4) &&
                         (biCompression != BI_RLE8 || BitsPerPixel == 8) &&
                         (biCompression != BI_BITFIELDS || BitsPerPixel == 16 || BitsPerPixel == 32) &&
                         ((biCompression != BI_RLE8 && biCompression != BI_RLE4) || RLEImageBitsSize != 0);
    // biWidth is signed, so a larger width would turn negative.
    if (!depthOk || !comboOk || Width > uint32_t(INT32_MAX))
    {
        FreeDib();
        return false;
    }
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = int32_t(Width);
    h.biHeight = Height;
    h.biPlanes = 1;
    h.biBitCount = uint16_t(BitsPerPixel);
    h.biCompression = biCompression;
    h.biClrUsed = ColorTableEntriesUsed;
    if (!NewFromHeader(h, ColorTableEntriesUsed, RLEImageBitsSize))
    {
        FreeDib();
        return false;
    }
    // AssignDIBImage passes this field on as the size of the pixel data, so it must match the
    // allocation.
    fInfoHeader->biSizeImage = uint32_t(fBitsSize);
    // Defaults go in before the copy below, so masks and colours from DibCopyFormat win.
    if (UseScreenDefault && (screen.defaultMasks || screen.defaultTable))
        GetDefaultColorTableAndBitfields();
    if (DibCopyFormat && DibCopyFormat->fInfoHeader)
    {
        // Equal entry counts are required, because the copy length is this image's own size.
        if (DibCopyFormat->fBitfieldNumEntries != 0 &&
            DibCopyFormat->fBitfieldNumEntries == fBitfieldNumEntries && DibCopyFormat->fBitfield &&
            fBitfield)
            std::memcpy(fBitfield, DibCopyFormat->fBitfield, fBitfieldSize);
        if (DibCopyFormat->fColorTableNumEntries != 0 &&
            DibCopyFormat->fColorTableNumEntries == fColorTableNumEntries && DibCopyFormat->fPColorTable &&
            fPColorTable)
            std::memcpy(fPColorTable, DibCopyFormat->fPColorTable, fColorTableSize);
    }
    Changed();
    return true;
}

// Fills in the masks or table that suit the depth, leaving the pixels alone. A 24-bit image has no
// defaults and is left unchanged.
void TDibImage::GetDefaultColorTableAndBitfields()
{
    if (!fInfoHeader)
        return;
    const uint32_t n = fPColorTable ? fColorTableNumEntries : 0;
    // Skips indices past the end of the table, so short tables get just the leading colours and a
    // missing table gets none.
    const auto put = [&](uint32_t index, uint32_t color)
    {
        if (index < n)
            fPColorTable[index] = rgb(color);
    };
    switch (fInfoHeader->biBitCount)
    {
    case 1:
        put(0, 0x000000);
        put(1, 0xFFFFFF);
        break;
    case 4:
        for (uint32_t i = 0; i < 16; ++i)
            put(i, kVga16[i]);
        break;
    case 8:
        // Sets twenty entries; 10 to 245 keep their contents.
        for (uint32_t i = 0; i < 10; ++i)
        {
            put(i, kStaticLow[i]);
            put(246 + i, kStaticHigh[i]);
        }
        break;
    case 16:
        if (fBitfield && fBitfieldNumEntries >= 3)
        {
            // Uncompressed 16-bit pixels are 5-5-5 by definition, while the bit field form
            // defaults to 5-6-5.
            if (fInfoHeader->biCompression == BI_RGB)
                *fBitfield = TBITFIELD{0x7C00, 0x03E0, 0x001F};
            else if (fInfoHeader->biCompression == BI_BITFIELDS)
                *fBitfield = TBITFIELD{0xF800, 0x07E0, 0x001F};
        }
        break;
    case 32:
        if (fBitfield && fBitfieldNumEntries >= 3 &&
            (fInfoHeader->biCompression == BI_RGB || fInfoHeader->biCompression == BI_BITFIELDS))
            *fBitfield = TBITFIELD{0xFF0000, 0x00FF00, 0x0000FF};
        break;
    default:
        break;
    }
}

void TDibImage::GetColorTableWashPalette()
{
    if (!fInfoHeader)
        return;
    // Other depths still get their usual defaults; for 8-bit, the loop below then overwrites the
    // table.
    GetDefaultColorTableAndBitfields();
    if (fInfoHeader->biBitCount != 8 || !fPColorTable)
        return;
    const auto& palette = washPalette();
    for (uint32_t i = 0; i < 256 && i < fColorTableNumEntries; ++i)
        fPColorTable[i] = rgb(palette[i]);
}

// Returns the table as opaque 0xFFRRGGBB values in index order, ignoring the reserved byte; red
// 0x80 alone gives 0xFF800000. The result is empty without a table.
std::vector<uint32_t> TDibImage::CreateDIBPalette() const
{
    std::vector<uint32_t> palette;
    if (!fPColorTable)
        return palette;
    palette.reserve(fColorTableNumEntries);
    for (uint32_t i = 0; i < fColorTableNumEntries; ++i)
    {
        const RGBQUAD& e = fPColorTable[i];
        palette.push_back(0xFF000000u | uint32_t(e.rgbRed) << 16 | uint32_t(e.rgbGreen) << 8 | e.rgbBlue);
    }
    return palette;
}

bool TDibImage::AssignDIBImage(const TDibImage* ADIb)
{
    // Must come before FreeDib, which would otherwise destroy the source of the copy.
    if (ADIb == this)
    {
        Changed();
        return GetIsImageAssigned();
    }
    {
        HandlerAside aside(*this);
        FreeDib();
    }
    // A null, empty or invalid source leaves this image empty and returns false.
    if (!ADIb || !ADIb->fInfoHeader || !ADIb->fBits ||
        !IsDibHeaderValid(ADIb->fInfoHeader, sizeof(BITMAPINFOHEADER)))
    {
        Changed();
        return false;
    }
    const BITMAPINFOHEADER& h = *ADIb->fInfoHeader;
    const uint32_t entries = colorEntriesOf(h);
    if (!NewFromHeader(h, entries, h.biSizeImage))
    {
        FreeDib();
        return false;
    }
    // The source's header block may hold fewer table entries than its header stands for (an
    // 8-bit image made with none); missing entries stay zero.
    if (fBitfield && ADIb->fBitfield)
        std::memcpy(fBitfield, ADIb->fBitfield, std::min(fBitfieldSize, ADIb->fBitfieldSize));
    if (fPColorTable && ADIb->fPColorTable)
        std::memcpy(fPColorTable, ADIb->fPColorTable, std::min(fColorTableSize, ADIb->fColorTableSize));
    // The smaller size bounds the copy, so neither buffer is overrun.
    std::memcpy(fBits, ADIb->fBits, size_t(std::min(fBitsSize, ADIb->fBitsSize)));
    Changed();
    return true;
}

// Compares stored data, not appearance: the same picture in another depth or row order is unequal.
// Two empty images are equal, an empty and a filled one are not.
bool TDibImage::AreDibImagesEqual(const TDibImage* CompareDIB) const
{
    if (!CompareDIB)
        return false;
    const TDibImage& o = *CompareDIB;
    if (!fInfoHeader && !o.fInfoHeader)
        return true;
    if (!fInfoHeader || !o.fInfoHeader)
        return false;
    // Equal sizes make each later memcmp length valid for both images.
    if (fBitfieldSize != o.fBitfieldSize || fColorTableSize != o.fColorTableSize || fBitsSize != o.fBitsSize)
        return false;
    // Covers the whole header, so a different resolution or used-colour count is enough to make
    // images unequal.
    if (std::memcmp(fInfoHeader, o.fInfoHeader, 40) != 0)
        return false;
    if (fBitfield && o.fBitfield && fBitfieldSize && std::memcmp(fBitfield, o.fBitfield, fBitfieldSize) != 0)
        return false;
    if (fPColorTable && o.fPColorTable && fColorTableSize &&
        std::memcmp(fPColorTable, o.fPColorTable, fColorTableSize) != 0)
        return false;
    if (fBits && o.fBits && fBitsSize && std::memcmp(fBits, o.fBits, size_t(fBitsSize)) != 0)
        return false;
    return true;
}
