// BMP storage, malformed headers, RLE expansion, re-storing and mirrors.
#include "imaging/Dib.h"
#include "support/QtApp.h"
#include "support/TempHome.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

// Builds bitmap files byte by byte in strings and checks what TDibImage makes of them: loading,
// saving, refusing bad headers, expanding runs, reordering rows and passing through the clipboard.
// The two put helpers patch header fields in place; bmpFile builds a whole file with them, and
// several tests patch its result again to break or fill in one field. The helpers copy the host's
// byte order, which must be little-endian as BMP is, and the caller must pass a string long enough
// for the offset. The last tests start from NewDIB images instead of file bytes.
void putU16(std::string& s, size_t at, uint16_t v)
{
    std::memcpy(s.data() + at, &v, 2);
}
void putU32(std::string& s, size_t at, uint32_t v)
{
    std::memcpy(s.data() + at, &v, 4);
}

// A BMP file as other programs write it: rows directly behind the header (bfOffBits 54 with
// no colour table).
std::string bmpFile(int32_t width, int32_t height, uint16_t bits, uint32_t compression, uint32_t clrUsed,
                    const std::string& table, const std::string& rows, uint32_t sizeImage = 0)
{
    // 14 bytes of file header and 40 of info header. Fields that are not set below stay zero.
    std::string s(54, '\0');
    s[0] = 'B';
    s[1] = 'M';
    putU32(s, 2, uint32_t(54 + table.size() + rows.size()));
    putU32(s, 10, uint32_t(54 + table.size()));
    putU32(s, 14, 40);
    putU32(s, 18, uint32_t(width));
    putU32(s, 22, uint32_t(height));
    putU16(s, 26, 1);
    putU16(s, 28, bits);
    putU32(s, 30, compression);
    // A sizeImage of 0 means the real length of the rows; another value lets a test claim a size
    // that the data does not have.
    putU32(s, 34, sizeImage ? sizeImage : uint32_t(rows.size()));
    putU32(s, 46, clrUsed);
    return s + table + rows;
}

// Three 24-bit pixels take 9 bytes, padded to 12, so two rows make 24. The padding holds 10 to 12
// and 22 to 24 rather than zeros, so a byte comparison also shows whether padding survives a load
// and save.
std::string rows24x3x2()
{
    std::string rows;
    for (int i = 0; i < 24; ++i)
        rows.push_back(char(i + 1));
    return rows;
}

TEST(DibBmp, ToolWrittenFileLoadsAndSavesInTheClassLayout)
{
    test::TempHome home;
    const std::string path = home.writeFile("in.bmp", bmpFile(3, 2, 24, BI_RGB, 0, "", rows24x3x2()));
    TDibImage image;
    ASSERT_TRUE(image.LoadFromFile(path));
    EXPECT_EQ(image.GetWidth(), 3);
    EXPECT_EQ(image.GetHeight(), 2);
    EXPECT_EQ(image.BytesPerScanLine(), 12u);
    // The packed image is 40 bytes of header, 4 bytes ahead of the pixels and 24 bytes of rows.
    // The saved file adds the 14-byte file header, giving 82 bytes with the pixels at 58, where
    // the input had 78 and 54.
    EXPECT_EQ(image.GetImageSize(), 68u);
    EXPECT_EQ(image.GetScanline(0)[0], 13); // top row: the second row of the file
    const std::string out = home.file("out.bmp");
    ASSERT_TRUE(image.SaveToFile(out));
    const std::string bytes = test::readFile(out);
    ASSERT_EQ(bytes.size(), 82u);
    uint32_t bfSize, bfOffBits;
    std::memcpy(&bfSize, bytes.data() + 2, 4);
    std::memcpy(&bfOffBits, bytes.data() + 10, 4);
    EXPECT_EQ(bfSize, 82u);
    EXPECT_EQ(bfOffBits, 58u);
    EXPECT_EQ(bytes.substr(58), rows24x3x2());

    // Round trip, and Qt's reader agrees on the pixels of our layout.
    TDibImage again;
    // The saved file has a gap between header and rows, so this load works only if bfOffBits is
    // followed.
    ASSERT_TRUE(again.LoadFromFile(out));
    EXPECT_TRUE(again.AreDibImagesEqual(&image));
    QImage viaQt(QString::fromStdString(out));
    ASSERT_FALSE(viaQt.isNull());
    // The top left pixel is stored as blue 13, green 14, red 15, and qRgb takes red first.
    EXPECT_EQ(viaQt.pixel(0, 0), qRgb(15, 14, 13));
}

