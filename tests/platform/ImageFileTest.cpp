// Picture files read through Qt: the scan count of a JPEG is known before it is decoded, so a
// picture of thousands of scans never keeps the decoder busy; pipes are never waited on.
#include "platform/ImageFile.h"

#include "platform/JpegScanLimit.h"
#include "support/ProgressiveJpeg.h"
#include "support/QtApp.h"
#include "support/TempHome.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <string>

TEST(ImageFile, JpegsOfTooManyScansAreNotDecoded)
{
    test::qtApp();
    test::TempHome home;
    const std::string plain = home.writeFile("plain.jpg", test::plainProgressiveJpeg(32, 32));
    const std::string many = home.writeFile("many.jpg", test::progressiveJpeg(32, 32, 150));
    // An EXIF-like segment holding a whole picture of many scans: skipped, never counted.
    const std::string inner = test::progressiveJpeg(16, 16, 150);
    const std::string outer = test::plainProgressiveJpeg(32, 32);
    const std::string segment = "\xFF\xE1" + std::string(1, char((inner.size() + 2) >> 8)) +
                                std::string(1, char((inner.size() + 2) & 0xFF)) + inner;
    const std::string wrapped = home.writeFile("thumb.jpg", outer.substr(0, 2) + segment + outer.substr(2));
    struct Case
    {
        std::string path;
        bool decodes;
    };
    for (const Case& c : {Case{plain, true}, Case{wrapped, true}, Case{many, false}})
    {
        SCOPED_TRACE(c.path);
        QFile file;
        ASSERT_TRUE(mx::platform::openForReading(file, c.path));
        const int scans = mx::platform::jpegScanCount(file);
        EXPECT_EQ(file.pos(), 0); // put back for the decoder
        EXPECT_EQ(scans > mx::platform::kMaxJpegScans, !c.decodes) << scans;
        EXPECT_GT(scans, 1);
        EXPECT_EQ(mx::platform::readImageFile(c.path).isNull(), !c.decodes);
        EXPECT_EQ(mx::platform::jpegRefusal(file),
                  c.decodes ? "" : "a JPEG of more than 100 scans, which would take minutes to decode");
    }
    QFile pipe;
    EXPECT_FALSE(mx::platform::openForReading(pipe, home.makeFifo("pipe.jpg")));
    EXPECT_TRUE(mx::platform::readImageFile(home.makeLinkToDevZero("zero.jpg")).isNull());
}

namespace
{

// The coefficient bytes of a JPEG as a libjpeg decompression counts them once it has read the
// header, for the decoders that read the header themselves.
std::uint64_t countedByDecoder(const std::string& bytes)
{
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    const std::uint64_t counted = mx::platform::jpegCoefficientBytes(cinfo);
    jpeg_destroy_decompress(&cinfo);
    return counted;
}

} // namespace

// libjpeg holds every coefficient of a picture it decodes in several passes, whatever size it is
// decoded to: a small progressive file declaring 31622 x 31622 pixels took 6 GB to decode at any
// size, and so does one whose colours come in separate scans. Those bytes are known from the
// header, as libjpeg sizes them (each component's blocks at its own sampling), the same from the
// file and from a decoder's header, and a picture that needs more than the limit is refused
// undecoded with what it is; a picture decoded in one pass needs none.
TEST(ImageFile, MultiPassJpegCoefficientsAreCountedBeforeDecoding)
{
    test::qtApp();
    test::TempHome home;
    struct Case
    {
        std::string bytes;
        std::uint64_t coefficients;
        const char* refusal; // empty when it may be decoded
    };
    const Case cases[] = {
        {test::plainProgressiveJpeg(32, 24), 4 * 3 * 128, ""}, // one component, 4 x 3 blocks
        {test::plainProgressiveJpeg(33, 17), 5 * 3 * 128, ""}, // parts of a block count whole
        {test::progressiveJpegDeclaring(31622, 31622), 3ULL * 3953 * 3953 * 128,
         "a progressive JPEG of 31622 x 31622 pixels, whose decoding would take 5722 MB"},
        {test::progressiveJpegDeclaring(20000, 20000), 3ULL * 2500 * 2500 * 128,
         "a progressive JPEG of 20000 x 20000 pixels, whose decoding would take 2288 MB"},
        {test::progressiveJpegDeclaring(256, 256), 3ULL * 32 * 32 * 128, ""},
        {test::multiScanJpegDeclaring(31622, 31622), 3ULL * 3953 * 3953 * 128,
         "a JPEG of 31622 x 31622 pixels with its colours in separate scans, whose decoding would take 5722 "
         "MB"},
        {test::flatMultiPassJpeg(64, 48, true), 3 * 8 * 6 * 128, ""},
        {test::flatMultiPassJpeg(64, 48, false), 3 * 8 * 6 * 128, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.coefficients);
        QByteArray data = QByteArray::fromStdString(c.bytes);
        QBuffer buffer(&data);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        EXPECT_EQ(mx::platform::jpegCoefficientBytes(buffer), c.coefficients);
        EXPECT_EQ(buffer.pos(), 0); // put back for the decoder
        EXPECT_EQ(mx::platform::jpegRefusal(buffer), c.refusal);
        EXPECT_EQ(buffer.pos(), 0);
        EXPECT_EQ(countedByDecoder(c.bytes), c.coefficients);
        const std::string path = home.writeFile("p.jpg", c.bytes);
        const bool fits = c.coefficients <= mx::platform::kMaxJpegCoefficientBytes;
        EXPECT_EQ(fits, std::string(c.refusal).empty());
        EXPECT_EQ(mx::platform::readImageFileAt(path, QSize(64, 64)).isNull(), !fits) << c.coefficients;
    }
    // Decoded in one pass: no coefficients held.
    QImage baseline(64, 48, QImage::Format_RGB32);
    baseline.fill(Qt::gray);
    QByteArray jpeg;
    QBuffer out(&jpeg);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly) && baseline.save(&out, "JPG"));
    QBuffer in(&jpeg);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(mx::platform::jpegCoefficientBytes(in), 0u);
    EXPECT_EQ(countedByDecoder(jpeg.toStdString()), 0u);
}
