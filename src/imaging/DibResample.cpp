// Trapezoid cut-out with nearest-neighbour resampling, and the box blur.
#include "imaging/Dib.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

// Bottom receives the smallest y and Top the largest. With no points the box keeps its old
// contents.
void Gx_GetRRBBox(const GxFloatPt* points, uint32_t Count, GxFloatRRect& box)
{
    if (Count == 0)
        return;
    box = GxFloatRRect{points[0].x, points[0].y, points[0].x, points[0].y};
    for (uint32_t i = 1; i < Count; ++i)
    {
        box.Left = std::min(box.Left, points[i].x);
        box.Right = std::max(box.Right, points[i].x);
        box.Bottom = std::min(box.Bottom, points[i].y);
        box.Top = std::max(box.Top, points[i].y);
    }
}

// Turns a polygon into horizontal spans, appended to spans in order of rising y, and returns how
// many were added. On entry intRect is the area of interest, on return the polygon's bounding box.
// That area only serves to reject polygons lying wholly outside; the spans themselves are not
// clipped to it.
uint32_t ScanConvertSimplePoly(const GxFloatPt* points, uint32_t Count, GxFloatRRect& floatBox,
                               GxIntRect& intRect, GxIntSize& size, std::vector<GxIntScanSpan>& spans)
{
    if (Count == 0)
        return 0;
    Gx_GetRRBBox(points, Count, floatBox);
    // Saved because the next statement overwrites intRect.
    const GxIntRect clip = intRect;
    intRect = GxIntRect{GxInt(std::trunc(floatBox.Left)), GxInt(std::trunc(floatBox.Bottom)),
                        GxInt(std::trunc(floatBox.Right)), GxInt(std::trunc(floatBox.Top))};
    // A plain difference of the truncated edges: x from 10.2 to 50.7 gives a width of 40.
    size = GxIntSize{intRect.Right - intRect.Left, intRect.Bottom - intRect.Top};
    if (intRect.Right < clip.Left || intRect.Left > clip.Right || intRect.Bottom < clip.Top ||
        intRect.Top > clip.Bottom)
        return 0;
    // The row of the upper edge is left out and that of the lower one included: for y from just
    // above 10 to just above 50, rows 11 to 50 are scanned.
    const GxInt firstRow = GxInt(std::trunc(floatBox.Bottom)) + 1, lastRow = GxInt(std::trunc(floatBox.Top));
    const size_t before = spans.size();
    std::vector<GxInt> crossings;
    crossings.reserve(8);
    for (GxInt y = firstRow; y <= lastRow; ++y)
    {
        crossings.clear();
        for (uint32_t i = 0; i < Count; ++i)
        {
            // Edges from the last point to the first, then from each point to the next.
            const GxFloatPt& p = points[i == 0 ? Count - 1 : i - 1];
            const GxFloatPt& q = points[i];
            // A corner lying exactly on a row counts as below or above, never both, so it is not
            // counted twice. An edge with equal y at both ends never passes the test, which also
            // keeps the division from meeting zero. From (0,0) to (10,20), row 5 is crossed at
            // 2.5, stored as 2.
            if ((p.y > y) != (q.y > y))
                crossings.push_back(GxInt(std::trunc((y - p.y) / (q.y - p.y) * (q.x - p.x) + p.x)));
        }
        if (crossings.empty() || crossings.size() % 2 != 0)
            continue;
        // Sorted crossings alternate between entering and leaving the polygon: 3, 9, 15, 20 gives
        // the spans 3 to 9 and 15 to 20.
        std::sort(crossings.begin(), crossings.end());
        for (size_t k = 0; k + 1 < crossings.size(); k += 2)
            spans.push_back(GxIntScanSpan{0, y, crossings[k], crossings[k + 1]});
    }
    // The vector may have held spans before the call, so only the new ones are counted.
    return uint32_t(spans.size() - before);
}

