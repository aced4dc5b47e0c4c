// Blit, nearest-neighbour stretch and quarter-turn rotations, one member per stored format.
// A source of the destination's exact format is copied raw; any other is converted through its
// row decoder and the destination's per-pixel colour rule.
#include "imaging/Dib.h"
#include "imaging/detail/PixelRules.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

using namespace mx::imaging::detail;
using Variant = TDibImage::Variant;

namespace
{

// Bits per pixel of a stored format. Nil falls to the default and gives 0, so callers that divide
// by 8 or size a copy must rule Nil out first, as the members below do with if constexpr. A new
// format needs a case here as well as branches in putColor and CanCopyRaw.
constexpr uint32_t bitsOf(Variant v)
{
    switch (v)
    {
    case Variant::V1:
        return 1;
    case Variant::V4:
        return 4;
    case Variant::V8:
        return 8;
    case Variant::V16:
    case Variant::V16bm:
        return 16;
    case Variant::V24:
        return 24;
    case Variant::V32:
    case Variant::V32bm:
        return 32;
    default:
        return 0;
    }
}

// Raw copy of the pixel at column sx of one row to column dx of another, same format.
template <Variant V> inline void copyPixel(const uint8_t* src, uint32_t sx, uint8_t* dst, uint32_t dx)
{
    // The leftmost pixel sits in the highest bit. For sx = 10 the byte is 10 >> 3 = 1 and the
    // shift is 7 - 2 = 5. Only one bit of the target byte is replaced, so the seven neighbouring
    // pixels survive.
    if constexpr (V == Variant::V1)
    {
        const bool set = (src[sx >> 3] >> (7 - (sx & 7))) & 1;
        const uint8_t bit = uint8_t(0x80 >> (dx & 7));
        dst[dx >> 3] = set ? uint8_t(dst[dx >> 3] | bit) : uint8_t(dst[dx >> 3] & ~bit);
    }
    else if constexpr (V == Variant::V4)
    {
        // Even columns live in the high nibble, odd ones in the low nibble. The value is moved to
        // the low four bits first, so source and target columns may differ in parity; the other
        // nibble of the target is kept.
        const uint8_t value = (sx & 1) ? (src[sx >> 1] & 0x0F) : (src[sx >> 1] >> 4);
        uint8_t& b = dst[dx >> 1];
        b = (dx & 1) ? uint8_t((b & 0xF0) | value) : uint8_t((b & 0x0F) | (value << 4));
    }
    else
    {
        // From 8 bits up a pixel fills whole bytes, so its offset is simply column times n. memcpy
        // avoids any alignment demand on the row pointers.
        constexpr uint32_t n = bitsOf(V) / 8;
        std::memcpy(dst + dx * n, src + sx * n, n);
    }
}

// Per-call colour context of a destination for the converting paths.
struct DestColor
{
    // Palette of the destination, borrowed and not owned; it has to outlive the call that fills
    // this struct.
    const RGBQUAD* table = nullptr;
    uint32_t count = 0;
    // Used by putColor for bitfield formats whose masks match neither of the two fast layouts, and
    // for 32-bit bitfields in general.
    MaskSet masks{TBITFIELD{0, 0, 0}};
    int fast = 0; // 16bm: 1 = 5-5-5, 2 = 5-6-5
    // Set by the stretch but not by the plain blit. It makes a colour equal to entry 0 of a 1-bit
    // palette take index 0 before any distance comparison.
    bool exactFirst = false;
};

// Writes one colour in the destination's own format. Formats below 8 bits change only their part
// of the byte, so a rectangle may begin or end in the middle of a byte without harming the pixels
// beside it.
template <Variant V> inline void putColor(uint8_t* row, uint32_t x, const TRGB& c, const DestColor& d)
{
    if constexpr (V == Variant::V1)
    {
        bool one;
        // The exact match must be tested before nearerIsEntry1. The count check comes first in the
        // chain, so table[0] is not read for an empty palette.
        if (d.exactFirst && d.count >= 1 && d.table[0].rgbBlue == c.Blue && d.table[0].rgbGreen == c.Green &&
            d.table[0].rgbRed == c.Red)
            one = false;
        else
            one = nearerIsEntry1(d.table, d.count, c);
        const uint8_t bit = uint8_t(0x80 >> (x & 7));
        row[x >> 3] = one ? uint8_t(row[x >> 3] | bit) : uint8_t(row[x >> 3] & ~bit);
    }
    else if constexpr (V == Variant::V4)
    {
        // The index is cut to four bits because it shares its byte with the neighbouring pixel; a
        // larger value would spill into that pixel's nibble.
        const uint8_t index = uint8_t(nearestIndex(d.table, d.count, c) & 0x0F);
        uint8_t& b = row[x >> 1];
        b = (x & 1) ? uint8_t((b & 0xF0) | index) : uint8_t((b & 0x0F) | (index << 4));
    }
    else if constexpr (V == Variant::V8)
        row[x] = uint8_t(nearestIndex(d.table, d.count, c));
    else if constexpr (V == Variant::V16 || V == Variant::V16bm)
    {
        uint16_t w;
        // Plain 16-bit is fixed at 5-5-5, so it ignores d.fast. The bitfield format takes the
        // fixed encoders when its masks match and falls back to the general mask encoder
        // otherwise.
        if (V == Variant::V16 || d.fast == 1)
            w = encode555(c);
        else if (d.fast == 2)
            w = encode565(c);
        else
            w = uint16_t(d.masks.encode(c));
        // The word is stored low byte first, byte by byte, so the result does not depend on the
        // byte order of the machine.
        row[2 * x] = uint8_t(w);
        row[2 * x + 1] = uint8_t(w >> 8);
    }
    else if constexpr (V == Variant::V24)
        std::memcpy(row + 3 * x, &c, 3);
    else if constexpr (V == Variant::V32)
    {
        // Just three bytes are written. The fourth byte of the pixel keeps what it held before,
        // unlike the bitfield case below, which replaces all four.
        row[4 * x] = c.Blue;
        row[4 * x + 1] = c.Green;
        row[4 * x + 2] = c.Red;
    }
    else if constexpr (V == Variant::V32bm)
    {
        const uint32_t p = d.masks.encode(c);
        std::memcpy(row + 4 * x, &p, 4);
    }
}

} // namespace

