// BMP storage: memory, streams, files, clipboard and resources, and the size probes.
#include "imaging/Dib.h"
#include "imaging/detail/DibLayout.h"
#include "platform/AtomicWrite.h"

#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <algorithm>
#include <cstring>

using namespace mx::imaging::detail;

namespace
{

// Shared by the saving and loading sides, so what SaveToClipboard stores is found again by its
// exact type.
constexpr const char* kBmpMime = "image/bmp";

// Gives null when there is no application object or only a console one, because Qt's clipboard
// needs a QGuiApplication. Callers must test the result.
QClipboard* clipboard()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return nullptr;
    return QGuiApplication::clipboard();
}

} // namespace

// Brings both header kinds into one description with a 40-byte header, entry and mask counts and
// the size of the pixel area. It allocates nothing and does not check that the pixels are present;
// callers compare bitsSize with what they have. After false, out may be partly filled and must not
// be used.
bool mx::imaging::detail::parseHeader(const uint8_t* p, uint64_t available, ParsedHeader& out)
{
    if (!IsDibHeaderValid(p, available))
        return false;
    out = ParsedHeader{};
    if (IsOS2Dib(p, available))
    {
        BITMAPCOREHEADER c;
        std::memcpy(&c, p, sizeof c);
        out.core = true;
        // The short header has no field for the palette size, so the count follows from the depth
        // alone: 4 bits give 16 entries, 24 bits give none.
        out.entries = c.bcBitCount <= 8 ? (1u << c.bcBitCount) : 0;
        BITMAPINFOHEADER& h = out.header;
        h.biSize = 40;
        h.biWidth = c.bcWidth;
        h.biHeight = c.bcHeight;
        h.biPlanes = 1;
        h.biBitCount = c.bcBitCount;
        h.biCompression = BI_RGB;
        h.biClrUsed = h.biClrImportant = out.entries;
        // Palette entries take three bytes here, so an 8-bit image occupies 12 + 768 = 780 bytes
        // before its pixels.
        out.storedHeaderBytes = 12ull + 3ull * out.entries;
    }
    else
    {
        // Copied rather than cast, because behind a 14-byte file header the block is often not
        // aligned for 32-bit access.
        std::memcpy(&out.header, p, sizeof out.header);
        const BITMAPINFOHEADER& h = out.header;
        const bool rle = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
        // Depth and compression must name one of the supported formats.
        if ((h.biCompression == BI_RLE8 && h.biBitCount != 8) ||
            (h.biCompression == BI_RLE4 && h.biBitCount != 4) ||
            (h.biCompression == BI_BITFIELDS && h.biBitCount != 16 && h.biBitCount != 32))
            return false;
        out.entries = colorEntriesOf(h);
        if (out.entries > maxColorEntries(h.biBitCount))
            return false;
        out.masks = h.biCompression == BI_BITFIELDS ? 3 : 0;
        // An 8-bit image with 256 colours needs 40 + 0 + 1024 = 1064 bytes; a 16-bit one with
        // three masks and no palette needs 40 + 12 = 52.
        out.storedHeaderBytes = 40ull + out.masks * 4ull + out.entries * 4ull;
        // The length of run-length data cannot be derived from the dimensions, so the stored size
        // is taken. Other formats leave bitsSize at 0 and have it computed below, and so does a
        // run-length image whose stored size is 0.
        if (rle)
            out.bitsSize = h.biSizeImage;
    }
    if (out.storedHeaderBytes > available)
        return false;
    const BITMAPINFOHEADER& h = out.header;
    if (out.bitsSize == 0)
    {
        const uint64_t bpl = rowBytes(uint64_t(h.biWidth), h.biBitCount);
        // The height is widened before it is negated, since the lowest 32-bit value has no
        // positive counterpart in 32 bits.
        const uint64_t height = uint64_t(h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight));
        out.bitsSize = bpl * height;
        // Subtracting one row from both sides shows the rule: the distance from the first row to
        // the last may not exceed kMaxRowSpan.
        if (bpl == 0 || out.bitsSize > kMaxRowSpan + bpl)
            return false;
    }
    return headerBlockSize(out.masks * 4, out.entries * 4) + out.bitsSize <= kMaxMapping;
}

