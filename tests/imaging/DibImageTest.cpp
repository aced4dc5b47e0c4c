// The image object: layout of new images, accessors, header tests, copying and comparing.
#include "imaging/Dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace
{

// One expected layout: width to entries go into NewDIB, and the rest is what the accessors must
// then report. headerBlock runs from the info header to the first pixel, without the file header.
struct LayoutCase
{
    uint32_t width;
    int32_t height;
    uint32_t bits, compression, entries;
    uint64_t bytesPerRow, bitsSize, headerBlock;
    bool topDown;
    TDibImage::Variant variant;
};

// Rows are padded to 4 bytes: 5 pixels of 8 bits take 8 bytes, and so do 33 pixels of 1 bit. The
// header block is 40 bytes plus 4 per colour entry, so 256 entries give 1064. Bit masks add 12 and
// give 52; with neither, 4 bytes are still kept, 44 in all.
const LayoutCase kLayouts[] = {
    {3, 2, 24, BI_RGB, 0, 12, 24, 44, false, TDibImage::Variant::V24},
    {5, -3, 8, BI_RGB, 256, 8, 24, 1064, true, TDibImage::Variant::V8},
    {7, 1, 1, BI_RGB, 2, 4, 4, 48, false, TDibImage::Variant::V1},
    {33, 1, 1, BI_RGB, 2, 8, 8, 48, false, TDibImage::Variant::V1},
    {8, 8, 16, BI_BITFIELDS, 0, 16, 128, 52, false, TDibImage::Variant::V16bm},
    {3, 3, 4, BI_RGB, 16, 4, 12, 104, false, TDibImage::Variant::V4},
    {2, 2, 32, BI_RGB, 0, 8, 16, 44, false, TDibImage::Variant::V32},
    {2, 2, 16, BI_RGB, 0, 4, 8, 44, false, TDibImage::Variant::V16},
};

TEST(DibLayout, NewImagesFollowTheClassLayout)
{
    for (const auto& c : kLayouts)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + "x" + std::to_string(c.bits));
        TDibImage image;
        ASSERT_TRUE(image.NewDIB(c.width, c.height, c.bits, c.compression, c.entries, 0, false, nullptr));
        EXPECT_EQ(image.BytesPerScanLine(), c.bytesPerRow);
        EXPECT_EQ(image.BitsSize(), c.bitsSize);
        EXPECT_EQ(uint64_t(image.Bits() - image.PDib()), c.headerBlock);
        EXPECT_EQ(image.GetImageSize(), c.headerBlock + c.bitsSize);
        EXPECT_EQ(image.GetImageFileSize(), c.headerBlock + c.bitsSize + 14);
        // Copies: the packed file header's fields are not aligned, so no reference may bind to them.
        EXPECT_EQ(uint32_t{image.FileHeader()->bfSize}, c.headerBlock + c.bitsSize + 14);
        // The offset counts from the start of the file, so it includes the 14-byte file header: 58
        // for a 24-bit image, 1078 for 256 colours.
        EXPECT_EQ(uint32_t{image.FileHeader()->bfOffBits}, c.headerBlock + 14);
        EXPECT_EQ(image.GetIsDibTopDown(), c.topDown);
        EXPECT_EQ(image.GetVariant(), c.variant);
        EXPECT_EQ(image.GetWidth(), int(c.width));
        EXPECT_EQ(image.GetHeight(), std::abs(c.height));
        // Row 0 is the top of the picture: the last row in memory for bottom-up storage.
        if (c.topDown)
            EXPECT_EQ(image.GetScanline(0), image.Bits());
        else
            EXPECT_EQ(image.GetScanline(0), image.Bits() + c.bitsSize - c.bytesPerRow);
        // The step leads from one picture row to the next one down, hence its sign. In the 3 x 2
        // bottom-up image row 0 sits at Bits() + 12, and a step of -12 reaches row 1 at Bits().
        EXPECT_EQ(image.ScanLineInc(), c.topDown ? int32_t(c.bytesPerRow) : -int32_t(c.bytesPerRow));
    }
}

