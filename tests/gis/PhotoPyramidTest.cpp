#include "gis/JpegRegion.h"
#include "gis/PhotoPyramid.h"
#include "gis/PhotoTiles.h"

#include "PhotoFiles.h"
#include "support/MemoryLimit.h"
#include "support/QtApp.h"
#include "support/ProgressiveJpeg.h"
#include "support/TempHome.h"
#include "support/Wait.h"

#include <QImageReader>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace
{

using mx::gis::PhotoGrid;
using mx::gis::PhotoPyramid;
using mx::gis::TileKey;

// A picture with detail everywhere (smooth gradients and noise), so that every block of the
// JPEG carries data and a wrong crop or skip shows.
QImage texturedPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    std::mt19937 random(7);
    for (int y = 0; y < h; ++y)
    {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = qRgb((x * 255) / w, (y * 255) / h,
                          static_cast<int>(random() % 64) + ((x / 37 + y / 23) % 2) * 128);
    }
    return image;
}

double meanDifference(const QImage& a, const QImage& b)
{
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
        {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum +=
                std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * a.width() * a.height());
}

TEST(PhotoGrid, LevelsDoubleFromTheOverviewToThePhotosOwnPixels)
{
    struct Case
    {
        int w, h;
        std::vector<int> scale8;
        std::vector<int> widths;
    };
    const Case cases[] = {
        {12000, 8400, {1, 2, 4, 8}, {1500, 3000, 6000, 12000}},
        {4000, 3000, {4, 8}, {2000, 4000}},
        {12001, 33, {1, 2, 4, 8}, {1501, 3001, 6001, 12001}}, // the codec rounds scaled sides up
        {600, 400, {8}, {600}},                               // small: the overview is the photo
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        const PhotoGrid grid = PhotoGrid::forPhoto(c.w, c.h, true);
        ASSERT_EQ(grid.levelCount(), static_cast<int>(c.scale8.size()));
        for (int i = 0; i < grid.levelCount(); ++i)
        {
            EXPECT_EQ(grid.level(i).scale8, c.scale8[static_cast<std::size_t>(i)]);
            EXPECT_EQ(grid.level(i).width_px, c.widths[static_cast<std::size_t>(i)]);
        }
    }
    // The coarsest level that is not enlarged by more than a quarter on screen.
    const PhotoGrid grid = PhotoGrid::forPhoto(12000, 8400, true);
    const std::pair<double, int> zooms[] = {{0.05, 0}, {0.156, 0}, {0.16, 1}, {0.3, 1},
                                            {0.32, 2}, {1.0, 3},   {8.0, 3}};
    for (const auto& [zoom, level] : zooms)
        EXPECT_EQ(grid.levelFor(zoom), level) << zoom;
}

TEST(TileCache, DropsTheLeastRecentlyUsedTileBeyondItsBudget)
{
    const QImage tile(16, 16, QImage::Format_RGB32); // 1 KiB
    mx::gis::TileCache cache(3 * 1024);
    const TileKey a{1, 0, 0}, b{1, 1, 0}, c{1, 2, 0}, d{1, 3, 0};
    cache.insert(a, tile);
    cache.insert(b, tile);
    cache.insert(c, tile);
    ASSERT_NE(cache.find(a), nullptr); // a is now the most recently used
    cache.insert(d, tile);
    EXPECT_TRUE(cache.contains(a));
    EXPECT_FALSE(cache.contains(b));
    EXPECT_TRUE(cache.contains(c));
    EXPECT_TRUE(cache.contains(d));
    EXPECT_EQ(cache.bytes(), 3u * 1024);
}

TEST(JpegRegion, RegionsMatchTheSameRegionOfAWholeDecode)
{
    test::TempHome home;
    const std::string path = test::writeJpeg(home.file("textured.jpg"), texturedPicture(2048, 1536), 92);
    ASSERT_FALSE(path.empty());
    QImageReader reader(QString::fromStdString(path));
    const QImage whole = reader.read().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(whole.isNull());

    struct Case
    {
        int scale8;
        QRect region;
    };
    // Regions that start off the codec's block grid, on it, at the picture's edges and corners.
    const Case cases[] = {{8, {1000, 700, 300, 200}}, {8, {0, 0, 2048, 16}},    {8, {1536, 1024, 512, 512}},
                          {8, {2047, 1535, 1, 1}},    {2, {100, 50, 300, 200}}, {1, {0, 0, 256, 192}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.scale8) + "/8 at " + std::to_string(c.region.x()) + "," +
                     std::to_string(c.region.y()));
        QImage region, reference;
        std::string damage, error;
        ASSERT_TRUE(mx::gis::decodeJpegRegion(path, c.scale8, c.region, region, damage, error)) << error;
        EXPECT_EQ(region.size(), c.region.size());
        EXPECT_TRUE(damage.empty());
        if (c.scale8 == 8)
            reference = whole.copy(c.region);
        else
        {
            const int w = mx::gis::scaledJpegSide(2048, c.scale8),
                      h = mx::gis::scaledJpegSide(1536, c.scale8);
            ASSERT_TRUE(
                mx::gis::decodeJpegRegion(path, c.scale8, QRect(0, 0, w, h), reference, damage, error));
            reference = reference.copy(c.region);
        }
        // The codec's smoothing of the colour planes may differ by a step or two at a crop's edge.
        EXPECT_LT(meanDifference(region, reference), 1.0);
    }
}

