// Offscreen pictures of the current camera: exact sizes beyond the window and beyond one
// frame buffer, the file type by extension, and tiles that join without seams.
#include "ViewTestSession.h"

#include <QFile>
#include <QImageReader>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{

// Mean absolute channel difference of two pictures of one size [0..255].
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

std::string head(const std::string& file, int bytes)
{
    QFile f(QString::fromStdString(file));
    return f.open(QIODevice::ReadOnly) ? f.read(bytes).toStdString() : std::string();
}

} // namespace

TEST(PictureOffscreen, ExactSizeAtThreeAndSixTimesTheWindow)
{
    test::ViewTestSession session(160, 150); // 3D area 160 x 120
    session.addTexturedSquare();
    // Tiles of 128 pixels: both pictures need many frame buffers.
    mx::engine::instance().setMaxTileSize_px(128);
    struct Case
    {
        const char* name;
        int w, h;
        const char* magic;
    };
    const Case cases[] = {{"three.jpg", 480, 360, "\xFF\xD8\xFF"},
                          {"six.BMP", 960, 720, "BM"},
                          {"odd.png", 161, 97, "\x89PNG"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string file = session.home.file(c.name);
        ASSERT_NE(Ov3d_Save_Thumbnail_Image(file.c_str(), c.w, c.h), 0) << mx::engine::instance().takeError();
        EXPECT_EQ(head(file, int(std::strlen(c.magic))), c.magic);
        const QImage picture(QString::fromStdString(file));
        if (const char* keep = std::getenv("MX_KEEP_PICTURES"))
            picture.save(QString(keep) + "/ev_" + c.name + ".png");
        EXPECT_EQ(picture.size(), QSize(c.w, c.h));
        // The middle shows the square's south-east quadrant just right and below the centre.
        EXPECT_TRUE(
            test::near(picture.pixelColor(c.w / 2 + c.w / 40, c.h / 2 + c.h / 40), test::kSouthEast, 24));
    }

    // An unknown extension writes nothing.
    const std::string tif = session.home.file("x.tif");
    EXPECT_EQ(Ov3d_Save_Thumbnail_Image(tif.c_str(), 100, 100), 0);
    EXPECT_FALSE(test::fileExists(tif));
    mx::engine::instance().takeError();
}

TEST(PictureOffscreen, TilesJoinLikeOnePicture)
{
    test::ViewTestSession session(160, 150);
    session.addTexturedSquare();
    float red[3] = {1, 0, 0};
    double a[3] = {-5, -5, 0.2}, b[3] = {5, 5, 0.2}, o[3] = {0, 0, 0};
    Ov3d_MeasureList_Add_Item("diagonal", 1, 0, 0, 3.0f, red, a, b, o, o);
    std::string error;
    mx::engine::instance().setMaxTileSize_px(4096);
    const QImage whole = mx::engine::instance().renderPicture(400, 300, error);
    mx::engine::instance().setMaxTileSize_px(64);
    const QImage tiled = mx::engine::instance().renderPicture(400, 300, error);
    ASSERT_FALSE(whole.isNull());
    ASSERT_EQ(tiled.size(), whole.size());
    // Rasterisation at tile edges may differ by a pixel along lines; the rest is equal.
    EXPECT_LT(meanDifference(whole, tiled), 0.5);
    Ov3d_MeasureList_Clear();
}

TEST(PictureOffscreen, WorksWithoutAView)
{
    test::qtApp();
    Ov3d_Stop();
    ASSERT_NE(Ov3d_Start(), 0);
    test::TempHome home;
    const std::string file = home.file("noview.png");
    ASSERT_NE(Ov3d_Save_Thumbnail_Image(file.c_str(), 64, 48), 0) << mx::engine::instance().takeError();
    EXPECT_EQ(QImageReader(QString::fromStdString(file)).size(), QSize(64, 48));
    Ov3d_Stop();
    EXPECT_EQ(Ov3d_Save_Thumbnail_Image(file.c_str(), 64, 48), 0); // stopped: refused
    mx::engine::instance().takeError();
}