TEST(DibLayout, EmptyImageReportsZerosAnd44ByteHeaderBlock)
{
    TDibImage image;
    EXPECT_EQ(image.GetWidth(), 0);
    EXPECT_EQ(image.GetHeight(), 0);
    EXPECT_EQ(image.GetBitsPerPixel(), 0u);
    EXPECT_EQ(image.GetCompression(), 0u);
    // Without an image the sizes still count the 40-byte header and 4 bytes after it, the same
    // block as an image without a colour table; the file size adds 14.
    EXPECT_EQ(image.GetImageSize(), 44u);
    EXPECT_EQ(image.GetPackedImageSize(), 44u);
    EXPECT_EQ(image.GetImageFileSize(), 58u);
    EXPECT_FALSE(image.GetIsDibTopDown() || image.GetIsDibBitFields() || image.GetIsDibCompressed());
    EXPECT_EQ(image.GetDecodeScanSize(), 0u);
}

TEST(DibLayout, DecodeScanSizeRoundsTo4)
{
    // The size is that of a 24-bit row although these images have 8 bits: 3 bytes a pixel, rounded
    // up to 4. Width 3 needs 9 bytes and gets 12, width 4 needs exactly 12, width 5 needs 15 and
    // gets 16.
    const uint64_t expected[] = {4, 8, 12, 12, 16};
    for (uint32_t w = 1; w <= 5; ++w)
    {
        TDibImage image;
        ASSERT_TRUE(image.NewDIB(w, 1, 8, BI_RGB, 0, 0, false, nullptr));
        EXPECT_EQ(image.GetDecodeScanSize(), expected[w - 1]) << w;
    }
}

TEST(DibCreate, RefusedFormatsLeaveEmptyImageAndFireOnce)
{
    struct Bad
    {
        uint32_t width;
        int32_t height;
        uint32_t bits, compression;
        uint64_t rle;
    };
    // The refusals cover zero dimensions, a compression that does not go with the depth,
    // unsupported depth or compression values, RLE without its compressed size, and excessive
    // sizes. In the last case a row of 262144 bytes is acceptable by itself, but the total is not.
    const Bad cases[] = {{0, 10, 24, BI_RGB, 0},
                         {10, 0, 24, BI_RGB, 0},
                         {4, 4, 24, BI_BITFIELDS, 0},
                         {4, 4, 8, BI_RLE4, 100},
                         {4, 4, 4, BI_RLE8, 100},
                         {4, 4, 12, BI_RGB, 0},
                         {4, 4, 24, 4, 0},
                         {4, 4, 8, BI_RLE8, 0},
                         {0x7FFFFFFF, 1, 32, BI_RGB, 0}, // row beyond 2 GiB
                         {65536, 65536, 32, BI_RGB, 0}}; // 16 GiB: beyond the 32-bit mapping
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + " " + std::to_string(c.bits) + " " +
                     std::to_string(c.compression));
        TDibImage image;
        // Starting from a valid image shows that a refusal discards the old picture. The handler
        // is attached afterwards, so the count holds the refused call alone.
        ASSERT_TRUE(image.NewDIB(2, 2, 24, BI_RGB, 0, 0, false, nullptr));
        int changes = 0;
        image.SetOnChange([&](TDibImage*) { ++changes; });
        EXPECT_FALSE(image.NewDIB(c.width, c.height, c.bits, c.compression, 0, c.rle, false, nullptr));
        EXPECT_FALSE(image.GetIsImageAssigned());
        EXPECT_EQ(changes, 1);
    }
}

TEST(DibCreate, RleImageHoldsItsCompressedSizeAndNilMembers)
{
    TDibImage image;
    ASSERT_TRUE(image.NewDIB(10, 10, 8, BI_RLE8, 256, 500, false, nullptr));
    EXPECT_EQ(image.BitsSize(), 500u);
    // RLE rows vary in length, so there is no fixed row size or step; code that walks rows by
    // ScanLineInc would stay where it is.
    EXPECT_EQ(image.BytesPerScanLine(), 0u);
    EXPECT_EQ(image.ScanLineInc(), 0);
    EXPECT_EQ(image.GetVariant(), TDibImage::Variant::Nil);
    EXPECT_TRUE(image.GetIsDibCompressed());
}

