// Blit, nearest-neighbour stretch and rotations.
#include "imaging/Dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// A one-row or small 8-bit image whose pixel (x, y) is the index x + 16 y, with a grey ramp,
// so every stretched pixel names its source.
void makeIndexed(TDibImage& image, uint32_t width, int32_t height)
{
    // A positive height makes a bottom-up image and a negative one a top-down image, as in the BMP
    // format.
    ASSERT_TRUE(image.NewDIB(width, height, 8, BI_RGB, 256, 0, false, nullptr));
    for (uint32_t i = 0; i < 256; ++i)
        image.ColorTable()[i] = RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0};
    // GetScanline counts from the top row in either orientation. Values stay distinct up to 16
    // columns and 16 rows; beyond that they repeat or wrap in the byte.
    for (int y = 0; y < std::abs(height); ++y)
        for (uint32_t x = 0; x < width; ++x)
            image.GetScanline(y)[x] = uint8_t(x + 16 * y);
}

// Takes the first byte of each pixel only, which for 8-bit images is the whole index.
std::vector<int> rowOf(const TDibImage& image, int y, int bytesPerPixel = 1)
{
    std::vector<int> out;
    for (int x = 0; x < image.GetWidth(); ++x)
        out.push_back(image.GetScanline(y)[x * bytesPerPixel]);
    return out;
}

// columns[i] is the source column expected at target column i.
struct StretchCase
{
    uint32_t from, to;
    std::vector<int> columns;
};

TEST(DibStretch, NearestNeighbourIndexMaps)
{
    // Column i takes source column i * from / to, rounded down. From 10 to 7, column 2 gives 20 /
    // 7 = 2.86 and so 2; rounding to the nearest would give 3.
    const StretchCase cases[] = {
        {3, 9, {0, 0, 0, 1, 1, 1, 2, 2, 2}},
        {10, 7, {0, 1, 2, 4, 5, 7, 8}},
        {7, 10, {0, 0, 1, 2, 2, 3, 4, 4, 5, 6}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        TDibImage source, target;
        makeIndexed(source, c.from, 1);
        ASSERT_TRUE(target.NewDIB(c.to, 1, 8, BI_RGB, 0, 0, false, &source));
        target.StretchBltDibToDib(&source, 0, 0, int32_t(c.from), 1, 0, 0, int32_t(c.to), 1);
        EXPECT_EQ(rowOf(target, 0), c.columns);
    }
}

TEST(DibStretch, HalvingTakesEverySecondPixelAcrossFormats)
{
    // 24-bit source into 24-bit and into 32-bit targets: (x, y) takes source (2x, 2y).
    TDibImage source;
    ASSERT_TRUE(source.NewDIB(8, 8, 24, BI_RGB, 0, 0, false, nullptr));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            reinterpret_cast<TRGB*>(source.GetScanline(y))[x] = TRGB{uint8_t(x), uint8_t(y), 200};
    for (uint32_t bits : {24u, 32u})
    {
        SCOPED_TRACE(bits);
        TDibImage target;
        // The negative height makes the target top-down while the source is bottom-up, so the
        // stretch has to match rows by position in the picture, not in memory.
        ASSERT_TRUE(target.NewDIB(4, -4, bits, BI_RGB, 0, 0, false, nullptr));
        int changes = 0;
        // Set after NewDIB so that only the stretch is counted. The expected count is one for the
        // whole call, not one for each row.
        target.SetOnChange([&](TDibImage*) { ++changes; });
        target.StretchBltDibToDib(&source, 0, 0, 8, 8, 0, 0, 4, 4);
        EXPECT_EQ(changes, 1);
        const uint32_t n = bits / 8;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                // Target pixel (3, 1) must hold source pixel (6, 2), that is the bytes 6, 2, 200.
                // A fourth byte, where there is one, is not looked at here.
                const uint8_t* p = target.GetScanline(y) + x * n;
                EXPECT_EQ(p[0], 2 * x);
                EXPECT_EQ(p[1], 2 * y);
                EXPECT_EQ(p[2], 200);
            }
    }
}

TEST(DibStretch, RowsAboveTheSourceStayAndBadSizesDoNothing)
{
    TDibImage source, target;
    makeIndexed(source, 4, 4);
    ASSERT_TRUE(target.NewDIB(4, 8, 8, BI_RGB, 0, 0, false, &source));
    // The source's largest value is 3 + 16 * 3 = 51, so 0xEE can only be a byte that the stretch
    // left alone.
    std::memset(target.Bits(), 0xEE, target.BitsSize());
    // Four source rows over eight target rows: row y takes -2 + y / 2 rounded down, so the first
    // four fall above the source and are skipped rather than filled from its edge.
    target.StretchBltDibToDib(&source, 0, -2, 4, 4, 0, 0, 4, 8);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(target.GetScanline(y)[0], 0xEE) << y; // source rows -2, -2, -1, -1
    EXPECT_EQ(target.GetScanline(4)[0], 0);             // source row 0
    EXPECT_EQ(target.GetScanline(6)[1], 17);            // source row 1

    int changes = 0;
    target.SetOnChange([&](TDibImage*) { ++changes; });
    // A zero target width and then a negative source width. The negative one does not mirror the
    // picture, as it can in GDI's StretchBlt; both calls return without signalling a change.
    target.StretchBltDibToDib(&source, 0, 0, 4, 4, 0, 0, 0, 4);
    target.StretchBltDibToDib(&source, 0, 0, -4, 4, 0, 0, 4, 4);
    EXPECT_EQ(changes, 0);
}

