// JPEG decoding and encoding, checked against libjpeg-turbo's own cjpeg and djpeg.
#include "imaging/Dib.h"
#include "support/MemoryLimit.h"
#include "support/ProgressiveJpeg.h"
#include "support/Wait.h"
#include "support/TempHome.h"

#include <QBuffer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifndef MX_TEST_DATA_DIR
// Used when the build sets no data folder; being relative, it only works when the tests start in
// the folder that holds tests/data.
#define MX_TEST_DATA_DIR "tests/data"
#endif

namespace
{

const std::string kData = std::string(MX_TEST_DATA_DIR) + "/imaging/";

// Runs a program with arguments (no shell); returns its standard output, or "" on failure.
std::string run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that cannot be started also ends here, so a missing cjpeg or djpeg shows up as
    // empty output or a missing file in the test that asked for it.
    if (!process.waitForFinished(test::kHangLimit_ms) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput().toStdString();
}

// A 40 x 30 colour picture with smooth gradients and one sharp edge, saved as BMP.
std::string makeBmp(const test::TempHome& home)
{
    TDibImage image;
    EXPECT_TRUE(image.NewDIB(40, 30, 24, BI_RGB, 0, 0, false, nullptr));
    // The gradients reach 6 x 39 = 234 and 8 x 29 = 232, so they stay within a byte and do not
    // wrap into extra edges.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            reinterpret_cast<TRGB*>(image.GetScanline(y))[x] =
                TRGB{uint8_t(6 * x), uint8_t(8 * y), uint8_t(x > 20 ? 230 : 30)};
    const std::string path = home.file("picture.bmp");
    EXPECT_TRUE(image.SaveToFile(path));
    return path;
}

std::string cjpeg(const test::TempHome& home, const std::string& bmp, const QStringList& options,
                  const char* name)
{
    const std::string out = home.file(name);
    QStringList arguments = options;
    arguments << "-outfile" << QString::fromStdString(out) << QString::fromStdString(bmp);
    run("cjpeg", arguments);
    return out;
}

// djpeg's own decoding with the same DCT: PNM header stripped, rows top first.
std::string djpegPixels(const std::string& jpeg)
{
    const std::string pnm = run("djpeg", {"-dct", "float", "-pnm", QString::fromStdString(jpeg)});
    // The header is four fields, such as P6, 40, 30 and 255, each ended by one blank or line
    // break. Counting stops after the fourth, so pixel bytes that equal 10 or 32 are not taken for
    // separators; empty output stays empty.
    size_t at = 0;
    for (int fields = 0; fields < 4 && at < pnm.size(); ++at)
        if (pnm[at] == '\n' || pnm[at] == ' ')
            ++fields;
    return pnm.substr(at);
}

TEST(DibJpeg, ColourFileDecodesExactlyAsDjpeg)
{
    test::TempHome home;
    const std::string jpeg = cjpeg(home, makeBmp(home), {"-quality", "90"}, "rgb.jpg");
    TDibImage image;
    ASSERT_TRUE(image.DecodeJpegFromFile(jpeg, false));
    ASSERT_EQ(image.GetBitsPerPixel(), 24u);
    ASSERT_EQ(image.GetWidth(), 40);
    const std::string expected = djpegPixels(jpeg);
    ASSERT_EQ(expected.size(), 40u * 30 * 3);
    std::string ours;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
        {
            // The PNM data runs red, green, blue from the top row, so the pixels are taken by
            // member name and the rows through GetScanline, which hides the bottom-up storage and
            // the row padding.
            const TRGB p = reinterpret_cast<const TRGB*>(image.GetScanline(y))[x];
            ours += {char(p.Red), char(p.Green), char(p.Blue)};
        }
    EXPECT_EQ(ours, expected);
}

TEST(DibJpeg, GreyFileGivesEightBitsWithGreyRamp)
{
    test::TempHome home;
    const std::string jpeg = cjpeg(home, makeBmp(home), {"-grayscale"}, "grey.jpg");
    TDibImage image;
    ASSERT_TRUE(image.DecodeJpegFromFile(jpeg, false));
    ASSERT_EQ(image.GetBitsPerPixel(), 8u);
    ASSERT_EQ(image.ColorTableNumEntries(), 256u);
    EXPECT_EQ(image.ColorTable()[200].rgbRed, 200);
    EXPECT_EQ(image.ColorTable()[200].rgbBlue, 200);
    const std::string expected = djpegPixels(jpeg);
    ASSERT_EQ(expected.size(), 40u * 30);
    for (int y = 0; y < 30; ++y)
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.GetScanline(y)), 40),
                  expected.substr(size_t(y) * 40, 40));
}