// Allocates the image and fills it from a header that parseHeader has accepted. The first argument
// must point to a ParsedHeader, while header is the raw block, still needed for masks and palette.
// On false the caller cleans up with FreeDib, and calling Changed() after success is also the
// caller's task.
bool TDibImage::CopyParsed(const void* parsedHeader, const uint8_t* header, const uint8_t* rows,
                           uint64_t rowsAvailable)
{
    const auto& parsed = *static_cast<const ParsedHeader*>(parsedHeader);
    // Truncated pixel data is refused before any memory is taken.
    if (!rows || rowsAvailable < parsed.bitsSize)
        return false;
    if (!NewFromHeader(parsed.header, parsed.entries, parsed.bitsSize))
        return false;
    if (parsed.core)
    {
        // Entries of the short header are blue, green, red without a fourth byte, so each is
        // widened and its reserved byte set to 0.
        const uint8_t* entry = header + 12;
        for (uint32_t i = 0; i < parsed.entries; ++i, entry += 3)
            fPColorTable[i] = RGBQUAD{entry[0], entry[1], entry[2], 0};
    }
    else
    {
        // The masks lie directly behind the 40-byte header and the palette follows them, hence the
        // added fBitfieldSize.
        if (fBitfield)
            std::memcpy(fBitfield, header + 40, fBitfieldSize);
        if (fPColorTable)
            std::memcpy(fPColorTable, header + 40 + fBitfieldSize, fColorTableSize);
    }
    std::memcpy(fBits, rows, size_t(fBitsSize));
    return true;
}

namespace
{

// Where the rows of a block without file header start: behind the colour entries of a core
// header; behind the 4-byte slot of this class when there are neither masks nor colour table,
// or directly behind the header when the block is exactly that long (other producers).
uint64_t packedRowsOffset(const ParsedHeader& parsed, uint64_t size)
{
    // For a 24-bit image with 16 bytes of pixels, a total size of 56 puts the rows at 40, while 60
    // puts them at 44.
    if (parsed.core)
        return parsed.storedHeaderBytes;
    const uint64_t block = headerBlockSize(parsed.masks * 4, parsed.entries * 4);
    if (block == 44 && size == 40 + parsed.bitsSize)
        return 40;
    return block;
}

} // namespace

// Replaces the image with a private copy of a block, with or without a file header. The old image
// is released before p is read, so p must not point into storage this image owns. If loading
// fails, the image ends up empty.
bool TDibImage::CopyFromMemory(const void* p, uint64_t size)
{
    {
        HandlerAside aside(*this);
        FreeDib();
    }
    const auto* bytes = static_cast<const uint8_t*>(p);
    const bool fileHeader = IsDibFileHeaderValid(p, size);
    // The file header is 14 bytes long. From here on info is the start of the bitmap header,
    // whereas offsets to the rows are still counted from bytes.
    const uint8_t* info = fileHeader ? bytes + 14 : bytes;
    const uint64_t infoAvailable = !p ? 0 : fileHeader ? size - 14 : size;
    ParsedHeader parsed;
    if (!p || !parseHeader(info, infoAvailable, parsed))
    {
        Changed();
        return false;
    }
    uint64_t rowsOffset = 0;
    // The offset stored in the file header is used as it stands, so a gap between palette and
    // pixels is allowed.
    if (fileHeader)
        rowsOffset = readU32(bytes + 10);
    else
        rowsOffset = packedRowsOffset(parsed, size);
    // The offset is compared with the size first; otherwise the unsigned subtraction could wrap to
    // a huge remaining length.
    const bool ok = rowsOffset <= size && CopyParsed(&parsed, info, bytes + rowsOffset, size - rowsOffset);
    if (!ok)
    {
        // CopyParsed can fail when memory has been partly set up, so the image is emptied again.
        FreeDib();
        return false;
    }
    Changed();
    return true;
}

