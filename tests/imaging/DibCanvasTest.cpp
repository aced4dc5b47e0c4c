// Drawing on images through a painter, and images in the screen's format.
#include "imaging/Dib.h"
#include "support/QtApp.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{

// Checks drawing on an image through the QPainter that GetDIBCanvas hands out, and the depth
// NewDIB picks for screen-format images. The drawing tests paint a small rectangle, call
// EndDrawing and then read the stored bytes. Images that borrow the caller's memory give no
// painter. The application object is created first in each test.
TEST(DibCanvas, PainterDrawsWithRowZeroAtTheTop)
{
    test::qtApp();
    // The negative height stores the rows top-down; painter row 0 must be scanline 0 either way.
    for (int32_t height : {4, -4})
    {
        SCOPED_TRACE(height);
        TDibImage image;
        ASSERT_TRUE(image.NewDIB(4, height, 24, BI_RGB, 0, 0, false, nullptr));
        QPainter* painter = image.GetDIBCanvas();
        ASSERT_NE(painter, nullptr);
        EXPECT_EQ(image.GetDIBCanvas(), painter);
        painter->fillRect(0, 0, 2, 1, QColor(10, 20, 30));
        image.EndDrawing();
        // QColor gives red 10, green 20, blue 30, stored as 1E 14 0A. The seventh byte belongs to
        // the third pixel, which the rectangle must not touch.
        EXPECT_EQ(std::memcmp(image.GetScanline(0), "\x1E\x14\x0A\x1E\x14\x0A\x00", 7), 0);
        EXPECT_EQ(image.GetScanline(1)[0], 0);
    }
}

TEST(DibCanvas, PaletteImagesTakeTheNearestColours)
{
    test::qtApp();
    TDibImage image;
    ASSERT_TRUE(image.NewDIB(4, 4, 4, BI_RGB, 16, 0, false, nullptr));
    image.GetDefaultColorTableAndBitfields();
    QPainter* painter = image.GetDIBCanvas();
    ASSERT_NE(painter, nullptr);
    painter->fillRect(0, 3, 4, 1, QColor(250, 0, 0)); // nearest: entry 9, FF0000
    image.EndDrawing();
    // Two 4-bit pixels share a byte, so entry 9 twice reads 0x99.
    EXPECT_EQ(image.GetScanline(3)[0], 0x99);
    EXPECT_EQ(image.GetScanline(0)[0], 0x00);
}

TEST(DibCanvas, InPlaceImagesCannotDraw)
{
    test::qtApp();
    TDibImage source;
    ASSERT_TRUE(source.NewDIB(4, 4, 24, BI_RGB, 0, 0, false, nullptr));
    std::string packed = source.SaveToBytes(false);
    alignas(8) uint8_t block[128];
    std::memcpy(block, packed.data(), packed.size());
    TDibImage image;
    ASSERT_TRUE(image.LoadFromMemory(block, packed.size()));
    EXPECT_EQ(image.GetDIBCanvas(), nullptr);
}

TEST(DibCanvas, ScreenFormatImages)
{
    test::qtApp();
    TDibImage image;
    // The depth of 1 is not checked afterwards, since the screen flag decides the format.
    ASSERT_TRUE(image.NewDIB(3, 3, 1, BI_RGB, 0, 0, true, nullptr));
    const uint32_t bits = image.GetBitsPerPixel();
    EXPECT_TRUE(bits == 16 || bits == 24 || bits == 32 || bits <= 8);
    if (bits == 32)
    {
        EXPECT_TRUE(image.GetIsDibBitFields());
        EXPECT_EQ(image.Bitfield()->MASKRED, 0xFF0000u);
    }
}

} // namespace