TEST(DibBmp, MalformedHeadersAreRefused)
{
    const std::string good = bmpFile(3, 2, 24, BI_RGB, 0, "", rows24x3x2());
    struct Bad
    {
        const char* what;
        std::string bytes;
    };
    std::vector<Bad> cases;
    // Each case changes a fresh copy of the good file, so a refusal comes from that one change and
    // not from an earlier case.
    auto with = [&](const char* what, auto change)
    {
        std::string s = good;
        change(s);
        cases.push_back({what, s});
    };
    with("header size 108", [](std::string& s) { putU32(s, 14, 108); });
    with("reserved word set", [](std::string& s) { putU16(s, 6, 1); });
    with("not BM", [](std::string& s) { s[0] = 'X'; });
    with("negative width", [](std::string& s) { putU32(s, 18, uint32_t(-3)); });
    // This is -2147483648, which has no positive counterpart in 32 bits, so it cannot be turned
    // into a row count by negation.
    with("most negative height", [](std::string& s) { putU32(s, 22, 0x80000000u); });
    // At 3 bytes a pixel this width overflows a 32-bit row size, so the size check must not wrap
    // round to a small number.
    with("huge width", [](std::string& s) { putU32(s, 18, 0x7FFFFFFF); });
    with("huge height", [](std::string& s) { putU32(s, 22, 0x7FFFFFFF); });
    // An 8-bit index reaches 256 entries at most, so a count of 257 cannot be valid.
    with("colour count beyond the table",
         [](std::string& s)
         {
             putU16(s, 28, 8);
             putU32(s, 46, 257);
         });
    with("24 bits with masks", [](std::string& s) { putU32(s, 30, BI_BITFIELDS); });
    with("RLE8 at 24 bits", [](std::string& s) { putU32(s, 30, BI_RLE8); });
    with("pixel offset past the end", [](std::string& s) { putU32(s, 10, 1000); });
    with("truncated rows", [](std::string& s) { s.resize(s.size() - 1); });
    with("truncated header", [](std::string& s) { s.resize(30); });
    // Built apart from the others because it needs an RLE8 header with a full 256-entry table. Its
    // size field claims 100000 bytes, far more than the file holds.
    cases.push_back({"RLE size beyond the data",
                     bmpFile(4, 2, 8, BI_RLE8, 0, std::string(1024, '\0'), "\x00\x01", 100000)});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TDibImage image;
        QByteArray data(c.bytes.data(), qsizetype(c.bytes.size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        EXPECT_FALSE(image.LoadFromStream(buffer));
        EXPECT_FALSE(image.GetIsImageAssigned());
        EXPECT_FALSE(image.CopyFromMemory(c.bytes.data(), c.bytes.size()));
        // LoadFromMemory takes a writable block and may use it in place, so it gets its own copy
        // and the case's bytes stay as they were.
        std::string copy = c.bytes;
        EXPECT_FALSE(image.LoadFromMemory(copy.data(), copy.size()));
        EXPECT_FALSE(image.GetIsImageAssigned());
    }
}

TEST(DibBmp, ColourTablesMasksAndCoreHeaders)
{
    // 8 bits with biClrUsed 20: twenty entries.
    std::string table(80, '\0');
    // Byte 2 of an RGBQUAD is red, so this marks the last of the twenty entries. The first pixel,
    // 0x13, is index 19 and refers to it.
    table[4 * 19 + 2] = char(0xEE);
    TDibImage twenty;
    const std::string f20 = bmpFile(4, 1, 8, BI_RGB, 20, table, std::string("\x13\x00\x00\x00", 4));
    ASSERT_TRUE(twenty.CopyFromMemory(f20.data(), f20.size()));
    EXPECT_EQ(twenty.ColorTableNumEntries(), 20u);
    EXPECT_EQ(twenty.ColorTable()[19].rgbRed, 0xEE);

    // 16-bit masks behind the header.
    std::string masks(12, '\0');
    // The three masks travel in the table argument, so they land at offset 54 and push the pixels
    // to 66. The zeros are then replaced by the 5-6-5 masks.
    std::string s = bmpFile(2, 1, 16, BI_BITFIELDS, 0, masks, std::string(4, '\xFF'));
    putU32(s, 54, 0xF800);
    putU32(s, 58, 0x07E0);
    putU32(s, 62, 0x001F);
    TDibImage masked;
    ASSERT_TRUE(masked.CopyFromMemory(s.data(), s.size()));
    EXPECT_EQ(masked.GetVariant(), TDibImage::Variant::V16bm);
    EXPECT_EQ(masked.Bitfield()->MASKGREEN, 0x07E0u);

    // A core-header 4-bit file: 16 triples become RGBQUADs.
    std::string core(14 + 12, '\0');
    core[0] = 'B';
    core[1] = 'M';
    putU32(core, 10, 14 + 12 + 48);
    putU32(core, 14, 12);
    putU16(core, 18, 2);
    putU16(core, 20, 1);
    putU16(core, 22, 1);
    putU16(core, 24, 4);
    // The braces build each string from three characters, so the zero byte of the first triple is
    // kept. The order is blue, green, red: triple 15 is 15, 16, 17, which is why its red is
    // checked as 17.
    for (int i = 0; i < 16; ++i)
        core += std::string{char(i), char(i + 1), char(i + 2)};
    core += std::string("\x1F\x00\x00\x00", 4);
    TDibImage os2;
    ASSERT_TRUE(os2.CopyFromMemory(core.data(), core.size()));
    EXPECT_EQ(os2.InfoHeader()->biSize, 40u);
    EXPECT_EQ(os2.InfoHeader()->biClrUsed, 16u);
    EXPECT_EQ(os2.InfoHeader()->biClrImportant, 16u);
    EXPECT_EQ(os2.ColorTable()[15].rgbRed, 17);
    EXPECT_EQ(os2.GetScanline(0)[0], 0x1F);
}

TEST(DibBmp, LoadFromMemoryCopiesOnlyMisalignedRows)
{
    TDibImage source;
    ASSERT_TRUE(source.NewDIB(3, 2, 24, BI_RGB, 0, 0, false, nullptr));
    source.GetScanline(0)[0] = 42;
    const std::string packed = source.SaveToBytes(false);
    ASSERT_EQ(packed.size(), 68u);

    // The aligned block lets the image work directly on the caller's memory. It must outlive
    // inPlace, whose PDib is this very address.
    alignas(8) uint8_t block[80];
    std::memcpy(block, packed.data(), packed.size());
    TDibImage inPlace;
    ASSERT_TRUE(inPlace.LoadFromMemory(block, packed.size()));
    EXPECT_FALSE(inPlace.Copied());
    EXPECT_EQ(inPlace.PDib(), block);
    EXPECT_EQ(inPlace.GetScanline(0)[0], 42);

    // This overwrites the memory inPlace still points into, so the checks on inPlace have to come
    // first. One byte further on, the rows lose their alignment and the image must take a copy.
    std::memcpy(block + 1, packed.data(), packed.size());
    TDibImage copied;
    ASSERT_TRUE(copied.LoadFromMemory(block + 1, packed.size()));
    EXPECT_TRUE(copied.Copied());
    EXPECT_NE(copied.PDib(), block + 1);
    EXPECT_TRUE(copied.AreDibImagesEqual(&source));
}

TEST(DibBmp, SizeProbes)
{
    test::TempHome home;
    // A row of 7 pixels is 21 bytes, padded to 24, and ten of them make 240. The negative height
    // marks a top-down file, and the probe reports it as plain 10.
    std::string topDown = bmpFile(7, -10, 24, BI_RGB, 0, "", std::string(240, '\0'));
    int32_t w = 0, h = 0;
    ASSERT_TRUE(GetHeaderWidthHeight(topDown.data(), topDown.size(), w, h));
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 10);
    // 53 bytes is one short of the two headers.
    EXPECT_FALSE(GetWidthHeightFromFile(home.writeFile("short.bmp", topDown.substr(0, 53)), w, h));
    EXPECT_TRUE(GetWidthHeightFromFile(home.writeFile("ok.bmp", topDown), w, h));
}