TEST(DibJpeg, EightBitColourDecodeUsesTheWashPalette)
{
    test::TempHome home;
    const std::string jpeg = cjpeg(home, makeBmp(home), {}, "rgb.jpg");
    TDibImage image, wash;
    ASSERT_TRUE(image.DecodeJpegFromFile(jpeg, true));
    ASSERT_EQ(image.GetBitsPerPixel(), 8u);
    ASSERT_TRUE(wash.NewDIB(1, 1, 8, BI_RGB, 256, 0, false, nullptr));
    wash.GetColorTableWashPalette();
    EXPECT_EQ(std::memcmp(image.ColorTable(), wash.ColorTable(), 1024), 0);
}

TEST(DibJpeg, CmykBecomesThirtyTwoBitRgb)
{
    TDibImage image;
    ASSERT_TRUE(image.DecodeJpegFromFile(kData + "cmyk8x8.jpg", false));
    ASSERT_EQ(image.GetBitsPerPixel(), 32u);
    // Row 3, pixel 3 at 4 bytes each. C, M and Y are each scaled by K: 255 x 128 / 255 = 128 for
    // red, 128 x 128 / 255 = 64 for green, and 0 for blue, which a DIB stores first.
    const uint8_t* p = image.GetScanline(3) + 4 * 3;
    // (C, M, Y, K) = (255, 128, 0, 128); quality 100 leaves a step of rounding at most.
    EXPECT_NEAR(p[0], 0, 1);
    EXPECT_NEAR(p[1], 64, 1);
    EXPECT_NEAR(p[2], 128, 1);
    EXPECT_EQ(p[3], 255);
}