TEST(DibBlit, ClippingAndProgress)
{
    TDibImage source, target;
    makeIndexed(source, 8, 10);
    ASSERT_TRUE(target.NewDIB(8, 10, 8, BI_RGB, 0, 0, false, &source));
    // The three columns left of the source are cut off and the target start moves along with them:
    // columns 3 to 7 receive source 0 to 4, and the first three keep the zeros of a new image.
    target.BltDibToDib(&source, -3, 0, 0, 0, 8, 1);
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0, 1, 2, 3, 4}), rowOf(target, 0));

    int changes = 0;
    target.SetOnChange([&](TDibImage*) { ++changes; });
    target.BltDibToDib(&source, 9, 0, 0, 0, 2, 2); // beyond the source
    target.BltDibToDib(&source, 8, 0, 0, 0, 2, 2); // clipped to nothing
    target.BltDibToDib(&source, 0, 0, 0, 0, 0, 2);
    EXPECT_EQ(changes, 0);

    TDibImage stopped;
    ASSERT_TRUE(stopped.NewDIB(8, 10, 8, BI_RGB, 0, 0, false, &source));
    // Returning false stops the copy. The first report comes with done = 1, so exactly one row is
    // written.
    stopped.SetOnProgress([](TDibImage*, int32_t done, int32_t) { return done < 1; });
    stopped.SetOnChange([&](TDibImage*) { ++changes; });
    stopped.BltDibToDib(&source, 0, 1, 0, 1, 8, 9);
    // Row 1, column 2 holds 2 + 16 = 18. Row 2 would hold 34 had the copy gone on, and the change
    // is still signalled for the part that was written.
    EXPECT_EQ(stopped.GetScanline(1)[2], 18);
    EXPECT_EQ(stopped.GetScanline(2)[2], 0);
    EXPECT_EQ(changes, 1);
}

TEST(DibBlit, BottomUpOntoTopDownGoesRowByRow)
{
    // The two images store their rows in opposite order, so copying the pixel memory as one block
    // would turn the picture upside down.
    TDibImage source, target;
    makeIndexed(source, 4, 3);
    ASSERT_TRUE(target.NewDIB(4, -3, 8, BI_RGB, 0, 0, false, &source));
    target.BltDibToDib(&source, 0, 0, 0, 0, 4, 3);
    for (int y = 0; y < 3; ++y)
        EXPECT_EQ(rowOf(target, y), rowOf(source, y));
}

TEST(DibBlit, OneAndFourBitRawCopiesTouchOnlyTheRectangle)
{
    TDibImage src1, dst1;
    ASSERT_TRUE(src1.NewDIB(24, 1, 1, BI_RGB, 2, 0, false, nullptr));
    src1.GetDefaultColorTableAndBitfields();
    ASSERT_TRUE(dst1.NewDIB(24, 1, 1, BI_RGB, 2, 0, false, &src1));
    std::memset(src1.GetScanline(0), 0xFF, 3);
    // The highest bit is the leftmost pixel, so columns 11 and 12 are bits 4 and 3 of the second
    // byte.
    dst1.BltDibToDib(&src1, 3, 0, 11, 0, 2, 1);
    EXPECT_EQ(dst1.GetScanline(0)[1], 0b00011000); // columns 11 and 12
    EXPECT_EQ(dst1.GetScanline(0)[0], 0);
    std::memset(dst1.GetScanline(0), 0, 3);
    // Twelve columns from column 8 fill the second byte and the upper half of the third; the lower
    // half has to stay zero.
    dst1.BltDibToDib(&src1, 0, 0, 8, 0, 12, 1);
    EXPECT_EQ(dst1.GetScanline(0)[0], 0x00);
    EXPECT_EQ(dst1.GetScanline(0)[1], 0xFF);
    EXPECT_EQ(dst1.GetScanline(0)[2], 0xF0);

    TDibImage src4, dst4;
    ASSERT_TRUE(src4.NewDIB(8, 1, 4, BI_RGB, 16, 0, false, nullptr));
    src4.GetDefaultColorTableAndBitfields();
    ASSERT_TRUE(dst4.NewDIB(8, 1, 4, BI_RGB, 16, 0, false, &src4));
    // Two pixels to a byte, the left one in the high half, so each pixel's value is its own column
    // number.
    const uint8_t pixels[4] = {0x01, 0x23, 0x45, 0x67};
    std::memcpy(src4.GetScanline(0), pixels, 4);
    std::memset(dst4.GetScanline(0), 0xAA, 4);
    // Columns 3 to 6 take source pixels 1 to 4. They start and end in the middle of a byte, so the
    // outer halves of the second and last bytes must keep their A.
    dst4.BltDibToDib(&src4, 1, 0, 3, 0, 4, 1);
    const uint8_t expected[4] = {0xAA, 0xA1, 0x23, 0x4A};
    EXPECT_EQ(std::memcmp(dst4.GetScanline(0), expected, 4), 0);
}