// Tells whether equal indices mean equal colours in both images. The count is compared first so
// that this image's table size also fits the other table. Two images without a table count as
// equal; a missing pointer with a nonzero count does not. The comparison is bytewise, so a
// difference in the unused fourth byte of an entry also makes the tables differ.
bool TDibImage::SameColorTable(const TDibImage* Src) const
{
    if (Src->fColorTableNumEntries != fColorTableNumEntries)
        return false;
    return fColorTableNumEntries == 0 || (fPColorTable && Src->fPColorTable &&
                                          std::memcmp(fPColorTable, Src->fPColorTable, fColorTableSize) == 0);
}

// Decides whether pixels can move without passing through RGB. Plain and bitfield storage are
// interchangeable when the masks spell out the plain layout: a 16-bit source with masks 0x7C00,
// 0x03E0, 0x1F can be copied into a plain 16-bit image, and the reverse holds too. Indexed formats
// also need matching palettes.
template <Variant V> bool TDibImage::CanCopyRaw(const TDibImage* Src) const
{
    const uint32_t bits = Src->fInfoHeader->biBitCount, comp = Src->fInfoHeader->biCompression;
    if constexpr (V == Variant::V1 || V == Variant::V4 || V == Variant::V8)
        return bits == bitsOf(V) && comp == BI_RGB && SameColorTable(Src);
    else if constexpr (V == Variant::V16)
        return bits == 16 &&
               (comp == BI_RGB || (comp == BI_BITFIELDS && masksAre(Src->fBitfield, 0x7C00, 0x03E0, 0x1F)));
    else if constexpr (V == Variant::V16bm)
        return bits == 16 && ((comp == BI_BITFIELDS && Src->fBitfield &&
                               std::memcmp(Src->fBitfield, fBitfield, sizeof(TBITFIELD)) == 0) ||
                              (comp == BI_RGB && masksAre(fBitfield, 0x7C00, 0x03E0, 0x1F)));
    else if constexpr (V == Variant::V24)
        return bits == 24;
    else if constexpr (V == Variant::V32)
        return bits == 32 &&
               (comp == BI_RGB || (comp == BI_BITFIELDS && masksAre(Src->fBitfield, 0xFF0000, 0xFF00, 0xFF)));
    else if constexpr (V == Variant::V32bm)
        return bits == 32 && ((comp == BI_BITFIELDS && Src->fBitfield &&
                               std::memcmp(Src->fBitfield, fBitfield, sizeof(TBITFIELD)) == 0) ||
                              (comp == BI_RGB && masksAre(fBitfield, 0xFF0000, 0xFF00, 0xFF)));
    else
        return false;
}

