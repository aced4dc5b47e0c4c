#pragma once
// TDibImage: a device-independent bitmap (info header, optional masks, optional colour
// table, pixel rows) held in one anonymous memory mapping. Seven per-depth operations (row
// decoder, row encoder, blit, stretch, three rotations) are chosen once, when the image gets
// its format, so pixel loops never test the bit depth. Row 0 is always the top of the picture.
//
// Every operation reports success by its result and never throws; header fields read from
// files, streams or memory are checked before use, so malformed input gives false (and an
// empty image), never a read or write outside the buffers.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class QPainter;
class QImage;
class QIODevice;

#pragma pack(push, 1)
// One 24-bit pixel as the rows hold it: blue, green, red.
struct TRGB
{
    uint8_t Blue, Green, Red;
};
struct TGBR
{
    uint8_t Red, Green, Blue;
};
struct RGBQUAD
{
    uint8_t rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
struct BITMAPFILEHEADER
{
    uint16_t bfType;
    uint32_t bfSize;
    uint16_t bfReserved1, bfReserved2;
    uint32_t bfOffBits;
};
struct BITMAPINFOHEADER
{
    uint32_t biSize;
    int32_t biWidth, biHeight;
    uint16_t biPlanes, biBitCount;
    uint32_t biCompression, biSizeImage;
    int32_t biXPelsPerMeter, biYPelsPerMeter;
    uint32_t biClrUsed, biClrImportant;
};
struct BITMAPCOREHEADER
{
    uint32_t bcSize;
    uint16_t bcWidth, bcHeight, bcPlanes, bcBitCount;
};
struct BITMAPINFO
{
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
// The three BI_BITFIELDS masks as they follow the info header.
struct TBITFIELD
{
    uint32_t MASKRED, MASKGREEN, MASKBLUE;
};
#pragma pack(pop)
static_assert(sizeof(TRGB) == 3 && sizeof(BITMAPFILEHEADER) == 14 && sizeof(BITMAPINFOHEADER) == 40 &&
              sizeof(BITMAPCOREHEADER) == 12);

using TScanline8 = uint8_t;
using TScanline16 = uint16_t;
using TScanline24 = TRGB;
using TScanline32 = RGBQUAD;
using TScanlineGBR = TGBR;
using PScanline24 = TRGB*;
using TCOLORTABLE = RGBQUAD;
using TBIGCOLORTABLE = RGBQUAD[256];

constexpr uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3;

// One mapping of pixel memory: h is nonzero while a mapping is held; appData is the caller's.
struct TDibMem
{
    int64_t h = 0;
    void* p = nullptr;
    uint32_t size = 0;
    void* appData = nullptr;
};

// Platform rectangle, right and bottom exclusive.
struct TRect
{
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};
// Platform point in pixel coordinates, y counted from the top row.
struct TPoint
{
    int32_t x = 0, y = 0;
};

class TDibImage;
// Progress of a long operation, called after each row; returning false stops it.
using TDibProgressEvent =
    std::function<bool(TDibImage* sender, int32_t ScanlinesCompleted, int32_t TotalScanlines)>;
// Called once when an operation has replaced, released or rewritten the image.
using TNotifyEvent = std::function<void(TDibImage* sender)>;

// Zero-filled short-lived work block; nullptr on failure. FreeMemWin accepts nullptr.
void* GetMemWin(uint64_t size);
void FreeMemWin(void* p);

// Header tests on memory of at least the given size (a BMP file header is 14 bytes, an info
// header 40 and a core header 12); false when the header does not fit or is not usable.
bool IsDibFileHeaderValid(const void* p, uint64_t available = sizeof(BITMAPFILEHEADER));
bool IsDibHeaderValid(const void* p, uint64_t available = sizeof(BITMAPINFOHEADER));
bool IsOS2Dib(const void* p, uint64_t available = sizeof(uint32_t));
// True when the screen has 8 or fewer bits per pixel.
bool IsAPaletteDC();
// True when the clipboard holds a BMP image.
bool IsDIBClipboardFormatAvailable();
// Width and height from a BMP file header plus info/core header (or a bare header) at p.
bool GetHeaderWidthHeight(const void* p, uint64_t available, int32_t& TheWidth, int32_t& TheHeight);
// Width and height from the first 54 bytes of a BMP file.
bool GetWidthHeightFromFile(const std::string& FileName, int32_t& TheWidth, int32_t& TheHeight);
// JPEG size probes; the stream position is restored and outputs are unchanged on failure.
bool GetJpegWidthHeightFromStream(QIODevice& Stream, int32_t& TheWidth, int32_t& TheHeight);
bool GetJpegWidthHeightFromFile(const std::string& FileName, int32_t& TheWidth, int32_t& TheHeight);

// Grey value of a colour: 0.3 R + 0.59 G + 0.11 B rounded half up.
uint8_t DibGreyValue(uint8_t red, uint8_t green, uint8_t blue);

// Polygon geometry kit of the trapezoid resampler.
using GxFloat = double;
using GxInt = int32_t;
struct GxFloatPt
{
    GxFloat x, y;
};
struct GxFloatRRect
{
    GxFloat Left, Bottom, Right, Top;
};
struct GxIntRect
{
    GxInt Left, Top, Right, Bottom;
};
struct GxIntSize
{
    GxInt width, height;
};
struct GxIntScanSpan
{
    GxInt flags, y, x1, x2;
};
constexpr double GX_EPSILON = 1.0E-6;
// Bounding box of Count points; with Count 0 the box is left as it was.
void Gx_GetRRBBox(const GxFloatPt* points, uint32_t Count, GxFloatRRect& box);
// Scan-converts a closed polygon into spans (x1..x2 inclusive per row, rows ascending). The
// integer rectangle is the clip rectangle on input and the integer box on output. Returns the
// number of spans appended.
uint32_t ScanConvertSimplePoly(const GxFloatPt* points, uint32_t Count, GxFloatRRect& floatBox,
                               GxIntRect& intRect, GxIntSize& size, std::vector<GxIntScanSpan>& spans);

class TDibImage
{
public:
    TDibImage();
    virtual ~TDibImage();
    TDibImage(const TDibImage&) = delete;
    TDibImage& operator=(const TDibImage&) = delete;

