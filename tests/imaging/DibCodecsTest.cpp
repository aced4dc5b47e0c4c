// Row codecs of every stored format.
#include "imaging/Dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{

// Checks how TDibImage turns stored rows into TRGB pixels and back at 1, 4, 8, 16, 24 and 32 bits.
// Tests fill a row or a colour table, call DecodeScanline or EncodeScanline and compare exact
// bytes, with attention to bits that belong to no pixel or no mask. Many take their buffer from
// rowBuffer, which sizes it from the image's own decode size, adds two spare pixels and fills it
// with 1, 2, 3 so that unwritten pixels do not pass for black or white. TRGB and RGBQUAD values
// list blue first.
std::vector<TRGB> rowBuffer(const TDibImage& image)
{
    return std::vector<TRGB>(image.GetDecodeScanSize() / 3 + 2, TRGB{1, 2, 3});
}

bool same(const TRGB& a, const TRGB& b)
{
    return a.Blue == b.Blue && a.Green == b.Green && a.Red == b.Red;
}

TEST(DibCodecs, OneBitRowOfWidth10)
{
    TDibImage image;
    ASSERT_TRUE(image.NewDIB(10, 1, 1, BI_RGB, 2, 0, false, nullptr));
    image.GetDefaultColorTableAndBitfields();
    uint8_t* row = image.GetScanline(0);
    row[0] = 0b10100000;
    row[1] = 0b01111111; // bits 5..0 lie beyond the width
    auto buf = rowBuffer(image);
    image.DecodeScanline(0, buf.data());
    // The first eight values are row[0] from its top bit down; the last two are the top bits 0 and
    // 1 of row[1].
    const int expected[10] = {1, 0, 1, 0, 0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(buf[size_t(i)].Red, expected[i] ? 255 : 0) << i;
    for (auto& p : buf)
        p = TRGB{255, 255, 255};
    image.EncodeScanline(0, buf.data());
    EXPECT_EQ(row[0], 0xFF);
    EXPECT_EQ(row[1], 0b11111111); // bits 5..0 kept their ones
    buf.assign(buf.size(), TRGB{0, 0, 0});
    // Encoding black clears the two pixel bits, and the pattern below them must come back
    // unchanged. With the all-ones case above, this shows the spare bits are kept rather than set
    // or cleared.
    row[1] = 0b00101010;
    image.EncodeScanline(0, buf.data());
    EXPECT_EQ(row[1], 0b00101010);

    // A tie between the two entries gives entry 1 (8-bit images give the lower index).
    image.ColorTable()[0] = RGBQUAD{0, 0, 0, 0};
    image.ColorTable()[1] = RGBQUAD{0, 0, 2, 0};
    // Red 1 is one step from both red 0 and red 2.
    buf[0] = TRGB{0, 0, 1};
    image.EncodeScanline(0, buf.data());
    EXPECT_EQ(row[0] & 0x80, 0x80);
}

TEST(DibCodecs, FourBitOddWidthKeepsTheLastLowNibble)
{
    TDibImage image;
    ASSERT_TRUE(image.NewDIB(3, 1, 4, BI_RGB, 16, 0, false, nullptr));
    image.GetDefaultColorTableAndBitfields();
    uint8_t* row = image.GetScanline(0);
    row[0] = 0x00;
    // The low nibble lies past the third pixel and must survive the encoding.
    row[1] = 0x0A;
    std::vector<TRGB> buf = rowBuffer(image);
    buf[0] = TRGB{0xFF, 0xFF, 0xFF}; // entry 15
    buf[1] = TRGB{0x00, 0x00, 0x80}; // entry 1 (red 80)
    buf[2] = TRGB{0x00, 0xFF, 0x00}; // entry 10
    image.EncodeScanline(0, buf.data());
    EXPECT_EQ(row[0], 0xF1);
    // The high A is entry 10 for the third pixel and the low A is the nibble set beforehand.
    EXPECT_EQ(row[1], 0xAA);
    image.DecodeScanline(0, buf.data());
    EXPECT_EQ(buf[1].Red, 0x80);
}

TEST(DibCodecs, EightBitPaletteRule)
{
    TDibImage image;
    ASSERT_TRUE(image.NewDIB(2, 1, 8, BI_RGB, 8, 0, false, nullptr));
    RGBQUAD* t = image.ColorTable();
    t[0] = RGBQUAD{0, 0, 0, 0};
    t[1] = RGBQUAD{0, 0, 2, 0};
    t[3] = RGBQUAD{10, 20, 30, 0};
    t[7] = RGBQUAD{10, 20, 30, 0};
    auto buf = rowBuffer(image);
    buf[0] = TRGB{10, 20, 30}; // identical entries 3 and 7: the first
    buf[1] = TRGB{0, 0, 1};    // halfway between 0 and 1: the lower index
    image.EncodeScanline(0, buf.data());
    EXPECT_EQ(image.GetScanline(0)[0], 3);
    EXPECT_EQ(image.GetScanline(0)[1], 0);

    // An index without a table entry reads as black, never beyond the table.
    image.GetScanline(0)[0] = 200;
    image.DecodeScanline(0, buf.data());
    EXPECT_TRUE(same(buf[0], TRGB{0, 0, 0}));
}

// A stored 16-bit word and the pixel it must decode to under the given masks.
struct WordCase
{
    uint32_t red, green, blue; // masks; all zero for BI_RGB 5-5-5
    uint32_t stored;
    TRGB decoded;
};

// A field is moved to the top of its byte and the low bits stay zero, so a full field does not
// reach 255: five bits give 31 * 8 = 248, six give 63 * 4 = 252 and four give 15 * 16 = 240. A
// colour whose mask is zero decodes to 0.
const WordCase kWords[] = {
    {0, 0, 0, 0x7FFF, {248, 248, 248}},
    {0xF800, 0x07E0, 0x001F, 0xFFFF, {248, 252, 248}},
    {0x7C00, 0x03E0, 0x001F, 0x7C00, {0, 0, 248}},
    {0x0F00, 0x00F0, 0x000F, 0x0F00, {0, 0, 240}},
    {0xF800, 0, 0x001F, 0xFFFF, {248, 0, 248}}, // green absent
};

TEST(DibCodecs, SixteenBitWords)
{
    for (const auto& c : kWords)
    {
        SCOPED_TRACE(c.stored);
        TDibImage image;
        const bool masks = c.red || c.green || c.blue;
        ASSERT_TRUE(image.NewDIB(1, 1, 16, masks ? BI_BITFIELDS : BI_RGB, 0, 0, false, nullptr));
        if (masks)
            *image.Bitfield() = TBITFIELD{c.red, c.green, c.blue};
        uint8_t* row = image.GetScanline(0);
        // The low byte is stored first.
        row[0] = uint8_t(c.stored);
        row[1] = uint8_t(c.stored >> 8);
        auto buf = rowBuffer(image);
        image.DecodeScanline(0, buf.data());
        EXPECT_TRUE(same(buf[0], c.decoded))
            << int(buf[0].Red) << " " << int(buf[0].Green) << " " << int(buf[0].Blue);
    }
    TDibImage image;
    ASSERT_TRUE(image.NewDIB(2, 1, 16, BI_RGB, 0, 0, false, nullptr));
    // Encoding drops the low bits without rounding: 255 becomes 31, and 7, still under one step of
    // 8, becomes 0.
    std::vector<TRGB> buf{{255, 255, 255}, {7, 7, 7}, {}, {}};
    image.EncodeScanline(0, buf.data());
    const uint8_t* row = image.GetScanline(0);
    EXPECT_EQ(row[0] | row[1] << 8, 0x7FFF);
    EXPECT_EQ(row[2] | row[3] << 8, 0);

    TDibImage m565;
    ASSERT_TRUE(m565.NewDIB(1, 1, 16, BI_BITFIELDS, 0, 0, false, nullptr));
    m565.GetDefaultColorTableAndBitfields();
    m565.EncodeScanline(0, buf.data());
    // White fills all 16 bits, so the default masks are 5-6-5; with 5-5-5 the result would be
    // 0x7FFF.
    EXPECT_EQ(m565.GetScanline(0)[0] | m565.GetScanline(0)[1] << 8, 0xFFFF);
}

TEST(DibCodecs, ThirtyTwoBitMasks)
{
    // Three 10-bit fields.
    TDibImage wide;
    ASSERT_TRUE(wide.NewDIB(1, 1, 32, BI_BITFIELDS, 0, 0, false, nullptr));
    *wide.Bitfield() = TBITFIELD{0x3FF00000, 0x000FFC00, 0x000003FF};
    uint32_t p = 0x3FFFFFFF;
    std::memcpy(wide.GetScanline(0), &p, 4);
    auto buf = rowBuffer(wide);
    wide.DecodeScanline(0, buf.data());
    EXPECT_TRUE(same(buf[0], TRGB{255, 255, 255}));
    wide.EncodeScanline(0, buf.data());
    std::memcpy(&p, wide.GetScanline(0), 4);
    // Decoding keeps the top 8 of 10 bits, 1023 >> 2 = 255, and encoding shifts back, 255 << 2 =
    // 0x3FC. The two lowest bits of each field are therefore lost in a round trip.
    EXPECT_EQ(p, (0x3FCu << 20) | (0x3FCu << 10) | 0x3FCu);

    // Three 8-bit fields above byte 0.
    TDibImage high;
    ASSERT_TRUE(high.NewDIB(1, 1, 32, BI_BITFIELDS, 0, 0, false, nullptr));
    *high.Bitfield() = TBITFIELD{0xFF000000, 0x00FF0000, 0x0000FF00};
    // Read as a little-endian word this is 0x11223344: red 0x11, green 0x22, blue 0x33. The 0x44
    // in byte 0 is under no mask, so decoding ignores it and encoding writes zero there.
    const uint8_t bytes[4] = {0x44, 0x33, 0x22, 0x11};
    std::memcpy(high.GetScanline(0), bytes, 4);
    high.DecodeScanline(0, buf.data());
    EXPECT_TRUE(same(buf[0], TRGB{0x33, 0x22, 0x11}));
    high.EncodeScanline(0, buf.data());
    EXPECT_EQ(std::memcmp(high.GetScanline(0), "\x00\x33\x22\x11", 4), 0);

    // BI_RGB keeps the fourth byte; the usual masks clear it.
    TDibImage plain, masked;
    ASSERT_TRUE(plain.NewDIB(1, 1, 32, BI_RGB, 0, 0, false, nullptr));
    ASSERT_TRUE(masked.NewDIB(1, 1, 32, BI_BITFIELDS, 0, 0, false, nullptr));
    masked.GetDefaultColorTableAndBitfields();
    plain.GetScanline(0)[3] = 0x5A;
    masked.GetScanline(0)[3] = 0x5A;
    buf[0] = TRGB{1, 2, 3};
    plain.EncodeScanline(0, buf.data());
    masked.EncodeScanline(0, buf.data());
    EXPECT_EQ(std::memcmp(plain.GetScanline(0), "\x01\x02\x03\x5A", 4), 0);
    EXPECT_EQ(std::memcmp(masked.GetScanline(0), "\x01\x02\x03\x00", 4), 0);
}

TEST(DibCodecs, NilVariantTouchesNothing)
{
    TDibImage image;
    // Run-length data has no fixed place for a row, so the row codecs must leave the buffer alone
    // and report no change.
    ASSERT_TRUE(image.NewDIB(4, 4, 8, BI_RLE8, 256, 16, false, nullptr));
    int changes = 0;
    image.SetOnChange([&](TDibImage*) { ++changes; });
    std::vector<TRGB> buf(4, TRGB{9, 9, 9});
    image.DecodeScanline(0, buf.data());
    image.EncodeScanline(0, buf.data());
    EXPECT_TRUE(same(buf[0], TRGB{9, 9, 9}));
    EXPECT_EQ(changes, 0);
}

TEST(DibCodecs, EncodersFireOncePerRow)
{
    TDibImage image;
    ASSERT_TRUE(image.NewDIB(3, 3, 24, BI_RGB, 0, 0, false, nullptr));
    int changes = 0;
    image.SetOnChange([&](TDibImage*) { ++changes; });
    auto buf = rowBuffer(image);
    for (uint32_t y = 0; y < 3; ++y)
        image.EncodeScanline(y, buf.data());
    // Each encoded row raises its own change event, so a caller that writes a whole picture this
    // way gets one per row.
    EXPECT_EQ(changes, 3);
}

} // namespace