// Trims the rectangle to both images and changes the arguments in place. Width and height are
// 64-bit, so a full 32-bit unsigned size can be added to a signed origin without overflow. A false
// result means there is nothing to draw, and the arguments may already have been altered by then.
bool TDibImage::InternalVerifyAndClipBlt(TDibImage* Src, int32_t& SrcX, int32_t& SrcY, int32_t& DstX,
                                         int32_t& DstY, int64_t& Width, int64_t& Height)
{
    if (!GetIsImageAssigned() || !Src || !Src->GetIsImageAssigned() || Width == 0 || Height == 0)
        return false;
    const int64_t srcW = Src->GetWidth(), srcH = Src->GetHeight(), dstW = GetWidth(), dstH = GetHeight();
    // Origins equal to the image size pass this test, as they lead to a width or height of 0 that
    // is refused further down.
    if (SrcX > srcW || SrcY > srcH || DstX > dstW || DstY > dstH || SrcX + Width < 0 || SrcY + Height < 0 ||
        DstX + Width < 0 || DstY + Height < 0)
        return false;
    // Cutting pixels off the source's left must move the destination by the same amount, or the
    // picture would slide. With SrcX = -3, DstX = 5 and Width = 10 the result is SrcX = 0, DstX =
    // 8 and Width = 7.
    if (SrcX < 0)
    {
        DstX -= SrcX;
        Width += SrcX;
        SrcX = 0;
    }
    if (SrcY < 0)
    {
        DstY -= SrcY;
        Height += SrcY;
        SrcY = 0;
    }
    // This runs after the source correction, because that step may already have brought DstX up to
    // zero or above. Here the shift goes the other way: the hidden part of the destination is
    // skipped in the source.
    if (DstX < 0)
    {
        SrcX -= DstX;
        Width += DstX;
        DstX = 0;
    }
    if (DstY < 0)
    {
        SrcY -= DstY;
        Height += DstY;
        DstY = 0;
    }
    // SrcX may have been pushed beyond the source's right edge by the step above. The difference
    // is then negative, and the following check rejects it.
    Width = std::min<int64_t>(Width, srcW - SrcX);
    Height = std::min<int64_t>(Height, srcH - SrcY);
    if (Width <= 0 || Height <= 0)
        return false;
    Width = std::min<int64_t>(Width, dstW - DstX);
    Height = std::min<int64_t>(Height, dstH - DstY);
    return Width > 0 && Height > 0;
}