    // ---------------- life and format ----------------
    // Releases the image; true when pixel memory was held and released. Fires the change handler.
    bool FreeDib();
    // Makes an empty (zeroed) image of the given format in place of the old one; Height < 0 is
    // top-down. With UseScreenDefault the depth comes from the screen, with DibCopyFormat from
    // that image (its masks and colour table are copied). False and an empty image on a zero
    // size, an unsupported format or a failed allocation.
    bool NewDIB(uint32_t Width, int32_t Height, uint32_t BitsPerPixel, uint32_t biCompression,
                uint32_t ColorTableEntriesUsed, uint64_t RLEImageBitsSize, bool UseScreenDefault,
                const TDibImage* DibCopyFormat);
    // Replaces the image by a copy of ADIb; false (empty image) when ADIb has no usable image.
    bool AssignDIBImage(const TDibImage* ADIb);
    // True when both images have the same header, masks, colour table and pixel bytes.
    bool AreDibImagesEqual(const TDibImage* CompareDIB) const;
    // Fixed default colour table or masks of the current format.
    void GetDefaultColorTableAndBitfields();
    // The 256-colour wash palette (8-bit images), after the defaults.
    void GetColorTableWashPalette();
    // Colour table as 0xAARRGGBB values (alpha 255); empty without a table.
    std::vector<uint32_t> CreateDIBPalette() const;

