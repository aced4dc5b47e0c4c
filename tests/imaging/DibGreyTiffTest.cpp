// Grey and mono reduction, and the TIFF writer.
#include "imaging/Dib.h"
#include "support/TempHome.h"
#include "support/Wait.h"

#include <QBuffer>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Checks the reduction of colours to grey and to black and white, and the TIFF files written from
// images of different depths. GreyCase pairs a colour with the grey DibGreyValue must return, and
// the image tests rely on the same values. Change counters show that a conversion reports once and
// a refused one not at all. The TIFF tests compare exact bytes, compare files made from equal
// pictures, and let an outside reader check the result.
struct GreyCase
{
    uint8_t red, green, blue, grey;
};

// The values fit weights of 30, 59 and 11 percent, rounded half up. Pure red gives 76.5 and so 77;
// 100, 150, 200 gives 30 + 88.5 + 22 = 140.5 and so 141.
const GreyCase kGreys[] = {
    {255, 0, 0, 77},      {0, 255, 0, 150},     {0, 0, 255, 28},     {255, 255, 255, 255},
    {128, 128, 128, 128}, {100, 150, 200, 141}, {200, 100, 50, 125},
};

TEST(DibGrey, GreyValuesRoundHalfUp)
{
    for (const auto& c : kGreys)
        EXPECT_EQ(DibGreyValue(c.red, c.green, c.blue), c.grey)
            << int(c.red) << " " << int(c.green) << " " << int(c.blue);
}

TEST(DibGrey, GreyScaleKeepsTheFormat)
{
    TDibImage palette;
    ASSERT_TRUE(palette.NewDIB(2, 1, 8, BI_RGB, 2, 0, false, nullptr));
    // Pure red with 9 in the reserved byte. Only the table is turned grey: the reserved byte and
    // the pixel's index must stay as they are.
    palette.ColorTable()[1] = RGBQUAD{0, 0, 255, 9};
    palette.GetScanline(0)[0] = 1;
    int changes = 0;
    palette.SetOnChange([&](TDibImage*) { ++changes; });
    ASSERT_TRUE(palette.GrayScaleDIB());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(palette.ColorTable()[1].rgbGreen, 77);
    EXPECT_EQ(palette.ColorTable()[1].rgbReserved, 9);
    EXPECT_EQ(palette.GetScanline(0)[0], 1);

    TDibImage noTable;
    ASSERT_TRUE(noTable.NewDIB(2, 1, 8, BI_RGB, 0, 0, false, nullptr));
    noTable.SetOnChange([&](TDibImage*) { ++changes; });
    // Without a colour table there is nothing to turn grey. The counter is shared with the first
    // image, so 1 means that no event was added.
    EXPECT_FALSE(noTable.GrayScaleDIB());
    EXPECT_EQ(changes, 1);

    // 5-5-5: red 248 greys to 74, stored as 9 in each field (which reads back as 72).
    TDibImage words;
    ASSERT_TRUE(words.NewDIB(1, 1, 16, BI_RGB, 0, 0, false, nullptr));
    words.GetScanline(0)[0] = 0x00;
    words.GetScanline(0)[1] = 0x7C;
    words.SetOnChange([&](TDibImage*) { ++changes; });
    ASSERT_TRUE(words.GrayScaleDIB());
    EXPECT_EQ(changes, 2); // once, not per row
    // 9 in each 5-bit field is 9 * 1024 + 9 * 32 + 9 = 0x2529.
    EXPECT_EQ(words.GetScanline(0)[0] | words.GetScanline(0)[1] << 8, 0x2529);

    TDibImage rgb;
    ASSERT_TRUE(rgb.NewDIB(1, 1, 24, BI_RGB, 0, 0, false, nullptr));
    std::memcpy(rgb.GetScanline(0), "\xC8\x96\x64", 3); // blue 200, green 150, red 100
    ASSERT_TRUE(rgb.GrayScaleDIB());
    EXPECT_EQ(std::memcmp(rgb.GetScanline(0), "\x8D\x8D\x8D", 3), 0);
}

TEST(DibMono, TopDownColourBecomesBottomUpOneBit)
{
    TDibImage image;
    ASSERT_TRUE(image.NewDIB(4, -2, 24, BI_RGB, 0, 0, false, nullptr));
    // These pointers describe the 24-bit rows and must not be used after MonoDIB, which changes
    // the pixel format.
    auto* top = reinterpret_cast<TRGB*>(image.GetScanline(0));
    auto* bottom = reinterpret_cast<TRGB*>(image.GetScanline(1));
    // The cut lies between grey 127 and grey 128.
    top[0] = TRGB{128, 128, 128}; // white
    top[1] = TRGB{127, 127, 127}; // black
    top[2] = TRGB{0, 255, 255};   // yellow, grey 227: white
    top[3] = TRGB{0, 0, 255};     // red, grey 77: black
    // The other three pixels stay as NewDIB left them and are expected to come out black.
    bottom[0] = TRGB{255, 255, 255};
    int changes = 0;
    image.SetOnChange([&](TDibImage*) { ++changes; });
    ASSERT_TRUE(image.MonoDIB());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(image.GetBitsPerPixel(), 1u);
    EXPECT_FALSE(image.GetIsDibTopDown());
    EXPECT_EQ(image.GetWidth(), 4);
    // Four pixels fill the high half of the byte; the mask leaves out the bits beyond the width.
    // Scanline 0 is still the visible top although the storage is now bottom-up.
    EXPECT_EQ(image.GetScanline(0)[0] & 0xF0, 0b10100000);
    EXPECT_EQ(image.GetScanline(1)[0] & 0xF0, 0b10000000);
    EXPECT_EQ(image.ColorTable()[1].rgbRed, 255);

    TDibImage blue;
    ASSERT_TRUE(blue.NewDIB(8, 1, 1, BI_RGB, 2, 0, false, nullptr));
    blue.ColorTable()[0] = RGBQUAD{255, 0, 0, 0};
    blue.ColorTable()[1] = RGBQUAD{255, 255, 255, 0};
    // Four pixels of entry 0 and four of entry 1. The image already has one bit per pixel, yet its
    // colours still go through the grey cut.
    blue.GetScanline(0)[0] = 0x0F;
    ASSERT_TRUE(blue.MonoDIB());
    EXPECT_EQ(blue.GetScanline(0)[0], 0x0F); // blue (grey 28) is black now

    TDibImage empty;
    empty.SetOnChange([&](TDibImage*) { ++changes; });
    EXPECT_FALSE(empty.MonoDIB());
    EXPECT_EQ(changes, 1);
}