// Copies the pixels inside the four corners onto black, then scales their bounding box to the new
// size. The caller owns the returned image; null means nothing was produced. An RLE image is
// expanded in place along the way.
TDibImage* TDibImage::NewDIBFromDIBClippedToTrapizoidAndResampled(const TPoint& ptLowerLeft,
                                                                  const TPoint& ptUpperLeft,
                                                                  const TPoint& ptUpperRight,
                                                                  const TPoint& ptLowerRight,
                                                                  int32_t NewWidth, int32_t NewHeight)
{
    if (!GetIsImageAssigned() || GetWidth() < 1)
        return nullptr;
    // The result is not checked, because false is also returned when there was nothing to expand.
    InternalUnCompress();
    const int32_t W = GetWidth(), H = GetHeight();
    if (H < 1 || fVariant == Variant::Nil)
        return nullptr;
    try
    {
        // The corners are nudged apart in y so that no edge is exactly horizontal on a row.
        const GxFloatPt polygon[5] = {{double(ptLowerLeft.x), ptLowerLeft.y + GX_EPSILON},
                                      {double(ptUpperLeft.x), ptUpperLeft.y + GX_EPSILON},
                                      {double(ptUpperRight.x), ptUpperRight.y + 2 * GX_EPSILON},
                                      {double(ptLowerRight.x), ptLowerRight.y + 3 * GX_EPSILON},
                                      {double(ptLowerLeft.x), ptLowerLeft.y + GX_EPSILON}};
        GxFloatRRect floatBox{};
        GxIntRect box{0, 0, W, H};
        GxIntSize size{};
        std::vector<GxIntScanSpan> spans;
        if (ScanConvertSimplePoly(polygon, 5, floatBox, box, size, spans) == 0 || size.width < 1 ||
            size.height < 1)
            return nullptr;
        const BITMAPINFOHEADER h = *fInfoHeader;
        TDibImage work;
        if (!work.NewDIB(uint32_t(W), H, h.biBitCount, h.biCompression, h.biClrUsed, 0, false, this))
            return nullptr;
        // Sizes are given in bytes; dividing by 3 and adding 2 yields enough whole TRGB elements
        // despite the rounding.
        std::vector<TRGB> source(size_t(GetDecodeScanSize() / 3 + 2)),
            target(size_t(work.GetDecodeScanSize() / 3 + 2));
        // Row whose pixels are waiting in target, or -1 while there is none.
        int32_t currentRow = -1;
        const size_t count = spans.size();
        for (size_t i = 0; i < count; ++i)
        {
            const GxIntScanSpan& span = spans[i];
            // Every span that touches the picture is copied, clipped to it.
            if (span.y >= 0 && span.y < H && span.x1 <= W - 1 && span.x2 >= 0)
            {
                // Several spans may share a row, so they are gathered in target and encoded once,
                // when the next row begins. This relies on the spans arriving sorted by y.
                if (span.y != currentRow)
                {
                    if (currentRow >= 0)
                        work.EncodeScanline(uint32_t(currentRow), target.data());
                    DecodeScanline(uint32_t(span.y), source.data());
                    currentRow = span.y;
                    // Everything between and beside the spans comes out black.
                    std::fill(target.begin(), target.end(), TRGB{0, 0, 0});
                }
                // A span from -5 to 20 in a picture 16 pixels wide becomes 0 to 15. Both ends are
                // inclusive, hence the + 1 in the copy.
                const int32_t x1 = std::max(span.x1, 0), x2 = std::min(span.x2, W - 1);
                std::copy(source.begin() + x1, source.begin() + x2 + 1, target.begin() + x1);
            }
            // Asked at every 64th span. A stop ends only the copying; the result is still built
            // from the rows done so far.
            if (fOnProgress && i % 64 == 0 && !fOnProgress(this, int32_t(i), int32_t(count - 1)))
                break;
        }
        // The last row has no successor to trigger its encoding.
        if (currentRow >= 0)
            work.EncodeScanline(uint32_t(currentRow), target.data());
        if (fOnProgress)
            fOnProgress(this, int32_t(count - 1), int32_t(count - 1));
        // If either requested dimension is below 1, both are ignored and the bounding box keeps
        // its size.
        const int32_t outWidth = (NewWidth < 1 || NewHeight < 1) ? size.width : NewWidth;
        const int32_t outHeight = (NewWidth < 1 || NewHeight < 1) ? size.height : NewHeight;
        auto result = std::make_unique<TDibImage>();
        if (!result->NewDIB(uint32_t(outWidth), outHeight, h.biBitCount, h.biCompression, h.biClrUsed, 0,
                            false, this))
            return nullptr;
        result->StretchBltDibToDib(&work, box.Left, box.Top, size.width, size.height, 0, 0, outWidth,
                                   outHeight);
        // Until this point the unique_ptr frees the image on every early exit.
        return result.release();
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

namespace
{

// One box pass over n samples spaced step bytes apart, repeating the edge samples beyond both
// ends; linear in n whatever the radius.
void boxPass(const uint8_t* in, uint8_t* out, int64_t n, int64_t step, int32_t radius, double reciprocal)
{
    // Positions outside 0 to n - 1 read the nearest edge sample, so the window can hang over both
    // ends.
    const auto at = [&](int64_t i) { return int64_t(in[std::clamp<int64_t>(i, 0, n - 1) * step]); };
    // The window around sample 0, 2 * radius + 1 values wide. For 10, 20, 30 and radius 1 this is
    // 10 + 10 + 20 = 40.
    int64_t sum = 0;
    for (int64_t i = -radius; i <= radius; ++i)
        sum += at(i);
    for (int64_t x = 0; x < n; ++x)
    {
        // Rounds to nearest; the example gives 13, 20 and 27. reciprocal has to be 1 / (2 * radius
        // + 1) for this to be a mean.
        const double v = std::floor(double(sum) * reciprocal + 0.5);
        out[x * step] = uint8_t(std::clamp(v, 0.0, 255.0));
        // Slides the window by one: the sample entering on the right is added, the one leaving on
        // the left subtracted. The sum is an integer and so gathers no rounding error. in and out
        // must be different memory, as samples already passed are read again.
        sum += at(x + radius + 1) - at(x - radius);
    }
}

} // namespace

int32_t TDibImage::BoxBlur4_24(uint32_t width, uint32_t height, int32_t radius)
{
    return BoxBlurInPlace(width, height, radius, 3);
}

int32_t TDibImage::BoxBlur4_32(uint32_t width, uint32_t height, int32_t radius)
{
    return BoxBlurInPlace(width, height, radius, 4);
}

// Works directly on fBits, which must hold uncompressed rows of 3 or 4 bytes per pixel. Returns 0,
// with the pixels untouched, if the work block cannot be had.
int32_t TDibImage::BoxBlurInPlace(uint32_t width, uint32_t height, int32_t radius, uint32_t bytesPerPixel)
{
    auto* work = static_cast<uint8_t*>(GetMemWin(fBitsSize));
    if (!work)
        return 0;
    // The radius is held below both dimensions and is the same in both directions: 50 on a picture
    // of 100 by 20 becomes 19.
    if (radius >= int32_t(width))
        radius = int32_t(width) - 1;
    if (radius >= int32_t(height))
        radius = int32_t(height) - 1;
    const double reciprocal = 1.0 / (2.0 * radius + 1.0);
    const int64_t stride = int64_t(fBytesPerScanLine);
    // Memory rows in storage order: the blur is symmetric, so bottom-up storage needs no care.
    for (uint32_t channel = 0; channel < 3; ++channel)
    {
        // Columns go from fBits to work, then rows from work back to fBits, so the result ends in
        // place without a further copy. Only three channels are processed; the fourth byte of a
        // 32-bit pixel keeps its value.
        for (uint32_t x = 0; x < width; ++x)
            boxPass(fBits + x * bytesPerPixel + channel, work + x * bytesPerPixel + channel, height, stride,
                    radius, reciprocal);
        for (uint32_t y = 0; y < height; ++y)
            boxPass(work + y * stride + channel, fBits + y * stride + channel, width, bytesPerPixel, radius,
                    reciprocal);
    }
    FreeMemWin(work);
    return 1;
}

// Pictures of 24 or 32 bits are blurred directly and workBits is not used. Other formats are
// copied to a temporary image of workBits depth, blurred there and written back. Sides under 5
// pixels and negative radii are refused; a radius of 0 is accepted.
bool TDibImage::BoxBlur4(int32_t BlurRadius, uint32_t workBits)
{
    if (!fInfoHeader || !fInfo || !fBits || GetWidth() < 5 || GetHeight() < 5 || BlurRadius < 0)
        return false;
    const uint32_t width = uint32_t(GetWidth()), height = uint32_t(GetHeight());
    if (fInfoHeader->biCompression == BI_RGB &&
        (fInfoHeader->biBitCount == 24 || fInfoHeader->biBitCount == 32))
    {
        const int32_t ok = fInfoHeader->biBitCount == 24 ? BoxBlur4_24(width, height, BlurRadius)
                                                         : BoxBlur4_32(width, height, BlurRadius);
        Changed();
        return ok != 0;
    }
    // Rows of an RLE image cannot be rewritten one by one, so it is expanded before the copy.
    if (GetIsDibCompressed() && !InternalUnCompress())
        return false;
    TDibImage work;
    if (!work.NewDIB(width, int32_t(height), workBits, BI_RGB, 0, 0, false, nullptr))
        return false;
    try
    {
        // One buffer serves both images, so it takes the larger of their row sizes.
        std::vector<TRGB> row(size_t(std::max(GetDecodeScanSize(), work.GetDecodeScanSize()) / 3 + 2));
        for (uint32_t y = 0; y < height; ++y)
        {
            DecodeScanline(y, row.data());
            work.EncodeScanline(y, row.data());
        }
        const int32_t ok = workBits == 24 ? work.BoxBlur4_24(width, height, BlurRadius)
                                          : work.BoxBlur4_32(width, height, BlurRadius);
        // Nothing has been written back yet, so the pixels of this image are still unblurred.
        if (!ok)
            return false;
        {
            HandlerAside aside(*this);
            for (uint32_t y = 0; y < height; ++y)
            {
                // Goes through TRGB so that EncodeScanline can store the row in this image's own
                // format.
                work.DecodeScanline(y, row.data());
                EncodeScanline(y, row.data());
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    Changed();
    return true;
}

// The 32-bit work image takes four bytes per pixel; the choice matters only for pictures that are
// not already 24 or 32 bits.
int32_t TDibImage::BoxBlur4Fast(int32_t BlurRadius)
{
    return BoxBlur4(BlurRadius, 32) ? 1 : 0;
}

// Same as BoxBlur4Fast with three bytes per pixel in the work image.
int32_t TDibImage::BoxBlur4ConserveMem(int32_t BlurRadius)
{
    return BoxBlur4(BlurRadius, 24) ? 1 : 0;
}