    // ---------------- accessors ----------------
    int GetWidth() const;
    int GetHeight() const;
    uint32_t GetBitsPerPixel() const;
    uint32_t GetCompression() const;
    bool GetIsImageAssigned() const;
    uint64_t GetPackedImageSize() const;
    uint64_t GetImageSize();
    uint64_t GetImageFileSize();
    bool GetIsDibTopDown() const;
    bool GetIsDibBitFields() const;
    bool GetIsDibCompressed() const;
    bool IsCompressed() const { return GetIsDibCompressed(); }
    // Bytes of one TRGB row of the image's width, padded to 4; 0 without an image.
    uint64_t GetDecodeScanSize() const;
    // Address of pixel row Row, row 0 at the top of the picture; no range check.
    uint8_t* GetScanline(int32_t Row) const;

    const TDibMem& DibMem() const { return fDibMem; }
    const std::string& DibMemMemoryMapName() const { return fDibMemMemoryMapName; }
    void SetDibMemMemoryMapName(const std::string& name) { fDibMemMemoryMapName = name; }
    uint8_t* PDib() const { return fPDib; }
    uint64_t PDibSize() const { return fPDibSize; }
    const BITMAPFILEHEADER* FileHeader() const { return fFileHeader; }
    BITMAPINFO* Info() const { return fInfo; }
    BITMAPINFOHEADER* InfoHeader() const { return fInfoHeader; }
    TBITFIELD* Bitfield() const { return fBitfield; }
    uint32_t BitfieldSize() const { return fBitfieldSize; }
    uint32_t BitfieldNumEntries() const { return fBitfieldNumEntries; }
    RGBQUAD* ColorTable() const { return fPColorTable; }
    uint32_t ColorTableNumEntries() const { return fColorTableNumEntries; }
    uint32_t ColorTableSize() const { return fColorTableSize; }
    uint32_t PaddingToDWordAlignBits() const { return fPaddingToDWordAlignBits; }
    uint8_t* Bits() const { return fBits; }
    uint64_t BitsSize() const { return fBitsSize; }
    uint64_t BytesPerScanLine() const { return fBytesPerScanLine; }
    uint8_t* FirstScanline() const { return fFirstScanline; }
    int32_t ScanLineInc() const { return fScanLineInc; }
    bool Copied() const { return fcopied; }
    const TDibProgressEvent& OnProgress() const { return fOnProgress; }
    void SetOnProgress(TDibProgressEvent handler) { fOnProgress = std::move(handler); }
    void SetOnChange(TNotifyEvent handler) { fOnChange = std::move(handler); }

    // ---------------- per-depth operations ----------------
    // Fills buf[0 .. Width-1] from stored row ScanLine (from the top).
    void DecodeScanline(uint32_t ScanLine, PScanline24 buf) { (this->*fDecodeScanline)(ScanLine, buf); }
    // Writes buf[0 .. Width-1] into stored row ScanLine, then fires the change handler.
    void EncodeScanline(uint32_t ScanLine, PScanline24 buf) { (this->*fEncodeScanline)(ScanLine, buf); }
    // Copies a Width x Height rectangle of SrcDibImage into this image (clipped to both).
    void BltDibToDib(TDibImage* SrcDibImage, int32_t SrcX, int32_t SrcY, int32_t DstX, int32_t DstY,
                     uint32_t Width, uint32_t Height)
    {
        (this->*fBltDibToDib)(SrcDibImage, SrcX, SrcY, DstX, DstY, Width, Height);
    }
    // Nearest-neighbour stretch of a rectangle of SrcDibImage into a rectangle of this image.
    void StretchBltDibToDib(TDibImage* SrcDibImage, int32_t SrcX, int32_t SrcY, int32_t SrcWidth,
                            int32_t SrcHeight, int32_t DstX, int32_t DstY, int32_t DstWidth,
                            int32_t DstHeight)
    {
        (this->*fStretchBltDibToDib)(SrcDibImage, SrcX, SrcY, SrcWidth, SrcHeight, DstX, DstY, DstWidth,
                                     DstHeight);
    }
    // Clockwise quarter, half and counter-clockwise quarter turns of the picture.
    void RotateDib90() { (this->*fRotateDib90)(); }
    void RotateDib180() { (this->*fRotateDib180)(); }
    void RotateDib270() { (this->*fRotateDib270)(); }
    void Rotate90Dib24();
    void Rotate180Dib24();
    void Rotate270Dib24();

