/*
 * Validates raw bitmap headers, and allocates, lays out and releases the single memory block
 * behind an image. NewFromHeader computes the sizes, takes a mapping from GetMemDIB, stores the
 * counts, then has LayOutPointers derive the addresses and InstallMembers pick the row and
 * geometry functions. Masks, colour table and pixel pointers all lead into the block at fPDib, so
 * they are valid only as long as it is; the 14-byte file header is kept apart, in a member.
 * FreeDib ends drawing, gives the memory back and clears those fields before it notifies the
 * change handler.
 */
#include "imaging/Dib.h"
#include "imaging/detail/DibLayout.h"

#include <QGuiApplication>
#include <QPainter>
#include <QImage>
#include <QScreen>

#include <sys/mman.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>

using namespace mx::imaging::detail;

namespace
{

// 4 MiB, the mapping size from which GetMemDIB asks for huge pages.
constexpr uint64_t kLargeMapping = 4ull << 20;

// Mapping handles only need to be unique and nonzero.
std::atomic<int64_t> g_nextMappingHandle{1};

} // namespace

void* GetMemWin(uint64_t size)
{
    // The limit is tested before the narrowing to size_t. Where size_t has 32 bits, a request of 4
    // GiB + 16 would otherwise shrink to 16 and return a block far too small.
    if (size == 0 || size > std::numeric_limits<size_t>::max() / 2)
        return nullptr;
    return std::calloc(1, size_t(size));
}

// Pairs with the calloc in GetMemWin. Memory from GetMemDIB is a mapping and must go through
// FreeMemDIB instead.
void FreeMemWin(void* p)
{
    std::free(p);
}

bool IsDibFileHeaderValid(const void* p, uint64_t available)
{
    if (!p || available < sizeof(BITMAPFILEHEADER))
        return false;
    BITMAPFILEHEADER h;
    // Copied to a local because p may have any alignment. The type 0x4D42 is the letters BM read
    // as a little-endian number.
    std::memcpy(&h, p, sizeof h);
    return h.bfType == 0x4D42 && h.bfReserved1 == 0 && h.bfReserved2 == 0;
}

bool IsDibHeaderValid(const void* p, uint64_t available)
{
    if (!p || available < 4)
        return false;
    // The first field is the header's own size and selects the layout: 12 is the core header with
    // 16-bit dimensions, 40 the info header. Other sizes are refused.
    const uint32_t size = readU32(static_cast<const uint8_t*>(p));
    if (size == 12)
    {
        if (available < 12)
            return false;
        BITMAPCOREHEADER c;
        std::memcpy(&c, p, sizeof c);
        return c.bcWidth != 0 && c.bcHeight != 0 && c.bcPlanes == 1 &&
               (c.bcBitCount == 1 || c.bcBitCount == 4 || c.bcBitCount == 8 || c.bcBitCount == 24);
    }
    if (size != 40 || available < 40)
        return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, p, sizeof h);
    // A negative width gives a negative row size, and the most negative height has no absolute
    // value: neither is an image any reader could lay out.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == std::numeric_limits<int32_t>::min() ||
        h.biPlanes != 1)
        return false;
    switch (h.biBitCount)
    {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return false;
    }
    if (h.biCompression > BI_BITFIELDS)
        return false;
    // For anything but BI_RGB the header must state its pixel size; an RLE length in particular
    // cannot be worked out from width and height.
    if (h.biCompression != BI_RGB && h.biSizeImage == 0)
        return false;
    // RLE data is accepted only with a positive height, that is, stored bottom-up.
    if ((h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) && h.biHeight < 0)
        return false;
    return true;
}

bool IsOS2Dib(const void* p, uint64_t available)
{
    return p && available >= 4 && readU32(static_cast<const uint8_t*>(p)) == 12;
}

bool IsAPaletteDC()
{
    // The screen query needs a GUI application object; a console program, or none at all, counts
    // as having no palette screen.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->depth() <= 8;
}

TDibImage::TDibImage()
{
    // The public per-depth operations call through their member pointers without a null test, so a
    // set must be installed even while there is no image.
    InstallMembers(Variant::Nil);
}