TEST(DibCreate, DefaultMasksAndColourTables)
{
    TDibImage masks;
    ASSERT_TRUE(masks.NewDIB(8, 8, 16, BI_BITFIELDS, 0, 0, false, nullptr));
    // NewDIB leaves the masks at zero, so a 16-bit BI_BITFIELDS image has no usable colours until
    // they are filled in. The defaults split the 16 bits into 5 red, 6 green and 5 blue.
    EXPECT_EQ(masks.Bitfield()->MASKRED, 0u);
    masks.GetDefaultColorTableAndBitfields();
    EXPECT_EQ(masks.Bitfield()->MASKRED, 0xF800u);
    EXPECT_EQ(masks.Bitfield()->MASKGREEN, 0x07E0u);
    EXPECT_EQ(masks.Bitfield()->MASKBLUE, 0x001Fu);

    TDibImage vga;
    ASSERT_TRUE(vga.NewDIB(4, 4, 4, BI_RGB, 16, 0, false, nullptr));
    vga.GetDefaultColorTableAndBitfields();
    EXPECT_EQ(vga.ColorTable()[1].rgbRed, 0x80);
    EXPECT_EQ(vga.ColorTable()[1].rgbBlue, 0);
    EXPECT_EQ(vga.ColorTable()[15].rgbGreen, 0xFF);
}

TEST(DibCreate, WashPaletteHas256DistinctFixedEntries)
{
    TDibImage image;
    ASSERT_TRUE(image.NewDIB(4, 4, 8, BI_RGB, 256, 0, false, nullptr));
    image.GetColorTableWashPalette();
    const RGBQUAD* t = image.ColorTable();
    const auto rrggbb = [&](int i)
    { return uint32_t(t[i].rgbRed) << 16 | uint32_t(t[i].rgbGreen) << 8 | t[i].rgbBlue; };
    EXPECT_EQ(rrggbb(0), 0x000000u);
    EXPECT_EQ(rrggbb(9), 0xA6CAF0u);
    EXPECT_EQ(rrggbb(10), 0x040404u);
    EXPECT_EQ(rrggbb(22), 0xFF7C80u);
    EXPECT_EQ(rrggbb(29), 0x330000u);
    EXPECT_EQ(rrggbb(32), 0xCC0000u);
    EXPECT_EQ(rrggbb(33), 0x003300u);
    EXPECT_EQ(rrggbb(233), 0xA50021u);
    EXPECT_EQ(rrggbb(245), 0xF8F8F8u);
    EXPECT_EQ(rrggbb(255), 0xFFFFFFu);
    std::set<uint32_t> distinct;
    for (int i = 0; i < 256; ++i)
        distinct.insert(rrggbb(i));
    EXPECT_EQ(distinct.size(), 256u);

    TDibImage small;
    ASSERT_TRUE(small.NewDIB(4, 4, 8, BI_RGB, 16, 0, false, nullptr));
    small.GetColorTableWashPalette();
    EXPECT_EQ(small.ColorTable()[15].rgbRed, 0x1C); // the sixth dark grey
}

TEST(DibCreate, CopyFormatTakesDepthAndColours)
{
    TDibImage format;
    ASSERT_TRUE(format.NewDIB(3, 3, 4, BI_RGB, 16, 0, false, nullptr));
    format.GetDefaultColorTableAndBitfields();
    TDibImage image;
    // The format image overrides the arguments: 24 bits and no entries are asked for, 4 bits and
    // 16 entries come out, together with the colours themselves (16 entries of 4 bytes, 64 in
    // all).
    ASSERT_TRUE(image.NewDIB(5, 5, 24, BI_RGB, 0, 0, false, &format));
    EXPECT_EQ(image.GetBitsPerPixel(), 4u);
    ASSERT_EQ(image.ColorTableNumEntries(), 16u);
    EXPECT_EQ(std::memcmp(image.ColorTable(), format.ColorTable(), 64), 0);
}