    // ---------------- BMP, clipboard, resources ----------------
    // Copies a BMP image (with file header) or a packed DIB of this class from size bytes at p.
    bool CopyFromMemory(const void* p, uint64_t size);
    // Copies an image given as header block (infoSize bytes) and separate rows (bitsSize bytes).
    bool CopyFromMemoryDIB(const void* lpInfo, uint64_t infoSize, const void* lpbits, uint64_t bitsSize);
    // Lays the image over the caller's block without copying when its rows are 4-byte aligned;
    // the block must then outlive the image's use of it.
    bool LoadFromMemory(void* p, uint64_t size);
    // Writes the image at p, which holds capacity bytes: at least ImageFileSize (with file
    // header) or ImageSize (without); false when it does not fit.
    bool SaveToMemory(void* p, uint64_t capacity, bool IncludeFileHeader);
    // The bytes SaveToMemory writes.
    std::string SaveToBytes(bool IncludeFileHeader) const;
    bool LoadFromStream(QIODevice& s);
    bool SaveToStream(QIODevice& s, bool IncludeFileHeader);
    bool LoadFromFile(const std::string& FileName);
    // Writes a BMP file atomically; false when it cannot be written.
    bool SaveToFile(const std::string& FileName);
    bool LoadFromClipboard();
    bool SaveToClipboard();
    // Reads a bitmap from the program's Qt resources (":/..." path or a bare name).
    bool LoadFromResource(const std::string& name);

    // ---------------- RLE, re-storing, mirroring ----------------
    bool UnCompress();
    bool InternalUnCompress();
    bool ConvertToTopDownDIB();
    bool ConvertToBottomUpDIB();
    bool FlipVerticalDib();
    bool FlipHorizontalDib();

    // ---------------- JPEG ----------------
    // Decodes a JPEG: colour pictures become 24-bit rows (8-bit wash-palette rows with
    // DecodeEightBitImage), grey ones 8-bit rows, CMYK ones 32-bit. False and no image when the
    // input is no decodable JPEG, including data that fails part way, and past the limits of
    // platform/ImageFile.h: a JPEG of more than kMaxJpegScans scans is stopped at the limit, one
    // decoded in several passes whose coefficients pass kMaxJpegCoefficientBytes is refused before
    // anything is decoded. A file is read only when it is a regular one.
    bool DecodeJpegFromStream(QIODevice& Stream, bool DecodeEightBitImage);
    bool DecodeJpegFromFile(const std::string& FileName, bool DecodeEightBitImage);
    // Decodes the rectangle Left, Top, Width x Height and rescales it to OutWidth x OutHeight.
    bool DecodePartialJpegFromStream(QIODevice& Stream, bool DecodeEightBitImage, uint32_t Left, uint32_t Top,
                                     uint32_t Width, uint32_t Height, uint32_t OutWidth, uint32_t OutHeight);
    bool DecodePartialJpegFromFile(const std::string& FileName, bool DecodeEightBitImage, uint32_t Left,
                                   uint32_t Top, uint32_t Width, uint32_t Height, uint32_t OutWidth,
                                   uint32_t OutHeight);
    // Encodes as a baseline JPEG of the given quality (above 100 is 100, below 1 is 1). False
    // and nothing written for no image, an RLE image or a failed write.
    bool EncodeJpegToMemory(std::string& out, int Quality, bool Grayscale);
    bool EncodeJpegToStream(QIODevice& Stream, int Quality, bool Grayscale);
    bool EncodeJpegToFile(const std::string& FileName, int Quality, bool Grayscale);

    // ---------------- grey, mono, TIFF ----------------
    bool GrayScaleDIB();
    bool MonoDIB();
    // Uncompressed little-endian RGB TIFF, one strip; resolutions in dots per inch.
    bool EncodeTIFFToStream(QIODevice& Stream, int32_t DPIX, int32_t DPIY);
    bool EncodeTIFFToFile(const std::string& FileName, int32_t DPIX, int32_t DPIY);