std::string tiffOf(TDibImage& image, int32_t dpiX, int32_t dpiY)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and cannot
    // be used in a function that returns a string.
    EXPECT_TRUE(image.EncodeTIFFToStream(buffer, dpiX, dpiY));
    return bytes.toStdString();
}

TEST(DibTiff, TwoPixelFileByteForByte)
{
    TDibImage image;
    ASSERT_TRUE(image.NewDIB(2, 1, 24, BI_RGB, 0, 0, false, nullptr));
    std::memcpy(image.GetScanline(0), "\x00\x00\xFF\xFF\x00\x00", 6); // red, then blue
    const std::string tiff = tiffOf(image, 300, 300);
    // 36 bytes up to and including the entry count, 13 entries of 12 bytes, 4 bytes for the next
    // directory offset and 6 bytes of pixels: 36 + 156 + 4 + 6 = 202.
    ASSERT_EQ(tiff.size(), 202u);
    // The directory starts at 0x22 = 34, after three 16-bit eights for the bits per sample and two
    // resolutions stored as 300 / 1 (0x12C is 300). It opens with the count 0x0D = 13. The length
    // is given because the text contains zero bytes.
    const std::string head("II\x2A\x00\x22\x00\x00\x00\x08\x00\x08\x00\x08\x00\x06\x00\x00\x00"
                           "\x2C\x01\x00\x00\x01\x00\x00\x00\x2C\x01\x00\x00\x01\x00\x00\x00\x0D\x00",
                           36);
    EXPECT_EQ(tiff.substr(0, 36), head);
    // TIFF wants red first, so the stored blue, green, red order is swapped.
    EXPECT_EQ(tiff.substr(196), std::string("\xFF\x00\x00\x00\x00\xFF", 6));
    // Entry 279 (StripByteCounts), the tenth: tag, LONG, count 1, 6.
    EXPECT_EQ(tiff.substr(36 + 9 * 12, 12),
              std::string("\x17\x01\x04\x00\x01\x00\x00\x00\x06\x00\x00\x00", 12));
    // A zero offset ends the list of directories.
    EXPECT_EQ(tiff.substr(192, 4), std::string(4, '\0'));
}

TEST(DibTiff, AnyDepthAndStorageGivesTheSameFile)
{
    TDibImage bottomUp, topDown, palette;
    ASSERT_TRUE(bottomUp.NewDIB(3, 2, 24, BI_RGB, 0, 0, false, nullptr));
    ASSERT_TRUE(topDown.NewDIB(3, -2, 24, BI_RGB, 0, 0, false, nullptr));
    ASSERT_TRUE(palette.NewDIB(3, 2, 8, BI_RGB, 2, 0, false, nullptr));
    palette.ColorTable()[1] = RGBQUAD{10, 20, 30, 0};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
        {
            // A checkerboard, so swapped rows in one of the storage orders would change the file.
            const bool on = (x + y) % 2 == 1;
            const TRGB c = on ? TRGB{10, 20, 30} : TRGB{0, 0, 0};
            reinterpret_cast<TRGB*>(bottomUp.GetScanline(y))[x] = c;
            reinterpret_cast<TRGB*>(topDown.GetScanline(y))[x] = c;
            palette.GetScanline(y)[x] = on ? 1 : 0;
        }
    const std::string a = tiffOf(bottomUp, 72, 72);
    EXPECT_EQ(a, tiffOf(topDown, 72, 72));
    EXPECT_EQ(a, tiffOf(palette, 72, 72));

    TDibImage empty;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_FALSE(empty.EncodeTIFFToStream(buffer, 72, 72));
    // The refusal must come before the first byte is written.
    EXPECT_EQ(bytes.size(), 0);
}

TEST(DibTiff, TiffinfoReadsTheFile)
{
    test::TempHome home;
    TDibImage image;
    ASSERT_TRUE(image.NewDIB(5, 4, 24, BI_RGB, 0, 0, false, nullptr));
    const std::string path = home.file("out.tif");
    ASSERT_TRUE(image.EncodeTIFFToFile(path, 150, 150));
    QProcess info;
    // The tiffinfo program must be installed and on the path; if it cannot start, the wait below
    // fails and the test with it.
    info.start("tiffinfo", {QString::fromStdString(path)});
    ASSERT_TRUE(info.waitForFinished(test::kHangLimit_ms));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(text.contains("Image Width: 5 Image Length: 4")) << text.toStdString();
    EXPECT_TRUE(text.contains("Resolution: 150, 150 pixels/inch")) << text.toStdString();
    EXPECT_TRUE(text.contains("RGB color")) << text.toStdString();
}

} // namespace
