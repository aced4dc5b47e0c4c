// Scan conversion, trapezoid cut-out and box blur.
#include "imaging/Dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{

TEST(DibScan, SquareGivesOneSpanPerCrossedRow)
{
    const GxFloatPt square[4] = {{0, 0}, {0, 2}, {2, 2}, {2, 0}};
    GxFloatRRect box{};
    GxIntRect rect{0, 0, 10, 10};
    GxIntSize size{};
    std::vector<GxIntScanSpan> spans;
    // Rows that only touch corners give no span: with corners at y = 0 and 2, row 1 is left. rect
    // goes in as the clip area and comes back as the polygon's own box, which is why it is set
    // anew before each call.
    ASSERT_EQ(ScanConvertSimplePoly(square, 4, box, rect, size, spans), 1u);
    EXPECT_EQ(spans[0].y, 1);
    EXPECT_EQ(spans[0].x1, 0);
    EXPECT_EQ(spans[0].x2, 2);
    EXPECT_EQ(size.width, 2);

    const double e = GX_EPSILON;
    // The small shift takes the corners off the whole rows, to just above 0 and just above 2, so
    // rows 1 and 2 are now crossed. The first point is repeated at the end, which adds no span.
    const GxFloatPt nudged[5] = {{0, 0 + e}, {0, 2 + e}, {2, 2 + 2 * e}, {2, 0 + 3 * e}, {0, 0 + e}};
    spans.clear();
    rect = GxIntRect{0, 0, 10, 10};
    ASSERT_EQ(ScanConvertSimplePoly(nudged, 5, box, rect, size, spans), 2u);
    EXPECT_EQ(spans[0].y, 1);
    EXPECT_EQ(spans[1].y, 2);

    const GxFloatPt left[4] = {{-20, 0}, {-20, 2}, {-18, 2}, {-18, 0}};
    spans.clear();
    rect = GxIntRect{0, 0, 10, 10};
    EXPECT_EQ(ScanConvertSimplePoly(left, 4, box, rect, size, spans), 0u);
    // No span does not mean no result: the box and size are still filled in, here left of the clip
    // area.
    EXPECT_EQ(rect.Left, -20);
    EXPECT_EQ(size.height, 2);
}

TEST(DibTrapezoid, CutOutIsBlackOutsideAndResampled)
{
    TDibImage image;
    ASSERT_TRUE(image.NewDIB(8, 8, 24, BI_RGB, 0, 0, false, nullptr));
    std::memset(image.Bits(), 0xC8, image.BitsSize());
    // A triangle-like quadrilateral: the left half of the box is inside on lower rows only.
    std::unique_ptr<TDibImage> out(
        image.NewDIBFromDIBClippedToTrapizoidAndResampled({0, 6}, {3, 1}, {4, 1}, {7, 6}, 0, 0));
    ASSERT_TRUE(out);
    // The box spans x 0 to 7 and y 1 to 6, hence 7 x 5; passing 0, 0 as the size keeps it. The
    // caller owns the returned image.
    EXPECT_EQ(out->GetWidth(), 7);
    EXPECT_EQ(out->GetHeight(), 5);
    EXPECT_EQ(out->GetScanline(0)[0], 0);        // box row 1 is never scanned: black
    EXPECT_EQ(out->GetScanline(4)[3 * 3], 0xC8); // centre of the lowest row: inside
    EXPECT_EQ(out->GetScanline(1)[0], 0);        // left corner of an upper row: outside

    std::unique_ptr<TDibImage> big(
        image.NewDIBFromDIBClippedToTrapizoidAndResampled({0, 6}, {3, 1}, {4, 1}, {7, 6}, 14, 10));
    ASSERT_TRUE(big);
    EXPECT_EQ(big->GetWidth(), 14);
    EXPECT_EQ(big->GetHeight(), 10);

    EXPECT_EQ(image.NewDIBFromDIBClippedToTrapizoidAndResampled({2, 2}, {2, 2}, {2, 2}, {2, 2}, 5, 5),
              nullptr);
}

TEST(DibBlur, BoxMeansWithRepeatedEdges)
{
    TDibImage image;
    ASSERT_TRUE(image.NewDIB(5, 5, 24, BI_RGB, 0, 0, false, nullptr));
    for (int y = 0; y < 5; ++y)
        std::memset(image.GetScanline(y) + 6, 90, 3);
    TDibImage original;
    original.AssignDIBImage(&image);
    ASSERT_EQ(image.BoxBlur4Fast(0), 1);
    EXPECT_TRUE(image.AreDibImagesEqual(&original));
    ASSERT_EQ(image.BoxBlur4Fast(1), 1);
    for (int y = 0; y < 5; ++y)
    {
        const uint8_t* row = image.GetScanline(y);
        // The window of radius 1 is 3 wide, so the column of 90 gives 90 / 3 = 30 in its own place
        // and in both neighbours. The rows are alike, so blurring down the picture changes
        // nothing.
        const int expected[5] = {0, 30, 30, 30, 0};
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(row[3 * x + 1], expected[x]) << x << "," << y;
    }

    TDibImage narrow;
    ASSERT_TRUE(narrow.NewDIB(4, 100, 24, BI_RGB, 0, 0, false, nullptr));
    // Radius 1 works on 5 columns but not on 4; the height of 100 does not help.
    EXPECT_EQ(narrow.BoxBlur4Fast(1), 0);
    EXPECT_EQ(image.BoxBlur4Fast(-1), 0);
}

TEST(DibBlur, PaletteImagesBlurThroughAWorkImage)
{
    for (bool fast : {true, false})
    {
        SCOPED_TRACE(fast);
        TDibImage image;
        ASSERT_TRUE(image.NewDIB(6, 6, 8, BI_RGB, 3, 0, false, nullptr));
        image.ColorTable()[0] = RGBQUAD{0, 0, 0, 0};
        image.ColorTable()[1] = RGBQUAD{255, 255, 255, 0};
        image.ColorTable()[2] = RGBQUAD{128, 128, 128, 0};
        for (int y = 0; y < 6; ++y)
            image.GetScanline(y)[3] = 1; // one white column
        // The mean 85 is 43 away from grey 128 but 85 from black, so it maps to entry 2. Both blur
        // routines must agree on it.
        ASSERT_EQ(fast ? image.BoxBlur4Fast(1) : image.BoxBlur4ConserveMem(1), 1);
        // The column and its neighbours become a third of white (85), nearest to the grey
        // entry; columns farther away stay black.
        EXPECT_EQ(image.GetScanline(2)[3], 2);
        EXPECT_EQ(image.GetScanline(2)[2], 2);
        EXPECT_EQ(image.GetScanline(2)[0], 0);
        EXPECT_EQ(image.GetBitsPerPixel(), 8u);
    }
}

} // namespace