// One run-length stream and the rows it must expand to. The test reads rows 4 bytes apart, so
// width and depth must give a 4-byte stride: 4 pixels at 8 bits, or 6 at 4 bits.
struct RleCase
{
    const char* what;
    uint32_t width, height;
    bool fourBit;
    std::string stream;
    std::vector<std::string> rowsBottomUp; // stored bytes of each row (row 0 is the bottom)
};

TEST(DibRle, ExpansionFollowsTheRunRules)
{
    // In the first stream 03 07 writes three sevens, 00 00 ends the row, and 00 03 copies the next
    // three bytes, followed by a zero that pads them to an even count. In RLE4, 05 12 alternates
    // the nibbles 1 and 2 for five pixels: 12 12 10. The delta 00 02 01 00 skips one pixel, so the
    // five copied nibbles begin in the low half of byte 0. Pixels that no run reaches stay zero.
    const RleCase cases[] = {
        {"RLE8 runs and absolute run",
         4,
         2,
         false,
         std::string("\x03\x07\x00\x00\x00\x03\x01\x02\x03\x00\x00\x01", 12),
         {std::string("\x07\x07\x07\x00", 4), std::string("\x01\x02\x03\x00", 4)}},
        {"RLE4 encoded run",
         6,
         1,
         true,
         std::string("\x05\x12\x00\x01", 4),
         {std::string("\x12\x12\x10\x00", 4)}},
        {"RLE4 delta and absolute run",
         6,
         1,
         true,
         std::string("\x00\x02\x01\x00\x00\x05\x12\x34\x50\x00\x00\x01", 12),
         {std::string("\x01\x23\x45\x00", 4)}},
        // Runs past the row end, deltas out of the picture and a missing end code stay inside.
        {"RLE8 overlong run", 4, 1, false, std::string("\xFF\x09", 2), {std::string("\x09\x09\x09\x09", 4)}},
        {"RLE8 delta beyond the image",
         4,
         2,
         false,
         std::string("\x00\x02\xFF\xFF\x05\x01", 6),
         {std::string(4, '\0'), std::string(4, '\0')}},
        {"RLE8 absolute run cut short",
         4,
         1,
         false,
         std::string("\x00\x04\x01\x02", 4),
         {std::string("\x01\x02\x00\x00", 4)}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The colour count in the header is 0, which stands for a full table: 16 or 256 entries of
        // 4 bytes.
        const std::string table(c.fourBit ? 64 : 1024, '\0');
        const std::string file = bmpFile(int32_t(c.width), int32_t(c.height), c.fourBit ? 4 : 8,
                                         c.fourBit ? BI_RLE4 : BI_RLE8, 0, table, c.stream);
        TDibImage image;
        ASSERT_TRUE(image.CopyFromMemory(file.data(), file.size()));
        EXPECT_TRUE(image.IsCompressed());
        int changes = 0;
        // Set after the load, so the count covers UnCompress alone.
        image.SetOnChange([&](TDibImage*) { ++changes; });
        ASSERT_TRUE(image.UnCompress());
        EXPECT_EQ(changes, 1);
        EXPECT_FALSE(image.IsCompressed());
        EXPECT_EQ(image.GetVariant(), c.fourBit ? TDibImage::Variant::V4 : TDibImage::Variant::V8);
        for (size_t y = 0; y < c.rowsBottomUp.size(); ++y)
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.Bits() + 4 * y), 4), c.rowsBottomUp[y])
                << y;
    }
}