TEST(PhotoPyramid, OpeningDecodesOnlyTheOverviewAndTilesFollowOnDemand)
{
    test::qtApp();
    test::TempHome home;
    const std::string path = test::writeJpeg(home.file("big.jpg"), test::quadrantPicture(4096, 3072));
    PhotoPyramid photo;
    std::string error;
    ASSERT_TRUE(photo.open(path, error)) << error;
    EXPECT_TRUE(photo.damage().empty());
    // Never the whole photo at full size: a quarter of each side, and no tile yet.
    EXPECT_EQ(photo.overview().size(), QSize(1024, 768));
    EXPECT_EQ(photo.cachedTiles(), 0u);
    ASSERT_EQ(photo.grid().levelCount(), 3);

    // The white block (3072..3091, 384..403) at full detail lies in tile column 6, row 0.
    const TileKey block{2, 6, 0};
    photo.want({block});
    ASSERT_TRUE(photo.waitForWanted(test::kHangLimit_ms));
    const QImage* tile = photo.tile(block);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->size(), QSize(512, 512));
    EXPECT_TRUE(test::near(tile->pixelColor(3080 - 3072, 390), Qt::white));
    EXPECT_TRUE(test::near(tile->pixelColor(3100 - 3072, 390), QColor(0, 255, 0)));
    // The ring around a wanted tile comes along (its left neighbour is sent before it).
    EXPECT_NE(photo.tile({2, 5, 0}), nullptr);
}