template <Variant V>
void TDibImage::BltDibToDibT(TDibImage* Src, int32_t SrcX, int32_t SrcY, int32_t DstX, int32_t DstY,
                             uint32_t Width, uint32_t Height)
{
    if constexpr (V == Variant::Nil)
        return;
    else
    {
        // Widened copies, because the clipping routine takes its sizes by reference as 64-bit
        // values.
        int64_t w = Width, h = Height;
        if (!InternalVerifyAndClipBlt(Src, SrcX, SrcY, DstX, DstY, w, h))
            return;
        try
        {
            // This must come before CanCopyRaw, which looks at the source header's compression
            // field. It works on the source object itself, so the caller's source image is changed
            // by the blit.
            if (Src->GetIsDibCompressed())
                Src->UnCompress();
            bool raw = CanCopyRaw<V>(Src);
            // Columns at different bit positions take the converting path even when the formats
            // agree. The index is then chosen by colour instead of carried over. The 4-bit case
            // below follows the same rule for nibbles.
            if constexpr (V == Variant::V1)
                raw = raw && (SrcX & 7) == (DstX & 7);
            if constexpr (V == Variant::V4)
                raw = raw && (SrcX & 1) == (DstX & 1);
            // One copy of the whole pixel area is valid only if both images store their rows
            // alike. Comparing the signed biHeight matters: 10 and -10 describe equal sizes with
            // opposite row order. The progress handler is not called on this path.
            if (raw && SrcX == 0 && SrcY == 0 && DstX == 0 && DstY == 0 && w == Src->GetWidth() &&
                h == Src->GetHeight() && Src->fInfoHeader->biWidth == fInfoHeader->biWidth &&
                Src->fInfoHeader->biHeight == fInfoHeader->biHeight && Src->fBitsSize == fBitsSize)
            {
                std::memcpy(fBits, Src->fBits, size_t(fBitsSize));
            }
            else if (raw)
            {
                for (int64_t i = 0; i < h; ++i)
                {
                    const uint8_t* s = Src->GetScanline(int32_t(SrcY + i));
                    uint8_t* d = GetScanline(int32_t(DstY + i));
                    // Whole-byte formats can copy the row span at once. For 1 and 4 bits the first
                    // and last byte may hold pixels outside the rectangle, so each pixel is merged
                    // on its own.
                    if constexpr (bitsOf(V) >= 8)
                        std::memcpy(d + size_t(DstX) * (bitsOf(V) / 8), s + size_t(SrcX) * (bitsOf(V) / 8),
                                    size_t(w) * (bitsOf(V) / 8));
                    else
                        for (int64_t x = 0; x < w; ++x)
                            copyPixel<V>(s, uint32_t(SrcX + x), d, uint32_t(DstX + x));
                    // The handler receives the number of finished rows, starting at 1. Returning
                    // false stops the copy; rows already written stay, and Changed() still runs.
                    if (fOnProgress && !fOnProgress(this, int32_t(i + 1), int32_t(h)))
                        break;
                }
            }
            else
            {
                DestColor color;
                color.table = fPColorTable;
                color.count = fColorTableNumEntries;
                if (fBitfield)
                    color.masks = MaskSet(*fBitfield);
                color.fast = masksAre(fBitfield, 0x7C00, 0x03E0, 0x1F)   ? 1
                             : masksAre(fBitfield, 0xF800, 0x07E0, 0x1F) ? 2
                                                                         : 0;
                // Room for a complete source row, since DecodeScanline is given no column range.
                // That is also why pixels are picked at SrcX + x rather than at x.
                std::vector<TRGB> buffer(size_t(Src->GetDecodeScanSize() / 3 + 2));
                for (int64_t i = 0; i < h; ++i)
                {
                    Src->DecodeScanline(uint32_t(SrcY + i), buffer.data());
                    uint8_t* d = GetScanline(int32_t(DstY + i));
                    for (int64_t x = 0; x < w; ++x)
                        putColor<V>(d, uint32_t(DstX + x), buffer[size_t(SrcX + x)], color);
                    if (fOnProgress && !fOnProgress(this, int32_t(i + 1), int32_t(h)))
                        break;
                }
            }
        }
        catch (const std::bad_alloc&)
        {
        }
        // Reached after success, after a stop by the handler and after a failed allocation alike.
        Changed();
    }
}

// Checks the request, computes the scale and cuts both rectangles to their images. False does not
// always mean failure: a request of equal sizes is finished here by the plain blit, and the caller
// must then do nothing more.
bool TDibImage::InternalVerifyAndClipStretchBlt(TDibImage* Src, int32_t SrcX, int32_t SrcY, int32_t SrcWidth,
                                                int32_t SrcHeight, int32_t DstX, int32_t DstY,
                                                int32_t DstWidth, int32_t DstHeight, TRect& SrcRect,
                                                TRect& DstRect, double& XRatio, double& YRatio)
{
    if (!GetIsImageAssigned() || !Src || !Src->GetIsImageAssigned() || GetWidth() == 0 || GetHeight() == 0 ||
        Src->GetWidth() == 0 || Src->GetHeight() == 0 || SrcWidth < 1 || SrcHeight < 1 || DstWidth < 1 ||
        DstHeight < 1)
        return false;
    if (SrcWidth == DstWidth && SrcHeight == DstHeight)
    {
        BltDibToDib(Src, SrcX, SrcY, DstX, DstY, uint32_t(SrcWidth), uint32_t(SrcHeight));
        return false;
    }
    // The ratios come from the sizes as requested, before clipping, so a partly visible stretch
    // keeps its scale. A source width of 100 onto a destination width of 50 gives 2.0.
    XRatio = double(SrcWidth) / double(DstWidth);
    YRatio = double(SrcHeight) / double(DstHeight);
    // Edges are passed as 64-bit sums because origin plus size can exceed the 32-bit range. Once
    // limited to 0 and the image size they fit again. An empty intersection gives false.
    const auto intersect = [](int64_t l, int64_t t, int64_t r, int64_t b, int64_t w, int64_t h, TRect& out)
    {
        out.Left = int32_t(std::max<int64_t>(l, 0));
        out.Top = int32_t(std::max<int64_t>(t, 0));
        out.Right = int32_t(std::min<int64_t>(r, w));
        out.Bottom = int32_t(std::min<int64_t>(b, h));
        return out.Left < out.Right && out.Top < out.Bottom;
    };
    return intersect(SrcX, SrcY, int64_t(SrcX) + SrcWidth, int64_t(SrcY) + SrcHeight, Src->GetWidth(),
                     Src->GetHeight(), SrcRect) &&
           intersect(DstX, DstY, int64_t(DstX) + DstWidth, int64_t(DstY) + DstHeight, GetWidth(), GetHeight(),
                     DstRect);
}