TDibImage::~TDibImage()
{
    // FreeDib fires the change handler; clearing it first keeps the handler from being called with
    // an object under destruction.
    fOnChange = nullptr;
    FreeDib();
}

void TDibImage::Changed()
{
    if (fOnChange)
        fOnChange(this);
}

// Overwrites Mem without unmapping what it held, so an earlier mapping must be released first. On
// failure h, p and size are left empty; appData is not touched.
bool TDibImage::GetMemDIB(TDibMem& Mem, uint64_t Size)
{
    // The mapping's size is a 32-bit count; anonymous mappings arrive zero-filled.
    Mem.h = 0;
    Mem.p = nullptr;
    Mem.size = 0;
    if (Size == 0 || Size > kMaxMapping)
        return false;
    // Large images ask for transparent huge pages: touching a fresh mapping 4 KiB page by page
    // costs more than decoding a JPEG into it.
    void* p = ::mmap(nullptr, size_t(Size), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return false;
    // Only a hint: the result is ignored because the mapping works with ordinary pages too.
    if (Size >= kLargeMapping)
        ::madvise(p, size_t(Size), MADV_HUGEPAGE);
    Mem.h = g_nextMappingHandle.fetch_add(1);
    Mem.p = p;
    Mem.size = uint32_t(Size);
    return true;
}

void TDibImage::FreeMemDIB(TDibMem& Mem)
{
    // Only the image's own mapping can have a painter over its rows, and that painter must end
    // before the pages it draws on disappear.
    if (&Mem == &fDibMem && Mem.h != 0 && fCanvas)
        EndDrawingFreeMem();
    if (Mem.p)
        ::munmap(Mem.p, Mem.size);
    Mem.p = nullptr;
    Mem.h = 0;
    Mem.size = 0;
}

bool TDibImage::FreeDib()
{
    bool released = false;
    if (fCanvas)
        EndDrawingFreeMem();
    if (fPDib)
    {
        FreeMemDIB(fDibMem);
        released = true;
    }
    fBitmapFileHeader = {};
    fPDib = nullptr;
    fPDibSize = 0;
    fFileHeader = nullptr;
    fInfo = nullptr;
    fInfoHeader = nullptr;
    fBitfield = nullptr;
    fBitfieldNumEntries = 0;
    fBitfieldSize = 0;
    fPColorTable = nullptr;
    fColorTableNumEntries = 0;
    fColorTableSize = 0;
    fPaddingToDWordAlignBits = 0;
    fBits = nullptr;
    fBitsSize = 0;
    fBytesPerScanLine = 0;
    InstallMembers(Variant::Nil);
    // Comes last so that the handler sees a consistent empty image. It fires even if no image was
    // held.
    Changed();
    return released;
}

// Pairs without row functions of their own give Nil, for example 8 bits with BI_RLE8 or 24 bits
// with BI_BITFIELDS.
TDibImage::Variant TDibImage::VariantOf(uint32_t bitCount, uint32_t compression)
{
    switch (bitCount)
    {
    case 1:
        return compression == BI_RGB ? Variant::V1 : Variant::Nil;
    case 4:
        return compression == BI_RGB ? Variant::V4 : Variant::Nil;
    case 8:
        return compression == BI_RGB ? Variant::V8 : Variant::Nil;
    case 16:
        return compression == BI_RGB         ? Variant::V16
               : compression == BI_BITFIELDS ? Variant::V16bm
                                             : Variant::Nil;
    case 24:
        return compression == BI_RGB ? Variant::V24 : Variant::Nil;
    case 32:
        return compression == BI_RGB         ? Variant::V32
               : compression == BI_BITFIELDS ? Variant::V32bm
                                             : Variant::Nil;
    default:
        return Variant::Nil;
    }
}

void TDibImage::WriteFileHeader()
{
    fBitmapFileHeader.bfType = 0x4D42;
    fBitmapFileHeader.bfSize = uint32_t(fPDibSize + 14);
    fBitmapFileHeader.bfReserved1 = 0;
    fBitmapFileHeader.bfReserved2 = 0;
    // Needs fBits and fInfoHeader already set. Pixels starting 40 bytes after the info header give
    // an offset of 54 in the file.
    fBitmapFileHeader.bfOffBits = uint32_t((fBits - reinterpret_cast<uint8_t*>(fInfoHeader)) + 14);
    fFileHeader = &fBitmapFileHeader;
}

// Reads the mask and table sizes, fBitsSize and fBytesPerScanLine, so these must be set
// beforehand. Masks follow the 40-byte header and the table follows them: with 12 bytes of masks
// it starts at byte 52.
void TDibImage::LayOutPointers(bool topDown)
{
    fInfo = reinterpret_cast<BITMAPINFO*>(fPDib);
    fInfoHeader = reinterpret_cast<BITMAPINFOHEADER*>(fPDib);
    fBitfield = fBitfieldSize ? reinterpret_cast<TBITFIELD*>(fPDib + 40) : nullptr;
    fPColorTable = fColorTableNumEntries ? reinterpret_cast<RGBQUAD*>(fPDib + 40 + fBitfieldSize) : nullptr;
    fPaddingToDWordAlignBits = 0;
    fBits = fPDib + headerBlockSize(fBitfieldSize, fColorTableSize);
    // RLE rows have no fixed length, so there is no row addressing; an increment of 0 makes
    // GetScanline return fBits for every row.
    if (fBytesPerScanLine == 0)
    {
        fFirstScanline = fBits;
        fScanLineInc = 0;
    }
    else if (topDown)
    {
        fFirstScanline = fBits;
        fScanLineInc = int32_t(fBytesPerScanLine);
    }
    else
    {
        // Bottom-up storage keeps the top row last. With 12-byte rows and 24 pixel bytes, row 0 is
        // at fBits + 12 and the increment of -12 puts row 1 at fBits.
        fFirstScanline = fBits + fBitsSize - fBytesPerScanLine;
        fScanLineInc = -int32_t(fBytesPerScanLine);
    }
    WriteFileHeader();
}

bool TDibImage::NewFromHeader(const BITMAPINFOHEADER& h, uint32_t colorEntries, uint64_t rleBitsSize)
{
    const bool rle = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
    if (colorEntries > maxColorEntries(h.biBitCount) || h.biWidth <= 0 || h.biHeight == 0 ||
        h.biHeight == std::numeric_limits<int32_t>::min())
        return false;
    // Widened before the sign change, so a top-down height of -480 becomes 480 without 32-bit
    // arithmetic.
    const uint64_t height = uint64_t(h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight));
    uint64_t bpl = 0, bitsSize = 0;
    if (rle)
        bitsSize = rleBitsSize;
    else
    {
        bpl = rowBytes(uint64_t(h.biWidth), h.biBitCount);
        bitsSize = bpl * height;
        // Limits the distance from the first row to the last, which is bitsSize less one row.
        if (bpl == 0 || bitsSize > kMaxRowSpan + bpl)
            return false;
    }
    const uint32_t masks = h.biCompression == BI_BITFIELDS ? 3 : 0;
    const uint64_t total = headerBlockSize(masks * 4, colorEntries * 4) + bitsSize;
    if (bitsSize == 0 || total > kMaxMapping)
        return false;
    if (!GetMemDIB(fDibMem, total))
        return false;
    fPDib = static_cast<uint8_t*>(fDibMem.p);
    fPDibSize = total;
    fBitfieldNumEntries = masks;
    fBitfieldSize = masks * 4;
    fColorTableNumEntries = colorEntries;
    fColorTableSize = colorEntries * 4;
    fBitsSize = bitsSize;
    fBytesPerScanLine = bpl;
    // The header is stored as given; biSizeImage and biClrUsed are not adjusted to the sizes
    // computed here. Masks and colour table stay zero until filled.
    std::memcpy(fPDib, &h, sizeof h);
    LayOutPointers(h.biHeight < 0);
    InstallMembers(rle ? Variant::Nil : VariantOf(h.biBitCount, h.biCompression));
    return true;
}