TEST(DibJpeg, UndecodableInputIsAFailureWithoutImage)
{
    test::TempHome home;
    const std::string good = cjpeg(home, makeBmp(home), {}, "rgb.jpg");
    const std::string bytes = test::readFile(good);
    // An empty file, from a cjpeg that did not run, would make size() - 40 wrap around and the cut
    // cases below meaningless.
    ASSERT_GT(bytes.size(), 400u);
    struct Bad
    {
        const char* what;
        std::string data;
    };
    // The cut files differ in how they end. By itself libjpeg only warns about missing scan data
    // and fills in the rest, and with the end marker FF D9 appended the file even closes properly,
    // so the decode has to count such damage as a failure.
    const Bad cases[] = {
        {"not a JPEG", "this is no picture at all"},
        {"empty", ""},
        {"cut in the scan", bytes.substr(0, bytes.size() - 40)},
        {"header only", bytes.substr(0, 300)},
        {"scan cut and closed", bytes.substr(0, bytes.size() - 40) + "\xFF\xD9"},
        {"unknown colour space", test::readFile(kData + "unknown8x8.jpg")},
        // Each scan of a progressive picture passes over the whole of it: past the limit the
        // decode stops instead of working for minutes.
        {"thousands of scans", test::progressiveJpeg(16, 16, 150)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TDibImage image;
        ASSERT_TRUE(image.NewDIB(2, 2, 24, BI_RGB, 0, 0, false, nullptr));
        int changes = 0;
        image.SetOnChange([&](TDibImage*) { ++changes; });
        QByteArray data(c.data.data(), qsizetype(c.data.size()));
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        buffer.seek(0);
        EXPECT_FALSE(image.DecodeJpegFromStream(buffer, false));
        EXPECT_FALSE(image.GetIsImageAssigned());
        EXPECT_EQ(changes, 1);
    }
    TDibImage image;
    EXPECT_FALSE(image.DecodeJpegFromFile(home.file("missing.jpg"), false));
    // Shows that the refusal above is for the number of scans and not for progressive files as
    // such.
    EXPECT_TRUE(
        image.DecodeJpegFromFile(home.writeFile("plain.jpg", test::plainProgressiveJpeg(16, 16)), false));
}

// libjpeg holds every coefficient of a picture it decodes in several passes, whatever part of it
// is wanted: a 1.2 MB picture of 14000 x 14000 pixels, progressive or with its colours in separate
// scans, took 1.2 GB of coefficients before its first row (and a 31622 x 31622 one would take
// 6 GB). Such a picture is refused before anything is decoded, the stream put back; one of an
// ordinary size decodes.
TEST(DibJpeg, MultiPassJpegPastTheCoefficientLimitIsRefusedUndecoded)
{
    test::TempHome home;
    for (const bool progressive : {true, false})
    {
        TDibImage image;
        ASSERT_TRUE(image.DecodeJpegFromFile(
            home.writeFile("small.jpg", test::flatMultiPassJpeg(64, 48, progressive)), false));
        EXPECT_EQ(image.GetWidth(), 64);
        TRGB row[64];
        image.DecodeScanline(47, row);
        EXPECT_EQ(row[63].Green, 128); // the flat mid-grey of the picture
    }
    const std::string files[] = {
        home.writeFile("progressive.jpg", test::flatMultiPassJpeg(14000, 14000, true)),
        home.writeFile("scans.jpg", test::flatMultiPassJpeg(14000, 14000, false))};
    // In this style the child starts the test program afresh and runs this test again up to the
    // block, instead of continuing a copy of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child, so the address limit does not touch the other tests. 5 << 29 is
    // 2.5 GiB, room for 1.2 GB of coefficients and 588 MB of pixels. A failed check in the child
    // would not be reported by the parent, so the verdict is gathered in refused and leaves as the
    // exit code.
    EXPECT_EXIT(
        {
            // Room for what the old decode took, so that taking it shows as a decoded picture.
            test::limitAddressSpaceGrowth(std::size_t(5) << 29);
            bool refused = true;
            for (const std::string& file : files)
            {
                TDibImage image;
                refused = refused && !image.DecodeJpegFromFile(file, false) && !image.GetIsImageAssigned();
                // The region path gets its own check: 64 x 64 pixels are little to return, but the
                // coefficients of the whole picture would still be held. Once one attempt decodes,
                // refused stays false and the remaining attempts are skipped.
                QFile stream(QString::fromStdString(file));
                refused = refused && stream.open(QIODevice::ReadOnly) &&
                          !image.DecodePartialJpegFromStream(stream, false, 0, 0, 64, 64, 64, 64) &&
                          stream.pos() == 0 && !image.GetIsImageAssigned();
            }
            std::_Exit(refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(DibJpeg, FailedDecodePutsTheStreamBack)
{
    QByteArray data("xxxxnot a jpeg");
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // A picture may start in the middle of a stream, so the position to restore is the one at the
    // call, 4, and not the beginning.
    buffer.seek(4);
    TDibImage image;
    EXPECT_FALSE(image.DecodeJpegFromStream(buffer, false));
    EXPECT_EQ(buffer.pos(), 4);

    QByteArray empty;
    QBuffer none(&empty);
    none.open(QIODevice::ReadOnly);
    // -1 cannot be a real size, so finding it afterwards shows that the failed probe did not write
    // a width.
    int32_t w = -1, h = -1;
    EXPECT_FALSE(GetJpegWidthHeightFromStream(none, w, h));
    EXPECT_EQ(w, -1);
    EXPECT_EQ(none.pos(), 0);
}

TEST(DibJpeg, ProbeAndRegionDecode)
{
    test::TempHome home;
    const std::string jpeg = cjpeg(home, makeBmp(home), {"-quality", "95"}, "rgb.jpg");
    int32_t w = 0, h = 0;
    ASSERT_TRUE(GetJpegWidthHeightFromFile(jpeg, w, h));
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 30);

    TDibImage whole, region, half;
    ASSERT_TRUE(whole.DecodeJpegFromFile(jpeg, false));
    // The region starts at column 10, row 5 and is 20 x 12 pixels, delivered at the same size. In
    // the comparison 30 is 10 pixels of 3 bytes and 60 is a row of 20, so the region must match
    // the full decode byte for byte.
    ASSERT_TRUE(region.DecodePartialJpegFromFile(jpeg, false, 10, 5, 20, 12, 20, 12));
    ASSERT_EQ(region.GetWidth(), 20);
    ASSERT_EQ(region.GetHeight(), 12);
    for (int y = 0; y < 12; ++y)
        EXPECT_EQ(std::memcmp(region.GetScanline(y), whole.GetScanline(5 + y) + 30, 60), 0) << y;

    // Halving picks pixels and does not average: output pixel (x, y) equals pixel (2x, 2y) of the
    // whole picture, found 6x bytes into its row.
    ASSERT_TRUE(half.DecodePartialJpegFromFile(jpeg, false, 0, 0, 40, 30, 20, 15));
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 20; ++x)
            EXPECT_EQ(std::memcmp(half.GetScanline(y) + 3 * x, whole.GetScanline(2 * y) + 6 * x, 3), 0);

    TDibImage untouched;
    ASSERT_TRUE(untouched.NewDIB(2, 2, 24, BI_RGB, 0, 0, false, nullptr));
    int changes = 0;
    untouched.SetOnChange([&](TDibImage*) { ++changes; });
    // A region of zero width is turned down before the object is touched, so the old picture stays
    // and no change is reported, unlike a decode that fails on bad data.
    EXPECT_FALSE(untouched.DecodePartialJpegFromFile(jpeg, false, 0, 0, 0, 10, 10, 10));
    EXPECT_TRUE(untouched.GetIsImageAssigned());
    EXPECT_EQ(changes, 0);

    TDibImage grey;
    // Here true gives the grey ramp, where entry 77 is grey 77; in DecodeJpegFromFile the same
    // flag gives the wash palette for a colour picture.
    ASSERT_TRUE(grey.DecodePartialJpegFromFile(jpeg, true, 0, 0, 40, 30, 40, 30));
    EXPECT_EQ(grey.GetBitsPerPixel(), 8u);
    EXPECT_EQ(grey.ColorTable()[77].rgbGreen, 77);
}

TEST(DibJpeg, EncodeClampsQualityAndDjpegReadsTheResult)
{
    test::TempHome home;
    TDibImage image;
    ASSERT_TRUE(image.LoadFromFile(makeBmp(home)));
    std::string q150, q100, q0, q1;
    // Quality is clamped to 1..100, so 150 must give the same bytes as 100, and 0 the same as 1.
    // The last comparison shows that quality has an effect at all.
    ASSERT_TRUE(image.EncodeJpegToMemory(q150, 150, false));
    ASSERT_TRUE(image.EncodeJpegToMemory(q100, 100, false));
    ASSERT_TRUE(image.EncodeJpegToMemory(q0, 0, false));
    ASSERT_TRUE(image.EncodeJpegToMemory(q1, 1, false));
    EXPECT_EQ(q150, q100);
    EXPECT_EQ(q0, q1);
    EXPECT_NE(q100, q1);

    const std::string colour = home.file("colour.jpg"), grey = home.file("grey.jpg");
    ASSERT_TRUE(image.EncodeJpegToFile(colour, 70, false));
    ASSERT_TRUE(image.EncodeJpegToFile(grey, 70, true));
    EXPECT_EQ(run("djpeg", {"-pnm", QString::fromStdString(colour)}).substr(0, 2), "P6");
    EXPECT_EQ(run("djpeg", {"-pnm", QString::fromStdString(grey)}).substr(0, 2), "P5");

    TDibImage back;
    ASSERT_TRUE(back.DecodeJpegFromFile(colour, false));
    const TRGB a = reinterpret_cast<const TRGB*>(image.GetScanline(10))[5];
    const TRGB b = reinterpret_cast<const TRGB*>(back.GetScanline(10))[5];
    EXPECT_NEAR(a.Red, b.Red, 12); // quality 70 on a smooth area
    EXPECT_NEAR(a.Green, b.Green, 12);
}

TEST(DibJpeg, RleImagesAndStoppedEncodesWriteNothing)
{
    test::TempHome home;
    TDibImage rle;
    ASSERT_TRUE(rle.NewDIB(4, 4, 8, BI_RLE8, 256, 2, false, nullptr));
    const std::string path = home.file("rle.jpg");
    EXPECT_FALSE(rle.EncodeJpegToFile(path, 70, false));
    EXPECT_FALSE(test::fileExists(path));

    TDibImage image;
    ASSERT_TRUE(image.NewDIB(16, 16, 24, BI_RGB, 0, 0, false, nullptr));
    image.SetOnProgress([](TDibImage*, int32_t, int32_t) { return false; });
    EXPECT_FALSE(image.EncodeJpegToFile(path, 70, false));
    EXPECT_FALSE(test::fileExists(path));
}

TEST(DibJpeg, DecodeStoppedByProgressKeepsTheFirstRow)
{
    test::TempHome home;
    const std::string jpeg = cjpeg(home, makeBmp(home), {}, "rgb.jpg");
    TDibImage whole, image;
    ASSERT_TRUE(whole.DecodeJpegFromFile(jpeg, false));
    image.SetOnProgress([](TDibImage*, int32_t, int32_t) { return false; });
    // A stopped decode still counts as success: the handler's answer takes effect after the first
    // row, so row 0 is complete and row 1 keeps the zero bytes of a new image. A stopped encode
    // reports failure instead.
    ASSERT_TRUE(image.DecodeJpegFromFile(jpeg, false));
    EXPECT_EQ(std::memcmp(image.GetScanline(0), whole.GetScanline(0), 120), 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(image.GetScanline(1)), 120), std::string(120, '\0'));
}

TEST(DibJpeg, TextureReductionAsThePackerDoesIt)
{
    test::TempHome home;
    const std::string jpeg = cjpeg(home, makeBmp(home), {}, "wide.jpg");
    TDibImage texture, square;
    ASSERT_TRUE(texture.DecodeJpegFromFile(jpeg, false));
    ASSERT_TRUE(square.NewDIB(16, 16, 24, BI_RGB, 0, 0, false, nullptr));
    // The target must have its size before the stretch. 40 x 30 becomes 16 x 16, so the
    // proportions are not kept.
    square.StretchBltDibToDib(&texture, 0, 0, texture.GetWidth(), texture.GetHeight(), 0, 0, 16, 16);
    // A sepia-like walk over the rows as TRGB pixels.
    for (int y = 0; y < square.GetHeight(); ++y)
    {
        auto* row = reinterpret_cast<TRGB*>(square.GetScanline(y));
        for (int x = 0; x < square.GetWidth(); ++x)
            row[x].Blue = 0;
    }
    const std::string out = home.file("square.jpg");
    ASSERT_TRUE(square.EncodeJpegToFile(out, 70, false));
    int32_t w = 0, h = 0;
    ASSERT_TRUE(GetJpegWidthHeightFromFile(out, w, h));
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 16);
    EXPECT_EQ(run("djpeg", {"-pnm", QString::fromStdString(out)}).substr(0, 11), "P6\n16 16\n25");
}

} // namespace