    // ---------------- resampling and blur ----------------
    // Cuts the quadrilateral out of the image (outside black) and resamples its bounding box
    // to NewWidth x NewHeight (the box's size when either is below 1); nullptr on failure.
    TDibImage* NewDIBFromDIBClippedToTrapizoidAndResampled(const TPoint& ptLowerLeft,
                                                           const TPoint& ptUpperLeft,
                                                           const TPoint& ptUpperRight,
                                                           const TPoint& ptLowerRight, int32_t NewWidth,
                                                           int32_t NewHeight);
    // Box blur in place; 1 on success, 0 on failure. The variants differ in the work depth
    // used for formats other than uncompressed 24 and 32 bits.
    int32_t BoxBlur4Fast(int32_t BlurRadius);
    int32_t BoxBlur4ConserveMem(int32_t BlurRadius);

    // ---------------- drawing ----------------
    // A painter over the picture (row 0 at the top); nullptr when drawing cannot start.
    QPainter* GetDIBCanvas();
    void BeginDrawing();
    void EndDrawing();
    void EndDrawingFreeMem();

    // Fires the change handler when one is set.
    void Changed();

    // Family variants, by format.
    enum class Variant
    {
        Nil,
        V1,
        V4,
        V8,
        V16,
        V16bm,
        V24,
        V32,
        V32bm
    };
    Variant GetVariant() const { return fVariant; }

protected:
    using DecodeFn = void (TDibImage::*)(uint32_t, PScanline24);
    using BltFn = void (TDibImage::*)(TDibImage*, int32_t, int32_t, int32_t, int32_t, uint32_t, uint32_t);
    using StretchFn = void (TDibImage::*)(TDibImage*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                                          int32_t, int32_t);
    using RotateFn = void (TDibImage::*)();

    // Installs the seven members of a format.
    void InstallMembers(Variant v);
    static Variant VariantOf(uint32_t bitCount, uint32_t compression);

    bool GetMemDIB(TDibMem& Mem, uint64_t Size);
    void FreeMemDIB(TDibMem& Mem);
    // Sets fPColorTable, fBits, row addressing and the file header from fPDib and the counts.
    void LayOutPointers(bool topDown);
    void WriteFileHeader();

    // Row codecs.
    template <Variant V> void DecodeScanlineT(uint32_t ScanLine, PScanline24 buf);
    template <Variant V> void EncodeScanlineT(uint32_t ScanLine, PScanline24 buf);
    // Geometry.
    template <Variant V>
    void BltDibToDibT(TDibImage* Src, int32_t SrcX, int32_t SrcY, int32_t DstX, int32_t DstY, uint32_t Width,
                      uint32_t Height);
    template <Variant V>
    void StretchBltDibToDibT(TDibImage* Src, int32_t SrcX, int32_t SrcY, int32_t SrcWidth, int32_t SrcHeight,
                             int32_t DstX, int32_t DstY, int32_t DstWidth, int32_t DstHeight);
    template <Variant V> void RotateDibT(int turn);
    template <Variant V> void Rotate90DibT() { RotateDibT<V>(1); }
    template <Variant V> void Rotate180DibT() { RotateDibT<V>(2); }
    template <Variant V> void Rotate270DibT() { RotateDibT<V>(3); }

    bool InternalVerifyAndClipBlt(TDibImage* Src, int32_t& SrcX, int32_t& SrcY, int32_t& DstX, int32_t& DstY,
                                  int64_t& Width, int64_t& Height);
    bool InternalVerifyAndClipStretchBlt(TDibImage* Src, int32_t SrcX, int32_t SrcY, int32_t SrcWidth,
                                         int32_t SrcHeight, int32_t DstX, int32_t DstY, int32_t DstWidth,
                                         int32_t DstHeight, TRect& SrcRect, TRect& DstRect, double& XRatio,
                                         double& YRatio);
    // Same-format test of the blit and stretch members of variant V.
    template <Variant V> bool CanCopyRaw(const TDibImage* Src) const;
    bool SameColorTable(const TDibImage* Src) const;