template <Variant V>
void TDibImage::StretchBltDibToDibT(TDibImage* Src, int32_t SrcX, int32_t SrcY, int32_t SrcWidth,
                                    int32_t SrcHeight, int32_t DstX, int32_t DstY, int32_t DstWidth,
                                    int32_t DstHeight)
{
    if constexpr (V == Variant::Nil)
        return;
    else
    {
        TRect srcRect, dstRect;
        double xRatio = 0, yRatio = 0;
        if (!InternalVerifyAndClipStretchBlt(Src, SrcX, SrcY, SrcWidth, SrcHeight, DstX, DstY, DstWidth,
                                             DstHeight, srcRect, dstRect, xRatio, yRatio))
            return;
        try
        {
            if (Src->GetIsDibCompressed())
                Src->UnCompress();
            // No test for equal bit or nibble position is needed here, since copyPixel handles
            // each column separately.
            const bool raw = CanCopyRaw<V>(Src);
            // A 24-bit row already has the layout of TRGB, so it can be read in place without a
            // decoding buffer.
            const bool src24 = Src->fVariant == Variant::V24;
            DestColor color;
            color.table = fPColorTable;
            color.count = fColorTableNumEntries;
            color.exactFirst = true;
            if (fBitfield)
                color.masks = MaskSet(*fBitfield);
            color.fast = masksAre(fBitfield, 0x7C00, 0x03E0, 0x1F)   ? 1
                         : masksAre(fBitfield, 0xF800, 0x07E0, 0x1F) ? 2
                                                                     : 0;
            // Columns counted from the unclipped rectangle's edge, so a clipped stretch shows the
            // same pixels as the visible part of the unclipped one.
            const int64_t cutX = int64_t(dstRect.Left) - DstX, cutY = int64_t(dstRect.Top) - DstY;
            const int32_t columns = dstRect.Right - dstRect.Left, rows = dstRect.Bottom - dstRect.Top;
            // The column mapping is the same for every row, so it is worked out once.
            std::vector<int32_t> sourceColumn(static_cast<size_t>(columns));
            for (int32_t v = 0; v < columns; ++v)
            {
                // With DstX = -4 and a ratio of 0.5, the first visible column has cutX = 4 and
                // takes source column SrcX + 2. Columns that fall outside the clipped source
                // become -1, and the row loops leave those destination pixels untouched.
                const int64_t s = SrcX + int64_t(std::trunc(double(cutX + v) * xRatio));
                sourceColumn[size_t(v)] = (s >= srcRect.Left && s < srcRect.Right) ? int32_t(s) : -1;
            }
            std::vector<TRGB> buffer;
            if (!raw && !src24)
                buffer.resize(size_t(Src->GetDecodeScanSize() / 3 + 2));
            for (int32_t m = 0; m < rows; ++m)
            {
                const int64_t t = SrcY + int64_t(std::trunc(double(cutY + m) * yRatio));
                // A row without a source row is left as it is, and the progress handler is not
                // called for it.
                if (t < srcRect.Top || t >= srcRect.Bottom)
                    continue;
                const uint8_t* s = Src->GetScanline(int32_t(t));
                uint8_t* d = GetScanline(dstRect.Top + m);
                if (raw)
                {
                    for (int32_t v = 0; v < columns; ++v)
                        if (sourceColumn[size_t(v)] >= 0)
                            copyPixel<V>(s, uint32_t(sourceColumn[size_t(v)]), d, uint32_t(dstRect.Left + v));
                }
                else
                {
                    const TRGB* pixels = reinterpret_cast<const TRGB*>(s);
                    if (!src24)
                    {
                        Src->DecodeScanline(uint32_t(t), buffer.data());
                        pixels = buffer.data();
                    }
                    for (int32_t v = 0; v < columns; ++v)
                        if (sourceColumn[size_t(v)] >= 0)
                            putColor<V>(d, uint32_t(dstRect.Left + v), pixels[sourceColumn[size_t(v)]],
                                        color);
                }
                if (fOnProgress && !fOnProgress(this, m + 1, rows))
                    break;
            }
        }
        catch (const std::bad_alloc&)
        {
        }
        Changed();
    }
}

