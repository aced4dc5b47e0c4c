// Picture files read through Qt: the scan count of a JPEG is known before it is decoded, so a
// picture of thousands of scans never keeps the decoder busy; pipes are never waited on.
#include "platform/ImageFile.h"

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
    }
    QFile pipe;
    EXPECT_FALSE(mx::platform::openForReading(pipe, home.makeFifo("pipe.jpg")));
    EXPECT_TRUE(mx::platform::readImageFile(home.makeLinkToDevZero("zero.jpg")).isNull());
}
