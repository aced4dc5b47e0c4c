// Texture pictures are decoded away from the window's thread, one at a time, each counting what
// its decode takes in the texture budget: the view draws on (a layer in its material colour until
// its picture has come), pictures wait for their textures, and a few tiny files declaring huge
// pictures stay within the budget.
#include "ViewTestSession.h"

#include "engine/io/TextureFile.h"
#include "engine/render/TextureDecoder.h"
#include "support/MemoryLimit.h"

#include <QBuffer>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{

const QColor kMaterialGrey(204, 204, 204);

// A baseline JPEG of a few hundred bytes whose frame declares width x height pixels.
std::string jpegDeclaring(int width_px, int height_px)
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPG");
    std::string jpeg = bytes.toStdString();
    const std::size_t frame = jpeg.find("\xFF\xC0");
    const int sides[2] = {height_px, width_px};
    for (int i = 0; frame != std::string::npos && i < 2; ++i)
    {
        jpeg[frame + 5 + 2 * i] = static_cast<char>(sides[i] >> 8);
        jpeg[frame + 6 + 2 * i] = static_cast<char>(sides[i] & 0xFF);
    }
    return jpeg;
}

std::string warnings()
{
    char text[8192] = "";
    Ov3d_Get_Warnings(text, sizeof text);
    return text;
}

// All textures used to be decoded on the window's thread as the view was drawn, so a model with
// heavy textures froze the window until the last was read. With the decoder's worker held, the
// view draws at once (the square in its material colour), the window's events go on, a picture
// still gets its texture (decoded on the asking thread), and once the worker goes on the view
// draws the texture by itself.
TEST(TextureDecode, ViewDrawsOnWhileItsTexturesAreDecoded)
{
    test::ViewTestSession session(200, 180); // 3D area 200 x 150
    ASSERT_TRUE(session.started);
    session.addTexturedSquare();
    const QPoint southEast(110, 30 + 85);
    mx::engine::TextureDecoder& decoder = mx::engine::instance().textureDecoder();
    decoder.hold(true);
    ASSERT_NE(Ov3d_RenderOpenGLScene(), 0);
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_TEXTURES_LOADING), 1);
    EXPECT_TRUE(test::near(session.view()->grabFramebuffer().pixelColor(southEast), kMaterialGrey, 3));
    bool turned = false;
    QTimer::singleShot(0, [&turned] { turned = true; });
    EXPECT_TRUE(test::waitUntil([&turned] { return turned; }));

    const std::string picture = session.home.file("picture.png");
    ASSERT_NE(Ov3d_Save_Thumbnail_Image(picture.c_str(), 200, 150), 0);
    EXPECT_TRUE(test::near(QImage(QString::fromStdString(picture)).pixelColor(110, 85), test::kSouthEast, 3));

    decoder.hold(false);
    EXPECT_TRUE(test::near(session.grab().pixelColor(southEast), test::kSouthEast, 3))
        << session.grab().pixelColor(southEast).name().toStdString();
    EXPECT_EQ(Ov3d_ReadFlag(OV3D_FLAG_TEXTURES_LOADING), 0);
}

// Five files of a few hundred bytes, each declaring 31622 x 31622 pixels: the budget held, but
// each decode (the picture at 5/8 of its size and again at its target) came on top of it, so they
// took gigabytes. What each decode takes now counts in the budget: every one is drawn, smaller,
// and the process's peak memory grows by no more than the budget (and a margin for the rest).
TEST(TextureDecode, EachDecodeCountsInTheBudget)
{
    test::ViewTestSession session(200, 180);
    ASSERT_TRUE(session.started);
    if (!test::resetPeakMemory())
        GTEST_SKIP() << "the peak memory of the process cannot be reset here";
    test::ViewTestSession::lookDown(20.0);
    auto& scene = mx::engine::instance().scene();
    for (int i = 0; i < 5; ++i)
    {
        auto& layer = scene.addLayer("Square" + std::to_string(i) + "_geometry");
        const double z = 0.1 * (i + 1);
        layer.positions = {-5, -5, z, 5, -5, z, 5, 5, z};
        layer.texCoords = {0, 0, 1, 0, 1, 1};
        layer.triangles = {0, 1, 2};
        layer.material.textureFile =
            session.home.writeFile("huge" + std::to_string(i) + ".jpg", jpegDeclaring(31622, 31622));
        layer.touch();
    }
    constexpr long kBudget_kB = 768 * 1024, kMargin_kB = 128 * 1024;
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a child that cannot run away with the machine's memory, whatever the outcome.
    EXPECT_EXIT(
        {
            test::limitAddressSpaceGrowth(std::size_t(3) << 30);
            mx::engine::TextureBudget& budget = mx::engine::textureBudget();
            budget.setTotal_bytes(budget.held_bytes() + (std::uint64_t(kBudget_kB) << 10));
            test::resetPeakMemory();
            const long before = test::statusKilobytes("VmRSS:");
            std::string error;
            const bool drawn = !mx::engine::instance().renderPicture(200, 150, error).isNull();
            const long grown = test::statusKilobytes("VmHWM:") - before;
            const std::string notes = warnings();
            std::fprintf(stderr, "%s\n%s\npeak grew by %ld kB\n", error.c_str(), notes.c_str(), grown);
            const bool allShown = notes.find("cannot be decoded") == std::string::npos &&
                                  notes.find("is not shown") == std::string::npos &&
                                  notes.find("huge4.jpg is shown at") != std::string::npos;
            const bool withinBudget = test::underSanitizer() || grown < kBudget_kB + kMargin_kB;
            std::_Exit(drawn && allShown && withinBudget ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