TEST(DibCreate, AssignCopiesAndCompares)
{
    TDibImage a, b, empty1, empty2;
    EXPECT_FALSE(a.AreDibImagesEqual(nullptr));
    EXPECT_TRUE(empty1.AreDibImagesEqual(&empty2));
    ASSERT_TRUE(a.NewDIB(5, -3, 8, BI_RGB, 0, 0, false, nullptr)); // header says 256 entries, block has none
    a.GetScanline(1)[2] = 7;
    ASSERT_TRUE(b.AssignDIBImage(&a));
    EXPECT_EQ(b.ColorTableNumEntries(), 256u);
    EXPECT_EQ(b.GetScanline(1)[2], 7);
    EXPECT_TRUE(b.GetIsDibTopDown());

    TDibImage c, d;
    ASSERT_TRUE(c.NewDIB(4, 4, 24, BI_RGB, 0, 0, false, nullptr));
    c.GetScanline(3)[5] = 9;
    ASSERT_TRUE(d.AssignDIBImage(&c));
    EXPECT_TRUE(c.AreDibImagesEqual(&d));
    // One changed byte is enough to differ. Rows of 4 pixels take exactly 12 bytes, so no padding
    // takes part in the comparison.
    d.GetScanline(0)[0] = 1;
    EXPECT_FALSE(c.AreDibImagesEqual(&d));
    EXPECT_FALSE(c.AreDibImagesEqual(&empty1));
    // Freeing the target before reading the source would lose the picture here, since both are the
    // same object.
    EXPECT_TRUE(c.AssignDIBImage(&c)); // copying onto itself keeps the image
    EXPECT_EQ(c.GetScanline(3)[5], 9);
}

TEST(DibCreate, FreeDibOnEmptyImageIsFalseButNotifies)
{
    TDibImage image;
    int changes = 0;
    image.SetOnChange([&](TDibImage*) { ++changes; });
    // The result says whether there was an image to free; the notification comes either way, so a
    // handler cannot take it as proof that something was released.
    EXPECT_FALSE(image.FreeDib());
    EXPECT_EQ(changes, 1);
    ASSERT_TRUE(image.NewDIB(2, 2, 24, BI_RGB, 0, 0, false, nullptr));
    EXPECT_TRUE(image.FreeDib());
}

TEST(DibHeader, HeaderTests)
{
    BITMAPINFOHEADER h{40, 4, 4, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    EXPECT_TRUE(IsDibHeaderValid(&h));
    EXPECT_FALSE(IsDibHeaderValid(&h, 39)); // does not fit the memory given
    auto bad = h;
    bad.biSize = 108;
    EXPECT_FALSE(IsDibHeaderValid(&bad));
    bad = h;
    bad.biWidth = -4; // would give a negative row size
    EXPECT_FALSE(IsDibHeaderValid(&bad));
    bad = h;
    bad.biCompression = BI_RLE8;
    bad.biBitCount = 8;
    bad.biSizeImage = 10;
    EXPECT_TRUE(IsDibHeaderValid(&bad));
    bad.biHeight = -4; // RLE images are bottom-up
    EXPECT_FALSE(IsDibHeaderValid(&bad));
    bad.biHeight = 4;
    bad.biSizeImage = 0;
    EXPECT_FALSE(IsDibHeaderValid(&bad));
    EXPECT_FALSE(IsDibHeaderValid(nullptr));

    BITMAPCOREHEADER core{12, 3, 2, 1, 4};
    EXPECT_TRUE(IsDibHeaderValid(&core, 12));
    EXPECT_TRUE(IsOS2Dib(&core));
    // The 12-byte core header goes with 1, 4, 8 or 24 bits, so 16 is refused.
    core.bcBitCount = 16;
    EXPECT_FALSE(IsDibHeaderValid(&core, 12));

    // 54 is 14 bytes of file header plus 40 of info header. bfSize is 0 and the header still
    // passes, so the check does not insist on that field.
    BITMAPFILEHEADER f{0x4D42, 0, 0, 0, 54};
    EXPECT_TRUE(IsDibFileHeaderValid(&f));
    f.bfReserved1 = 1;
    EXPECT_FALSE(IsDibFileHeaderValid(&f));
}

} // namespace