TEST(DibBlit, ThirtyTwoBitTargetsKeepOrClearTheFourthByte)
{
    TDibImage source, plain, masked;
    ASSERT_TRUE(source.NewDIB(1, 1, 24, BI_RGB, 0, 0, false, nullptr));
    std::memcpy(source.GetScanline(0), "\x01\x02\x03", 3);
    ASSERT_TRUE(plain.NewDIB(1, 1, 32, BI_RGB, 0, 0, false, nullptr));
    ASSERT_TRUE(masked.NewDIB(1, 1, 32, BI_BITFIELDS, 0, 0, false, nullptr));
    // A BI_BITFIELDS image needs its colour masks before pixels can be converted into it.
    masked.GetDefaultColorTableAndBitfields();
    // A mark in the fourth byte, which the 24-bit source has no value for: the BI_RGB target keeps
    // it, the one with masks gets zero.
    plain.GetScanline(0)[3] = 0x77;
    masked.GetScanline(0)[3] = 0x77;
    plain.BltDibToDib(&source, 0, 0, 0, 0, 1, 1);
    masked.BltDibToDib(&source, 0, 0, 0, 0, 1, 1);
    EXPECT_EQ(std::memcmp(plain.GetScanline(0), "\x01\x02\x03\x77", 4), 0);
    EXPECT_EQ(std::memcmp(masked.GetScanline(0), "\x01\x02\x03\x00", 4), 0);
}

TEST(DibRotate, QuarterAndHalfTurns)
{
    // Top row A B C, bottom row D E F.
    const auto make = [](TDibImage& image, int32_t height)
    {
        ASSERT_TRUE(image.NewDIB(3, height, 24, BI_RGB, 0, 0, false, nullptr));
        const char* names = "ABCDEF";
        // Only the first byte of each pixel carries the letter. Rows are addressed through
        // GetScanline because 9 bytes of pixels are padded to 12 in memory.
        for (int i = 0; i < 6; ++i)
            image.GetScanline(i / 3)[3 * (i % 3)] = uint8_t(names[i]);
    };
    const auto picture = [](const TDibImage& image)
    {
        std::string s;
        // GetHeight is positive for top-down images as well, so this loop serves both
        // orientations.
        for (int y = 0; y < image.GetHeight(); ++y)
        {
            for (int x = 0; x < image.GetWidth(); ++x)
                s.push_back(char(image.GetScanline(y)[3 * x]));
            s.push_back('/');
        }
        return s;
    };
    for (int32_t height : {2, -2})
    {
        SCOPED_TRACE(height);
        TDibImage a, b, c;
        make(a, height);
        make(b, height);
        make(c, height);
        std::vector<int32_t> progress;
        // Packs each report into one number: 12 is row 1 of 2 and 22 is row 2 of 2. The total is
        // the source's two rows, not the three of the turned image.
        a.SetOnProgress(
            [&](TDibImage*, int32_t done, int32_t total)
            {
                progress.push_back(done * 10 + total);
                return true;
            });
        // 90 turns clockwise, so the left column read upwards, D A, becomes the top row; 270 turns
        // the other way and starts with C F.
        a.RotateDib90();
        b.RotateDib270();
        c.RotateDib180();
        EXPECT_EQ(picture(a), "DA/EB/FC/");
        EXPECT_EQ(picture(b), "CF/BE/AD/");
        EXPECT_EQ(picture(c), "FED/CBA/");
        EXPECT_EQ(a.GetIsDibTopDown(), height < 0);
        EXPECT_EQ(progress, (std::vector<int32_t>{12, 22}));
    }

    TDibImage mono;
    // Ten columns do not fill whole bytes, so the turn has to move single bits and ignore the row
    // padding.
    ASSERT_TRUE(mono.NewDIB(10, 3, 1, BI_RGB, 2, 0, false, nullptr));
    // RGBQUAD lists blue, green, red, so red is 3. The entry has to survive the turn, since the
    // pixels are only indexes into this table.
    mono.ColorTable()[1] = RGBQUAD{1, 2, 3, 0};
    mono.GetScanline(0)[0] = 0x80; // top-left pixel set
    mono.RotateDib90();
    EXPECT_EQ(mono.GetWidth(), 3);
    EXPECT_EQ(mono.GetHeight(), 10);
    EXPECT_EQ(mono.ColorTable()[1].rgbRed, 3);
    // With three columns after the turn, the old top row becomes column 2, which is the third bit
    // from the left, 0x20.
    EXPECT_EQ(mono.GetScanline(0)[0], 0x20); // now the top-right pixel
}

} // namespace