// Turn 1 is a quarter clockwise, 2 a half turn, and any other value a quarter counterclockwise.
// The pixels go into a second image, because writing in place would overwrite pixels not yet read.
template <Variant V> void TDibImage::RotateDibT(int turn)
{
    if constexpr (V == Variant::Nil)
    {
        (void)turn;
        return;
    }
    else
    {
        if (!GetIsImageAssigned() || GetWidth() == 0 || GetHeight() == 0)
            return;
        const BITMAPINFOHEADER h = *fInfoHeader;
        const int32_t W = GetWidth(), H = GetHeight();
        const bool quarter = turn != 2;
        const int32_t newWidth = quarter ? H : W;
        // The sign of the height carries the row order, so a top-down image stays top-down after
        // its sides are swapped.
        const int32_t newHeight = quarter ? (h.biHeight < 0 ? -W : W) : h.biHeight;
        TDibImage temp;
        // If the second image cannot be created, this one remains unchanged.
        if (!temp.NewDIB(uint32_t(newWidth), newHeight, h.biBitCount, h.biCompression, h.biClrUsed,
                         h.biSizeImage, false, this))
            return;
        for (int32_t y = 0; y < H; ++y)
        {
            const uint8_t* s = GetScanline(y);
            for (int32_t x = 0; x < W; ++x)
            {
                int32_t tx, ty;
                if (turn == 1)
                {
                    // In an image 3 wide and 2 high, the top-left pixel goes to column 2 - 1 - 0 =
                    // 1, row 0, which is the top-right corner of the 2 by 3 result.
                    tx = H - 1 - y;
                    ty = x;
                }
                else if (turn == 2)
                {
                    tx = W - 1 - x;
                    ty = H - 1 - y;
                }
                else
                {
                    tx = y;
                    ty = W - 1 - x;
                }
                copyPixel<V>(s, uint32_t(x), temp.GetScanline(ty), uint32_t(tx));
            }
            if (fOnProgress && !fOnProgress(this, y + 1, H))
                break;
        }
        // A quarter turn changes the dimensions, so the whole image is replaced. A half turn keeps
        // them, so it is enough to copy the pixels back into the existing buffer.
        if (quarter)
            AssignDIBImage(&temp);
        else
        {
            std::memcpy(fBits, temp.fBits, size_t(std::min(fBitsSize, temp.fBitsSize)));
            Changed();
        }
    }
}

// The three fixed 24-bit rotations do not check the depth. They move three bytes per pixel, so the
// image must really be 24-bit.
void TDibImage::Rotate90Dib24()
{
    RotateDibT<Variant::V24>(1);
}

void TDibImage::Rotate180Dib24()
{
    RotateDibT<Variant::V24>(2);
}

void TDibImage::Rotate270Dib24()
{
    RotateDibT<Variant::V24>(3);
}

// The template bodies live in this source file, so other units can link only to the instances
// created here. A format added to Variant needs its own line below.
#define MX_INSTANTIATE(V)                                                                                    \
    template void TDibImage::BltDibToDibT<Variant::V>(TDibImage*, int32_t, int32_t, int32_t, int32_t,        \
                                                      uint32_t, uint32_t);                                   \
    template void TDibImage::StretchBltDibToDibT<Variant::V>(TDibImage*, int32_t, int32_t, int32_t, int32_t, \
                                                             int32_t, int32_t, int32_t, int32_t);            \
    template void TDibImage::RotateDibT<Variant::V>(int);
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