// For a header and pixels kept in separate blocks. No row offset has to be worked out, and lpInfo
// must begin with the bitmap header itself, as a file header is not looked for here.
bool TDibImage::CopyFromMemoryDIB(const void* lpInfo, uint64_t infoSize, const void* lpbits,
                                  uint64_t bitsSize)
{
    {
        HandlerAside aside(*this);
        FreeDib();
    }
    ParsedHeader parsed;
    if (!lpInfo || !lpbits || !parseHeader(static_cast<const uint8_t*>(lpInfo), infoSize, parsed))
    {
        Changed();
        return false;
    }
    if (!CopyParsed(&parsed, static_cast<const uint8_t*>(lpInfo), static_cast<const uint8_t*>(lpbits),
                    bitsSize))
    {
        FreeDib();
        return false;
    }
    Changed();
    return true;
}

// Uses the caller's block in place where it can, instead of copying it. The block must then stay
// valid and writable for as long as the image refers to it. Short headers and rows off a 4-byte
// boundary cannot be used that way and are copied through CopyFromMemory.
bool TDibImage::LoadFromMemory(void* p, uint64_t size)
{
    {
        HandlerAside aside(*this);
        FreeDib();
    }
    auto* bytes = static_cast<uint8_t*>(p);
    const bool fileHeader = IsDibFileHeaderValid(p, size);
    uint8_t* info = fileHeader ? bytes + 14 : bytes;
    ParsedHeader parsed;
    if (!p || !parseHeader(info, fileHeader ? size - 14 : size, parsed))
    {
        Changed();
        return false;
    }
    fcopied = false;
    const uint64_t rowsOffset = fileHeader ? readU32(bytes + 10) : packedRowsOffset(parsed, size);
    // If the block starts on a 4-byte boundary and its rows begin at offset 54, the remainder is 2
    // and the data is copied; an offset of 56 would allow use in place.
    const bool aligned = (reinterpret_cast<uintptr_t>(bytes + rowsOffset) & 3) == 0;
    if (parsed.core || !aligned)
    {
        bool ok = false;
        {
            HandlerAside aside(*this);
            ok = CopyFromMemory(p, size);
        }
        // The fallback has given the image its own memory, so the mark set above for borrowed
        // storage is reversed.
        fcopied = true;
        Changed();
        return ok;
    }
    // The rows must start inside the block, be complete, and begin behind the header, masks and
    // palette. The first test also protects the subtraction in the second from wrapping.
    if (rowsOffset > size || size - rowsOffset < parsed.bitsSize ||
        uint64_t(info - bytes) + parsed.storedHeaderBytes > rowsOffset)
    {
        Changed();
        return false;
    }
    const BITMAPINFOHEADER& h = parsed.header;
    // From here on the members point into the caller's block.
    fPDib = bytes;
    fInfo = reinterpret_cast<BITMAPINFO*>(info);
    fInfoHeader = reinterpret_cast<BITMAPINFOHEADER*>(info);
    fBitfieldNumEntries = parsed.masks;
    fBitfieldSize = parsed.masks * 4;
    fColorTableNumEntries = parsed.entries;
    fColorTableSize = parsed.entries * 4;
    fBitfield = fBitfieldSize ? reinterpret_cast<TBITFIELD*>(info + 40) : nullptr;
    fPColorTable = parsed.entries ? reinterpret_cast<RGBQUAD*>(info + 40 + fBitfieldSize) : nullptr;
    fBits = bytes + rowsOffset;
    fBitsSize = parsed.bitsSize;
    const bool rle = h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4;
    // Run-length rows vary in length, so there is no fixed row size. The 0 also selects the branch
    // below that sets no row step.
    fBytesPerScanLine = rle ? 0 : rowBytes(uint64_t(h.biWidth), h.biBitCount);
    fPDibSize = GetImageSize();
    if (fBytesPerScanLine == 0)
    {
        fFirstScanline = fBits;
        fScanLineInc = 0;
    }
    else if (h.biHeight < 0)
    {
        fFirstScanline = fBits;
        fScanLineInc = int32_t(fBytesPerScanLine);
    }
    else
    {
        // A positive height means the bottom row is stored first. With three rows of 16 bytes the
        // top row starts at fBits + 32, and each step down the picture moves 16 bytes back.
        fFirstScanline = fBits + fBitsSize - fBytesPerScanLine;
        fScanLineInc = -int32_t(fBytesPerScanLine);
    }
    WriteFileHeader();
    // Run-length data gets Nil, for which the templated blit, stretch and rotation members return
    // without touching pixels.
    InstallMembers(rle ? Variant::Nil : VariantOf(h.biBitCount, h.biCompression));
    Changed();
    return true;
}

