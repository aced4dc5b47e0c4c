// The sign palette's logic: which pictures it offers, the height a sign's text asks for, and
// recolouring a sign.
#include "measure/SignPalette.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

TEST(SignPalette, HeightFromTheTextAfterTheLastUnderscore)
{
    const struct
    {
        const char* text;
        int height_cm;
    } cases[] = {
        {"", 200},      {"Car", 200},       {"Tank_350", 350}, {"man_s", 100},
        {"man_S", 100}, {"A_B_120.5", 120}, {"Car_0", 200},    {"Car_x", 200},
        {"Car_", 200},  {"Big_1e30", 200}, // a number no height can be is no height
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mx::measure::heightFromIconText(c.text), c.height_cm);
    }
}

TEST(SignPalette, RecolouringKeepsNearWhiteAndPaintsEverythingElse)
{
    QImage sign(3, 1, QImage::Format_RGB888);
    sign.setPixel(0, 0, qRgb(255, 255, 255)); // background
    sign.setPixel(1, 0, qRgb(0, 0, 0));       // the sign's ink
    sign.setPixel(2, 0, qRgb(200, 241, 250)); // an anti-aliased edge: not all three above 240
    const QImage red = mx::measure::recolourSign(sign, QColor(255, 0, 0));
    EXPECT_EQ(red.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(red.pixel(1, 0), qRgb(255, 0, 0));
    EXPECT_EQ(red.pixel(2, 0), qRgb(255, 0, 0));
}

TEST(SignPalette, BrokenAndSurplusPicturesAreNamedAndTheRestOffered)
{
    test::TempHome folder;
    std::vector<std::string> files;
    QImage picture(8, 8, QImage::Format_RGB888);
    picture.fill(Qt::blue);
    for (int i = 0; i < 60; ++i)
    {
        const std::string path = folder.file("s" + std::to_string(100 + i) + ".bmp");
        ASSERT_TRUE(picture.save(QString::fromStdString(path), "BMP"));
        files.push_back(path);
    }
    // A damaged picture early in the list hides none of the signs after it.
    files.insert(files.begin() + 1, folder.writeFile("Broken.bmp", "BM not a picture"));

    const mx::measure::PaletteContent content = mx::measure::loadPalette(files);
    ASSERT_EQ(content.signs.size(), 54u);
    EXPECT_EQ(content.signs[0].caption, "S100");
    EXPECT_EQ(content.signs[1].caption, "S101");
    EXPECT_EQ(content.signs[53].caption, "S153");
    EXPECT_EQ(content.failed, std::vector<std::string>{files[1]});
    EXPECT_EQ(content.beyond.size(), 6u);
    const std::string message = mx::measure::paletteMessage(content);
    EXPECT_NE(message.find("Broken.bmp"), std::string::npos) << message;
    EXPECT_NE(message.find("s154.bmp, s155.bmp, s156.bmp, s157.bmp, s158.bmp, s159.bmp"), std::string::npos)
        << message;
    EXPECT_TRUE(mx::measure::paletteMessage(mx::measure::loadPalette({files[0]})).empty());
}