TEST(DibRestore, TopDownConversionAndMirrors)
{
    TDibImage image;
    ASSERT_TRUE(image.NewDIB(3, 2, 24, BI_RGB, 0, 0, false, nullptr));
    // Blue holds 10 * y + x, so the rows read 0, 1, 2 and 10, 11, 12 and any moved pixel can be
    // recognised. Pixel x starts at byte 3 * x.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            reinterpret_cast<TRGB*>(image.GetScanline(y))[x] = TRGB{uint8_t(10 * y + x), 0, 0};
    TDibImage original;
    original.AssignDIBImage(&image);

    ASSERT_TRUE(image.ConvertToTopDownDIB());
    EXPECT_TRUE(image.GetIsDibTopDown());
    // GetScanline counts from the visible top in both storage orders, so the conversion must not
    // change what row 1 holds.
    EXPECT_EQ(image.GetScanline(1)[3], 11);
    // The image is already top-down, so there is nothing to convert and the call reports false.
    EXPECT_FALSE(image.ConvertToTopDownDIB());
    ASSERT_TRUE(image.ConvertToBottomUpDIB());
    EXPECT_TRUE(image.AreDibImagesEqual(&original));

    ASSERT_TRUE(image.FlipVerticalDib());
    EXPECT_EQ(image.GetScanline(0)[0], 10);
    ASSERT_TRUE(image.FlipVerticalDib());
    EXPECT_TRUE(image.AreDibImagesEqual(&original));

    ASSERT_TRUE(image.FlipHorizontalDib());
    EXPECT_EQ(image.GetScanline(0)[0], 2);
    EXPECT_EQ(image.GetScanline(0)[6], 0);

    // A stop at the first row keeps that row only.
    image.AssignDIBImage(&original);
    image.SetOnProgress([](TDibImage*, int32_t, int32_t) { return false; });
    // A flip stopped by the progress callback still returns true.
    ASSERT_TRUE(image.FlipVerticalDib());
    EXPECT_EQ(image.GetScanline(1)[3], 1); // the first source row, moved to the bottom
    // A completed flip would have put 11 here, so this is the check that proves the stop.
    EXPECT_EQ(image.GetScanline(0)[3], 0); // never written
}

TEST(DibClipboard, SaveAndLoadThroughTheClipboard)
{
    // Qt's clipboard needs a running application object, so this comes before any clipboard call.
    test::qtApp();
    TDibImage image;
    ASSERT_TRUE(image.NewDIB(3, 2, 24, BI_RGB, 0, 0, false, nullptr));
    image.GetScanline(0)[0] = 77;
    ASSERT_TRUE(image.SaveToClipboard());
    EXPECT_TRUE(IsDIBClipboardFormatAvailable());
    TDibImage back;
    ASSERT_TRUE(back.LoadFromClipboard());
    EXPECT_TRUE(back.AreDibImagesEqual(&image));
}

TEST(DibResource, MissingResourceLeavesTheImage)
{
    TDibImage image;
    ASSERT_TRUE(image.NewDIB(3, 2, 24, BI_RGB, 0, 0, false, nullptr));
    int changes = 0;
    image.SetOnChange([&](TDibImage*) { ++changes; });
    EXPECT_FALSE(image.LoadFromResource("no-such-bitmap.bmp"));
    EXPECT_TRUE(image.GetIsImageAssigned());
    // A failed load neither drops the current picture nor reports a change.
    EXPECT_EQ(changes, 0);
}

} // namespace