// Builds the complete block that the memory, stream, file and clipboard savers share. An empty
// string stands for no image, and the savers treat it as failure.
std::string TDibImage::SaveToBytes(bool IncludeFileHeader) const
{
    std::string out;
    if (!fInfoHeader || !fPDib || fPDibSize == 0 || !fBits || fBitsSize == 0)
        return out;
    const uint64_t block = headerBlockSize(fBitfieldSize, fColorTableSize);
    const uint64_t body = block + fBitsSize;
    out.reserve(size_t(body + 14));
    if (IncludeFileHeader)
    {
        // Both numbers count from the start of the file header. With neither masks nor palette the
        // block is 44 bytes, so the rows begin at 14 + 44 = 58; with 16 bytes of pixels the total
        // is 74.
        BITMAPFILEHEADER f{0x4D42, uint32_t(14 + body), 0, 0, uint32_t(14 + block)};
        out.append(reinterpret_cast<const char*>(&f), sizeof f);
    }
    out.append(reinterpret_cast<const char*>(fInfoHeader), 40);
    if (fBitfield && fBitfieldSize)
        out.append(reinterpret_cast<const char*>(fBitfield), fBitfieldSize);
    if (fPColorTable && fColorTableSize)
        out.append(reinterpret_cast<const char*>(fPColorTable), fColorTableSize);
    if (block == 44)
        out.append(4, '\0');
    out.append(reinterpret_cast<const char*>(fBits), size_t(fBitsSize));
    return out;
}

bool TDibImage::SaveToMemory(void* p, uint64_t capacity, bool IncludeFileHeader)
{
    if (!p)
        return false;
    const std::string bytes = SaveToBytes(IncludeFileHeader);
    // The size is checked before anything is copied, so a buffer that is too small stays
    // unchanged.
    if (bytes.empty() || bytes.size() > capacity)
        return false;
    std::memcpy(p, bytes.data(), bytes.size());
    return true;
}

bool TDibImage::SaveToStream(QIODevice& s, bool IncludeFileHeader)
{
    const std::string bytes = SaveToBytes(IncludeFileHeader);
    // A short write counts as failure, but the bytes already accepted remain in the stream.
    return !bytes.empty() && s.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
}

bool TDibImage::SaveToFile(const std::string& FileName)
{
    const std::string bytes = SaveToBytes(true);
    std::string error;
    // The error text is dropped; callers learn only whether the write succeeded.
    return !bytes.empty() && mx::platform::writeAtomically(FileName, bytes, error);
}