int TDibImage::GetWidth() const
{
    return GetIsImageAssigned() ? fInfoHeader->biWidth : 0;
}

int TDibImage::GetHeight() const
{
    if (!GetIsImageAssigned())
        return 0;
    // Negation cannot overflow for an image made by NewFromHeader, which refuses the most negative
    // height.
    return fInfoHeader->biHeight < 0 ? -fInfoHeader->biHeight : fInfoHeader->biHeight;
}

uint32_t TDibImage::GetBitsPerPixel() const
{
    return GetIsImageAssigned() ? fInfoHeader->biBitCount : 0;
}

uint32_t TDibImage::GetCompression() const
{
    return GetIsImageAssigned() ? fInfoHeader->biCompression : 0;
}

bool TDibImage::GetIsImageAssigned() const
{
    return fInfoHeader && fBits;
}

uint64_t TDibImage::GetPackedImageSize() const
{
    return headerBlockSize(fBitfieldSize, fColorTableSize) + fBitsSize;
}

uint64_t TDibImage::GetImageSize()
{
    // The header block is a multiple of 4 by construction, so the padding is always 0.
    const uint64_t block = headerBlockSize(fBitfieldSize, fColorTableSize);
    // The outer remainder turns 4 into 0 for an aligned block: 52 gives (4 - 0) % 4 = 0. Storing
    // the result is why this method is not const.
    fPaddingToDWordAlignBits = uint32_t((4 - block % 4) % 4);
    return block + fPaddingToDWordAlignBits + fBitsSize;
}