    // Lays out an image of the 40-byte header h (copied into the new, zeroed mapping) with the
    // given colour-table entries; RLE images take rleBitsSize bytes of pixel area. False when
    // the sizes are out of range or memory is missing (the image fields are then untouched).
    bool NewFromHeader(const BITMAPINFOHEADER& h, uint32_t colorEntries, uint64_t rleBitsSize);
    bool UnCompressRle(bool rle8);
    bool RestoreRows(int mode);
    // Copies a parsed header block and rows into a new mapping; false (fields untouched) when
    // memory is missing or the rows are shorter than the pixel area.
    bool CopyParsed(const void* parsedHeader, const uint8_t* header, const uint8_t* rows,
                    uint64_t rowsAvailable);
    bool BoxBlur4(int32_t BlurRadius, uint32_t workBits);
    // The libjpeg sessions; each keeps only plain data in the frame that holds its jump buffer.
    static int RunJpegDecode(void* job);
    static int RunJpegEncode(void* job);
    bool DecodeJpeg(QIODevice& Stream, bool DecodeEightBitImage, bool region, uint32_t Left, uint32_t Top,
                    uint32_t Width, uint32_t Height, uint32_t OutWidth, uint32_t OutHeight);
    int32_t BoxBlur4_24(uint32_t width, uint32_t height, int32_t radius);
    int32_t BoxBlur4_32(uint32_t width, uint32_t height, int32_t radius);
    int32_t BoxBlurInPlace(uint32_t width, uint32_t height, int32_t radius, uint32_t bytesPerPixel);

    // Sets the change handler aside for the lifetime of the guard and puts it back after.
    struct HandlerAside
    {
        explicit HandlerAside(TDibImage& image) : m_image(image), m_saved(std::move(image.fOnChange))
        {
            image.fOnChange = nullptr;
        }
        ~HandlerAside() { m_image.fOnChange = std::move(m_saved); }
        TDibImage& m_image;
        TNotifyEvent m_saved;
    };

    TNotifyEvent fOnChange;
    bool fcopied = false;
    BITMAPFILEHEADER fBitmapFileHeader{};
    std::string fDibMemMemoryMapName;
    TDibMem fDibMem;
    uint8_t* fPDib = nullptr;
    uint64_t fPDibSize = 0;
    BITMAPFILEHEADER* fFileHeader = nullptr;
    BITMAPINFO* fInfo = nullptr;
    BITMAPINFOHEADER* fInfoHeader = nullptr;
    TBITFIELD* fBitfield = nullptr;
    uint32_t fBitfieldNumEntries = 0;
    uint32_t fBitfieldSize = 0;
    RGBQUAD* fPColorTable = nullptr;
    uint32_t fColorTableNumEntries = 0;
    uint32_t fColorTableSize = 0;
    uint32_t fPaddingToDWordAlignBits = 0;
    uint8_t* fBits = nullptr;
    uint64_t fBitsSize = 0;
    uint64_t fBytesPerScanLine = 0;
    uint8_t* fFirstScanline = nullptr;
    int32_t fScanLineInc = 0;
    Variant fVariant = Variant::Nil;
    DecodeFn fDecodeScanline = nullptr;
    DecodeFn fEncodeScanline = nullptr;
    BltFn fBltDibToDib = nullptr;
    StretchFn fStretchBltDibToDib = nullptr;
    RotateFn fRotateDib90 = nullptr;
    RotateFn fRotateDib180 = nullptr;
    RotateFn fRotateDib270 = nullptr;
    TDibProgressEvent fOnProgress;
    // Drawing: a painter over a QImage laid on the pixel rows (or, for palette images, over
    // a 32-bit copy that EndDrawing encodes back).
    QPainter* fCanvas = nullptr;
    QImage* fCanvasImage = nullptr;
    bool fCanvasIsCopy = false;
};