TEST(PhotoPyramid, DamagedMissingOrForeignFilesGiveAMessage)
{
    test::qtApp();
    test::TempHome home;
    const std::string good = test::writeJpeg(home.file("good.jpg"), test::quadrantPicture(640, 480));
    std::string bytes = test::readFile(good);
    const std::string headless =
        home.writeFile("headless.jpg", bytes.substr(0, 40) + std::string(200, '\x55'));
    const std::string empty = home.writeFile("empty.jpg", "");
    const std::string text = home.writeFile("notes.jpg", "this is a text file, not a photo\n");
    home.makeFolder("folder.jpg");
    const std::string scans = home.writeFile("scans.jpg", test::progressiveJpeg(64, 48, 150));

    struct Case
    {
        std::string path;
        const char* says;
    };
    const Case cases[] = {
        {home.file("missing.jpg"), "does not exist"},
        {empty, "is damaged or is no JPEG picture"},
        {headless, "is damaged or is no JPEG picture"},
        {text, "is damaged or is no picture this program can show"},
        {home.file("folder.jpg"), "is not a file"},
        {scans, "is not shown: it is a JPEG of more than 100 scans"}, // sound, and copying changes nothing
    };
    PhotoPyramid photo;
    std::string error;
    ASSERT_TRUE(photo.open(good, error));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(photo.open(c.path, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        // Nothing lost: the photo shown before stays open.
        EXPECT_EQ(photo.path(), good);
        EXPECT_EQ(photo.overview().size(), QSize(640, 480));
    }
}

TEST(PhotoPyramid, CutOffPhotoOpensWithADamageNotice)
{
    test::qtApp();
    test::TempHome home;
    const std::string whole = test::writeJpeg(home.file("whole.jpg"), test::quadrantPicture(1024, 768));
    const std::string bytes = test::readFile(whole);
    const std::string cut = home.writeFile("cut.jpg", bytes.substr(0, bytes.size() * 6 / 10));
    PhotoPyramid photo;
    std::string error;
    ASSERT_TRUE(photo.open(cut, error)) << error;
    EXPECT_NE(photo.damage().find("is damaged"), std::string::npos) << photo.damage();
    EXPECT_TRUE(test::near(photo.overview().pixelColor(100, 100), QColor(255, 0, 0))); // the top is there
}

TEST(PhotoPyramid, PhotosBeyondTheLimitsAreRefused)
{
    test::qtApp();
    test::TempHome home;
    struct Case
    {
        const char* name;
        bool progressive;
        int w, h;
        const char* says;
    };
    const Case cases[] = {
        {"baseline.jpg", false, 40000, 30000, "more than the 1000 megapixels shown"},
        {"progressive.jpg", true, 10000, 8000, "more than the 64 megapixels shown of a progressive JPEG"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path =
            test::writeJpeg(home.file(c.name), test::quadrantPicture(64, 48), 90, c.progressive);
        ASSERT_TRUE(test::setJpegHeaderSize(path, c.w, c.h));
        PhotoPyramid photo;
        std::string error;
        EXPECT_FALSE(photo.open(path, error));
        EXPECT_NE(error.find(std::to_string(c.w) + " x " + std::to_string(c.h) + " pixels"),
                  std::string::npos)
            << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_NE(error.find("Use a smaller copy"), std::string::npos) << error;
    }
}

// libjpeg holds every coefficient of a picture it decodes in several passes, whatever part of it is
// decoded at whatever scale: a photo of a few hundred bytes with its colours in separate scans,
// declaring 31622 x 31622 pixels, passed for one to decode in tiles and took 6 GB. Such a photo, or
// a progressive one, is refused before anything is decoded, saying what it is and how to mend it,
// in a process that could not take that; the photo shown before stays. A photo in separate scans
// of an ordinary size is decoded whole, once, as a progressive one is.
TEST(PhotoPyramid, PhotoDecodedInSeveralPassesIsRefusedBeforeItsCoefficientsAreHeld)
{
    test::qtApp();
    test::TempHome home;
    const std::string small = home.writeFile("small.jpg", test::flatMultiPassJpeg(4000, 3000, false));
    const std::string scans = home.writeFile("scans.jpg", test::multiScanJpegDeclaring(31622, 31622));
    const std::string progressive =
        home.writeFile("progressive.jpg", test::progressiveJpegDeclaring(31622, 31622));
    const std::string refused[] = {scans, progressive};
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            test::limitAddressSpaceGrowth(std::size_t(1) << 30);
            PhotoPyramid photo;
            std::string error;
            EXPECT_TRUE(photo.open(small, error)) << error;
            EXPECT_EQ(photo.grid().levelCount(), 1);
            EXPECT_TRUE(test::near(photo.overview().pixelColor(3999, 2999), QColor(128, 128, 128)));
            for (const std::string& path : refused)
            {
                SCOPED_TRACE(path);
                EXPECT_FALSE(photo.open(path, error));
                const std::string kind =
                    path == scans ? "JPEG of 31622 x 31622 pixels with its colours in separate scans"
                                  : "progressive JPEG of 31622 x 31622 pixels";
                EXPECT_EQ(error,
                          "The photo file \"" + path + "\" is not shown: it is a " + kind +
                              ", whose decoding would take 5722 MB. Save it again as a baseline JPEG (for "
                              "instance from a photo editor) to show it.");
                EXPECT_EQ(photo.path(), small);
                // The decoder itself refuses it likewise, whatever part is asked for.
                QImage part;
                std::string damage;
                std::string refusal;
                EXPECT_FALSE(
                    mx::gis::decodeJpegRegion(path, 1, QRect(0, 0, 256, 256), part, damage, refusal));
                EXPECT_EQ(refusal, error);
            }
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PhotoPyramid, EachKindOfPictureShowsItsColours)
{
    test::qtApp();
    test::TempHome home;
    const QImage picture = test::quadrantPicture(800, 600);
    QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    struct Case
    {
        std::string path;
        int levels;
        QColor topLeft;
    };
    const std::string png = home.file("picture.png");
    ASSERT_TRUE(picture.save(QString::fromStdString(png)));
    const Case cases[] = {
        {test::writeJpeg(home.file("baseline.jpg"), picture), 1, QColor(255, 0, 0)},
        {test::writeJpeg(home.file("progressive.jpg"), picture, 95, true), 1, QColor(255, 0, 0)},
        {test::writeJpeg(home.file("grey.jpg"), grey), 1, QColor(grey.pixel(10, 10))},
        {png, 1, QColor(255, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        PhotoPyramid photo;
        std::string error;
        ASSERT_TRUE(photo.open(c.path, error)) << error;
        EXPECT_EQ(photo.grid().levelCount(), c.levels);
        EXPECT_EQ(photo.overview().size(), QSize(800, 600));
        EXPECT_TRUE(test::near(photo.overview().pixelColor(10, 10), c.topLeft));
        EXPECT_TRUE(test::near(photo.overview().pixelColor(790, 590), c.topLeft == QColor(255, 0, 0)
                                                                          ? QColor(255, 255, 0)
                                                                          : QColor(grey.pixel(790, 590))));
    }
}

} // namespace