uint64_t TDibImage::GetImageFileSize()
{
    return GetImageSize() + 14;
}

bool TDibImage::GetIsDibTopDown() const
{
    return fInfoHeader && fInfoHeader->biHeight < 0;
}

bool TDibImage::GetIsDibBitFields() const
{
    return fInfoHeader && fInfoHeader->biCompression == BI_BITFIELDS;
}

bool TDibImage::GetIsDibCompressed() const
{
    return fInfoHeader && (fInfoHeader->biCompression == BI_RLE8 || fInfoHeader->biCompression == BI_RLE4);
}

uint64_t TDibImage::GetDecodeScanSize() const
{
    if (!fInfoHeader || fInfoHeader->biWidth <= 0)
        return 0;
    // Rounds up to whole 32-bit units: width 5 needs 120 bits, which become 128, or 16 bytes.
    return ((uint64_t(fInfoHeader->biWidth) * 24 + 31) & ~uint64_t(31)) / 8;
}

uint8_t* TDibImage::GetScanline(int32_t Row) const
{
    // The 64-bit product matters for big images: row 50000 with 60000-byte rows is an offset of
    // 3,000,000,000, beyond int32_t.
    return fFirstScanline + int64_t(Row) * fScanLineInc;
}

// Sets all seven pointers together with fVariant so they cannot disagree. There is no default
// case: a new Variant value needs its own line below, or the previous format's functions stay
// installed.
void TDibImage::InstallMembers(Variant v)
{
    fVariant = v;
    switch (v)
    {
#define MX_INSTALL(V)                                                                                        \
    case Variant::V:                                                                                         \
        fDecodeScanline = &TDibImage::DecodeScanlineT<Variant::V>;                                           \
        fEncodeScanline = &TDibImage::EncodeScanlineT<Variant::V>;                                           \
        fBltDibToDib = &TDibImage::BltDibToDibT<Variant::V>;                                                 \
        fStretchBltDibToDib = &TDibImage::StretchBltDibToDibT<Variant::V>;                                   \
        fRotateDib90 = &TDibImage::Rotate90DibT<Variant::V>;                                                 \
        fRotateDib180 = &TDibImage::Rotate180DibT<Variant::V>;                                               \
        fRotateDib270 = &TDibImage::Rotate270DibT<Variant::V>;                                               \
        break;
        MX_INSTALL(Nil)
        MX_INSTALL(V1)
        MX_INSTALL(V4)
        MX_INSTALL(V8)
        MX_INSTALL(V16)
        MX_INSTALL(V16bm)
        MX_INSTALL(V24)
        MX_INSTALL(V32)
        MX_INSTALL(V32bm)
#undef MX_INSTALL
    }
}