// Reads from the current position and needs a stream that can seek. The header is read twice: a
// first look tells how long header, masks and palette are together, then all of it is read as one
// block for parseHeader. Since the old image is released at the start, a failed load leaves an
// empty one.
bool TDibImage::LoadFromStream(QIODevice& s)
{
    {
        HandlerAside aside(*this);
        FreeDib();
    }
    const qint64 start = s.pos();
    uint8_t fileHeader[14];
    if (s.read(reinterpret_cast<char*>(fileHeader), 14) != 14 || !IsDibFileHeaderValid(fileHeader, 14))
        return false;
    // Header, masks and colour table come first; their size follows from the header itself.
    std::string header(40, '\0');
    const qint64 got = s.read(header.data(), 40);
    // Fewer than 40 bytes are accepted here because the short header is only 12 bytes long.
    if (got < 12)
        return false;
    header.resize(size_t(got));
    ParsedHeader parsed;
    const auto* h = reinterpret_cast<const uint8_t*>(header.data());
    const uint32_t biSize = readU32(h);
    if ((biSize != 12 && biSize != 40) || !IsDibHeaderValid(h, header.size()))
        return false;
    const uint32_t bitCount = biSize == 12 ? readU16(h + 10) : readU16(h + 14);
    const uint32_t compression = biSize == 12 ? BI_RGB : readU32(h + 16);
    // The cap limits how much is read for a damaged colour count. parseHeader counts again from
    // the header itself, so a count above 257 needs more bytes than were read and is refused
    // there.
    const uint32_t entries =
        biSize == 12 ? (bitCount <= 8 ? 1u << bitCount : 0)
                     : std::min<uint32_t>(colorEntriesOf(*reinterpret_cast<const BITMAPINFOHEADER*>(h)), 257);
    const uint64_t stored = biSize == 12 ? 12ull + 3ull * entries
                                         : 40ull + (compression == BI_BITFIELDS ? 12 : 0) + 4ull * entries;
    // Back to the first byte behind the file header, so that the second read starts with the
    // bitmap header again.
    if (!s.seek(start + 14))
        return false;
    header.assign(size_t(stored), '\0');
    if (s.read(header.data(), qint64(stored)) != qint64(stored) ||
        !parseHeader(reinterpret_cast<const uint8_t*>(header.data()), stored, parsed))
        return false;
    // Relative to where the file header began, so a bitmap embedded further on in a larger stream
    // loads correctly.
    const qint64 rowsAt = start + qint64(readU32(fileHeader + 10));
    // A random-access stream must hold the whole pixel area before memory is taken for it.
    if (!s.isSequential() && (rowsAt > s.size() || uint64_t(s.size() - rowsAt) < parsed.bitsSize))
        return false;
    if (!s.seek(rowsAt))
        return false;
    if (!NewFromHeader(parsed.header, parsed.entries, parsed.bitsSize))
    {
        FreeDib();
        return false;
    }
    const auto* hb = reinterpret_cast<const uint8_t*>(header.data());
    // Masks and palette are filled as in CopyParsed, but the pixels then go straight from the
    // stream into fBits without a second buffer.
    if (parsed.core)
        for (uint32_t i = 0; i < parsed.entries; ++i)
            fPColorTable[i] = RGBQUAD{hb[12 + 3 * i], hb[13 + 3 * i], hb[14 + 3 * i], 0};
    else
    {
        if (fBitfield)
            std::memcpy(fBitfield, hb + 40, fBitfieldSize);
        if (fPColorTable)
            std::memcpy(fPColorTable, hb + 40 + fBitfieldSize, fColorTableSize);
    }
    // A read error returns -1, which becomes a huge unsigned number and so fails the comparison
    // just as a short read does.
    if (uint64_t(s.read(reinterpret_cast<char*>(fBits), qint64(fBitsSize))) != fBitsSize)
    {
        FreeDib();
        return false;
    }
    Changed();
    return true;
}

bool TDibImage::LoadFromFile(const std::string& FileName)
{
    QFile file(QString::fromStdString(FileName));
    if (!file.open(QIODevice::ReadOnly))
    {
        // A file that cannot be opened empties the image too, matching the other failures of
        // LoadFromStream.
        HandlerAside aside(*this);
        FreeDib();
        return false;
    }
    return LoadFromStream(file);
}

// True for either kind of content LoadFromClipboard accepts; without a GUI application it is
// false.
bool IsDIBClipboardFormatAvailable()
{
    const QClipboard* board = clipboard();
    const QMimeData* data = board ? board->mimeData() : nullptr;
    return data && (data->hasFormat(kBmpMime) || data->hasImage());
}

// Takes the program's own BMP type first and any other picture second. When the clipboard offers
// neither, the current image is kept, although Changed() still runs.
bool TDibImage::LoadFromClipboard()
{
    QByteArray bytes;
    {
        const QClipboard* board = clipboard();
        const QMimeData* data = board ? board->mimeData() : nullptr;
        if (!data || (!data->hasFormat(kBmpMime) && !data->hasImage()))
        {
            Changed();
            return false;
        }
        if (data->hasFormat(kBmpMime))
            bytes = data->data(kBmpMime);
        else
        {
            // Another program's picture: through Qt's own BMP writer.
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            qvariant_cast<QImage>(data->imageData()).save(&buffer, "BMP");
        }
    }
    bool ok = false;
    {
        HandlerAside aside(*this);
        // The bytes are a local copy, so the image must own its pixels; LoadFromMemory would leave
        // it pointing at released memory.
        ok = CopyFromMemory(bytes.constData(), uint64_t(bytes.size()));
    }
    Changed();
    return ok;
}

bool TDibImage::SaveToClipboard()
{
    QClipboard* board = clipboard();
    const std::string bytes = SaveToBytes(true);
    if (!board || bytes.empty())
        return false;
    auto* data = new QMimeData;
    data->setData(kBmpMime, QByteArray(bytes.data(), qsizetype(bytes.size())));
    // The clipboard takes ownership of the data object, so it is not deleted here. It is created
    // only after the checks above, which keeps the early return free of a leak.
    board->setMimeData(data);
    return true;
}

bool TDibImage::LoadFromResource(const std::string& name)
{
    // A name that already starts with a colon is used unchanged; "logo.bmp" becomes ":/logo.bmp".
    const QString path = QString::fromStdString(name.rfind(":", 0) == 0 ? name : ":/" + name);
    QFile file(path);
    // Unlike LoadFromFile, a missing or empty resource leaves the current image as it was.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return false;
    bool ok = false;
    {
        HandlerAside aside(*this);
        ok = CopyFromMemory(bytes.constData(), uint64_t(bytes.size()));
    }
    Changed();
    return ok;
}

// Reads only the dimensions, without building an image or checking the format. The outputs are set
// only when the result is true, and the height is given without its sign, so row order is not
// reported.
bool GetHeaderWidthHeight(const void* p, uint64_t available, int32_t& TheWidth, int32_t& TheHeight)
{
    if (!p)
        return false;
    const auto* bytes = static_cast<const uint8_t*>(p);
    if (IsDibFileHeaderValid(p, available))
    {
        bytes += 14;
        available -= 14;
    }
    if (available < 12)
        return false;
    const uint32_t size = readU32(bytes);
    if (size == 12)
    {
        // The short header stores both dimensions as unsigned 16-bit values, so no sign has to be
        // handled.
        TheWidth = readU16(bytes + 4);
        TheHeight = readU16(bytes + 6);
        return true;
    }
    if (size != 40 || available < 40)
        return false;
    const int32_t height = int32_t(readU32(bytes + 8));
    // This value cannot be negated in 32 bits, so it is refused before the sign is removed.
    if (height == INT32_MIN)
        return false;
    TheWidth = int32_t(readU32(bytes + 4));
    TheHeight = height < 0 ? -height : height;
    return true;
}

bool GetWidthHeightFromFile(const std::string& FileName, int32_t& TheWidth, int32_t& TheHeight)
{
    QFile file(QString::fromStdString(FileName));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    uint8_t buffer[54];
    // 54 bytes are the file header plus the long bitmap header. All of them are required, so a
    // shorter file fails even if it has the 12-byte header.
    if (file.read(reinterpret_cast<char*>(buffer), 54) != 54)
        return false;
    return GetHeaderWidthHeight(buffer, 54, TheWidth, TheHeight);
}
