// What a model read leaves for the user: the reason of a refusal, the notes of a read that
// worked, layer names the interface can hand out, and textures that are drawn or reported.
#include "ViewTestSession.h"

#include "engine/io/ModelIo.h"
#include "engine/io/TextureFile.h"
#include "engine/scene/Scene.h"
#include "support/MemoryLimit.h"
#include "support/ProgressiveJpeg.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace
{

std::string fixture(const std::string& relative)
{
    return std::string(MX_TEST_DATA_DIR) + "/engine/fuzz/" + relative;
}

std::string lastError()
{
    std::string text(static_cast<std::size_t>(Ov3d_Get_Last_Error(nullptr, 0)) + 1, '\0');
    text.resize(static_cast<std::size_t>(Ov3d_Get_Last_Error(text.data(), static_cast<int>(text.size()))));
    return text;
}

std::string warnings()
{
    std::string text(static_cast<std::size_t>(Ov3d_Get_Warnings(nullptr, 0)) + 1, '\0');
    text.resize(static_cast<std::size_t>(Ov3d_Get_Warnings(text.data(), static_cast<int>(text.size()))));
    return text;
}

std::vector<std::string> layerNames()
{
    std::vector<std::string> names;
    char name[256];
    for (void* h = Ov3d_GetNextLayer(nullptr, name); h; h = Ov3d_GetNextLayer(h, name))
        names.emplace_back(name);
    return names;
}

class IoReport : public ::testing::Test
{
protected:
    void SetUp() override { Ov3d_Clear(); }
    void TearDown() override
    {
        Ov3d_Clear();
        mx::engine::instance().takeError();
    }
    test::TempHome home;
};

TEST_F(IoReport, RefusedReadKeepsItsReasonAndGoodReadItsNotes)
{
    const std::string cut = home.writeFile("D\xC3\xA4"
                                           "cher.cob",
                                           test::readFile(fixture("cob/cut.cob")));
    EXPECT_EQ(Ov3d_Read(7, cut.c_str(), 1.0), 0);
    const std::string reason = lastError();
    EXPECT_NE(reason.find("cut short"), std::string::npos) << reason;
    // A buffer that ends inside a character gets the text up to that character.
    const std::size_t umlaut = reason.find("\xC3\xA4");
    ASSERT_NE(umlaut, std::string::npos);
    char part[512];
    EXPECT_EQ(Ov3d_Get_Last_Error(part, static_cast<int>(umlaut) + 2), static_cast<int>(reason.size()));
    EXPECT_EQ(std::string(part), reason.substr(0, umlaut));

    ASSERT_NE(Ov3d_Read(8, fixture("obj/nan_normal.obj").c_str(), 1.0), 0);
    EXPECT_EQ(lastError(), "");
    EXPECT_EQ(warnings(), "1 normals that are not numbers set to zero\n");
}

TEST_F(IoReport, LongLayerNamesAreCutAndKeptApartWithinTheNameLimit)
{
    const std::string file = fixture("dae/long_names.dae"); // two ids of 307 bytes
    ASSERT_NE(Ov3d_Read(42, file.c_str(), 1.0), 0) << lastError();
    double zero[3] = {0, 0, 0};
    ASSERT_NE(Ov3d_Mesh_Static_Read_And_Add(42, file.c_str(), 1.0, 0, zero, "P17"), 0) << lastError();
    const std::vector<std::string> names = layerNames();
    ASSERT_EQ(names.size(), 4u);
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), 4u);
    for (const auto& name : names)
    {
        SCOPED_TRACE(name);
        EXPECT_LE(name.size(), mx::engine::kMaxLayerName);
        EXPECT_EQ(Ov3d_FaceCount(name.c_str()), 1); // per-layer calls find what the enumeration gives
    }
    EXPECT_EQ(names[2].rfind("P17_roof_", 0), 0u);

    // A cut never splits a character.
    mx::engine::LayerList layers;
    layers.push_back(std::make_unique<mx::engine::Layer>());
    for (int i = 0; i < 200; ++i)
        layers[0]->name += "\xC3\xA4";
    mx::engine::nameNewLayers(layers, "P1", mx::engine::instance().scene());
    EXPECT_EQ(layers[0]->name.size(), 255u); // "P1_" and 126 two-byte characters
}

// A layer written out by a model export carries the prefix of its add; read back under a new
// prefix it stacked both ("P40_P17_12_345_geometry"), and save after restore lengthened every
// panel layer's name until it no longer fitted the layer table. The new prefix replaces the ones
// the name begins with, and only those.
TEST_F(IoReport, AddPrefixReplacesTheAddPrefixesANameBeginsWith)
{
    struct Case
    {
        const char* read;
        const char* prefix;
        const char* named;
    };
    const Case cases[] = {
        {"P17_12_345_geometry", "P40", "P40_12_345_geometry"},
        {"P75_P24_1_84_geometry", "P40", "P40_1_84_geometry"}, // stacked by earlier builds
        {"Panel_roof", "P40", "P40_Panel_roof"},               // "P" without a number
        {"P12", "P40", "P40_P12"},                             // no "_": the name itself
        {"P12_", "P40", "P40_P12_"},                           // nothing would be left
        {"roof_P12_geometry", "P40", "P40_roof_P12_geometry"}, // only at the start
        {"P17_12_345_geometry", "", "P17_12_345_geometry"},    // no prefix: the name as read
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.read) + " + " + c.prefix);
        mx::engine::LayerList layers;
        layers.push_back(std::make_unique<mx::engine::Layer>());
        layers[0]->name = c.read;
        mx::engine::nameNewLayers(layers, c.prefix, mx::engine::instance().scene());
        EXPECT_EQ(layers[0]->name, c.named);
    }
}

TEST_F(IoReport, TextureThatCannotBeReadIsNotedAtRead)
{
    home.writeFile("m/bad.png", "not a picture at all");
    home.writeFile("m/m.mtl", "newmtl t\nmap_Kd bad.png\n");
    const std::string obj = home.writeFile("m/m.obj", "mtllib m.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\n"
                                                      "usemtl t\nf 1/1 2/1 3/1\n");
    ASSERT_NE(Ov3d_Read(8, obj.c_str(), 1.0), 0) << lastError();
    EXPECT_NE(warnings().find("texture " + home.file("m/bad.png") + " cannot be read"), std::string::npos)
        << warnings();
}

// A picture of width x height in four coloured quadrants, written as PNG.
void writeQuadrants(const std::string& file, int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.fillRect(0, 0, width / 2, height / 2, test::kNorthWest);
    painter.fillRect(width / 2, 0, width - width / 2, height / 2, test::kNorthEast);
    painter.fillRect(0, height / 2, width / 2, height - height / 2, test::kSouthWest);
    painter.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, test::kSouthEast);
    painter.end();
    ASSERT_TRUE(picture.save(QString::fromStdString(file)));
}

TEST(IoTexture, AtlasBeyondQtsDefaultAllocationLimitIsDrawn)
{
    test::ViewTestSession session;
    ASSERT_TRUE(session.started);
    mx::engine::instance().readReport().clear();
    session.addTexturedSquare();
    // 5800 x 5800 pixels decode to more than Qt's default guard of 128 MB.
    const std::string atlas = session.home.file("atlas.png");
    writeQuadrants(atlas, 5800, 5800);
    Ov3d_SetTextureName("Square_geometry", atlas.c_str());
    Ov3d_Set_Max_Texture_Size(13);
    std::string error;
    const QImage picture = mx::engine::instance().renderPicture(320, 240, error);
    ASSERT_FALSE(picture.isNull()) << error;
    // The square fills the middle; its north-west quadrant is up and left of the centre.
    EXPECT_TRUE(test::near(picture.pixelColor(140, 100), test::kNorthWest, 30));
    EXPECT_TRUE(test::near(picture.pixelColor(180, 140), test::kSouthEast, 30));
    EXPECT_EQ(warnings(), "");
}

TEST(IoTexture, TextureThatFailsToDecodeWhenDrawnIsNotedAndShown)
{
    test::ViewTestSession session;
    ASSERT_TRUE(session.started);
    mx::engine::instance().readReport().clear();
    session.addTexturedSquare();
    // A PNG whose header reads but whose picture data is damaged.
    const std::string good = session.home.file("square.png");
    std::string bytes = test::readFile(good);
    ASSERT_GT(bytes.size(), 100u);
    const std::size_t data = bytes.find("IDAT");
    ASSERT_NE(data, std::string::npos);
    for (std::size_t i = data + 6; i < data + 40; ++i)
        bytes[i] = static_cast<char>(0x5A);
    const std::string broken = session.home.writeFile("broken.png", bytes);
    Ov3d_SetTextureName("Square_geometry", broken.c_str());
    std::string error;
    ASSERT_FALSE(mx::engine::instance().renderPicture(320, 240, error).isNull()) << error;
    const std::string notes = warnings();
    EXPECT_NE(notes.find("texture " + broken + " cannot be decoded"), std::string::npos) << notes;
    char strip[256];
    Ov3d_StatusBar_Get_Text(strip, sizeof strip);
    EXPECT_EQ(notes.substr(0, notes.find('\n')).substr(0, 255), std::string(strip));
}

// Thousands of scans in a small JPEG would keep the decoder busy for minutes: the texture is
// refused with a note, while an ordinary progressive picture is drawn.
TEST(IoTexture, ProgressiveJpegOfTooManyScansIsNotDecoded)
{
    test::ViewTestSession session;
    ASSERT_TRUE(session.started);
    mx::engine::instance().readReport().clear();
    session.addTexturedSquare();
    const std::string many = session.home.writeFile("many.jpg", test::progressiveJpeg(64, 64, 150));
    const std::string plain = session.home.writeFile("plain.jpg", test::plainProgressiveJpeg(64, 64));
    std::string reason;
    EXPECT_TRUE(mx::engine::loadTexture(many, 1024, reason).isNull());
    EXPECT_NE(reason.find("more than 100 scans"), std::string::npos) << reason;
    EXPECT_FALSE(mx::engine::loadTexture(plain, 1024, reason).isNull()) << reason;

    Ov3d_SetTextureName("Square_geometry", many.c_str());
    std::string error;
    ASSERT_FALSE(mx::engine::instance().renderPicture(160, 120, error).isNull()) << error;
    EXPECT_NE(warnings().find("texture " + many + " is a JPEG of more than 100 scans"), std::string::npos)
        << warnings();
}

// libjpeg holds every coefficient of a progressive picture, whatever size it is decoded to: a file
// of a few hundred bytes declaring 31622 x 31622 pixels took 7.4 GB as a texture. It is refused
// before anything is decoded, with what it would take, in a process that could not take that.
TEST(IoTexture, ProgressiveJpegOfHugeDeclaredSizeIsRefusedUndecoded)
{
    test::ViewTestSession session;
    ASSERT_TRUE(session.started);
    const std::string huge = session.home.writeFile("huge.jpg", test::progressiveJpegDeclaring(31622, 31622));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            test::limitAddressSpaceGrowth(std::size_t(1) << 30);
            std::string reason;
            const bool refused = mx::engine::loadTexture(huge, 1024, reason).isNull() &&
                                 reason.find("is a progressive JPEG of 31622 x 31622 pixels, whose decoding "
                                             "would take 5722 MB") != std::string::npos;
            std::fprintf(stderr, "%s\n", reason.c_str());
            std::_Exit(refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The drawn textures share one budget, and each decode counts what it takes meanwhile: once the
// budget is nearly spent a texture comes in smaller, and when not even a small picture and its
// decode fit it is left out; each is noted. The header decides before anything is decoded.
TEST(IoTexture, TexturesTogetherStayWithinTheirBudget)
{
    test::ViewTestSession session;
    ASSERT_TRUE(session.started);
    mx::engine::instance().readReport().clear();
    test::ViewTestSession::lookDown(20.0);
    mx::engine::TextureBudget& budget = mx::engine::textureBudget();
    const std::uint64_t before = budget.total_bytes(), held = budget.held_bytes();
    auto& scene = mx::engine::instance().scene();
    std::vector<std::string> files;
    for (int i = 0; i < 3; ++i)
    {
        const int side = i < 2 ? 1024 : 2048;
        files.push_back(session.home.file(std::string(1, char('a' + i)) + ".png"));
        writeQuadrants(files.back(), side, side);
        auto& layer = scene.addLayer("Square" + std::to_string(i) + "_geometry");
        const double z = 0.1 * (i + 1);
        layer.positions = {-5, -5, z, 5, -5, z, 5, 5, z};
        layer.texCoords = {0, 0, 1, 0, 1, 1};
        layer.triangles = {0, 1, 2};
        layer.material.textureFile = files.back();
        layer.touch();
    }
    const std::uint64_t full = mx::engine::textureBytes(QSize(1024, 1024));
    const std::uint64_t half = mx::engine::textureBytes(QSize(512, 512));
    const mx::engine::TextureHeader b = mx::engine::readTextureHeader(files[1]);
    ASSERT_EQ(b.declared_px, QSize(1024, 1024));
    // Room for one whole texture, then for one at half its sides while it is decoded (the whole
    // picture and its half), and then not even for the quarter of the larger third one.
    budget.setTotal_bytes(held + full + half + mx::engine::decodeTransientBytes(b, QSize(512, 512)));
    std::string error;
    ASSERT_FALSE(mx::engine::instance().renderPicture(160, 120, error).isNull()) << error;
    const std::string notes = warnings();
    EXPECT_EQ(notes.find("a.png"), std::string::npos) << notes;
    EXPECT_NE(notes.find("b.png is shown at 512 x 512 pixels instead of 1024 x 1024"), std::string::npos)
        << notes;
    EXPECT_NE(notes.find("c.png (2048 x 2048 pixels) is not shown"), std::string::npos) << notes;
    EXPECT_EQ(budget.held_bytes(), held + full + half);
    EXPECT_EQ(budget.left_bytes(), budget.total_bytes() - budget.held_bytes()); // no decode holds room
    Ov3d_Clear();
    budget.setTotal_bytes(before);
}

// What a decode takes besides its drawn texture, and the sides left for it: a JPEG decodes at the
// eighths of its size at or above the target, other pictures whole, and the coefficients of a
// progressive JPEG come whatever the side.
TEST(IoTexture, DecodeTransientDecidesTheSideWithinTheBudget)
{
    using mx::engine::TextureHeader;
    const TextureHeader jpeg{QSize(31622, 31622), true, 4, 0};
    const TextureHeader png{QSize(2000, 1000), false, 4, 0};
    const TextureHeader progressive{QSize(31622, 31622), true, 4, 6ULL << 30};
    // 31622 to 16384 by 5/8: 19764 a side, and the picture scaled to 16384 until it is drawn.
    EXPECT_EQ(mx::engine::decodeTransientBytes(jpeg, QSize(16384, 16384)),
              19764ULL * 19764 * 4 + 16384ULL * 16384 * 4);
    EXPECT_EQ(mx::engine::decodeTransientBytes(png, QSize(2000, 1000)), 2000ULL * 1000 * 4);
    EXPECT_EQ(mx::engine::decodeTransientBytes(png, QSize(1000, 500)),
              2000ULL * 1000 * 4 + 1000ULL * 500 * 4);
    EXPECT_EQ(mx::engine::decodeTransientBytes(progressive, QSize(256, 256)) -
                  mx::engine::decodeTransientBytes(jpeg, QSize(256, 256)),
              6ULL << 30);

    const std::uint64_t at1024 = mx::engine::textureBytes(QSize(1024, 1024)) +
                                 mx::engine::decodeTransientBytes(jpeg, QSize(1024, 1024));
    struct Case
    {
        TextureHeader header;
        std::uint64_t left;
        int side;
    };
    const Case cases[] = {
        {png, UINT64_MAX, 2000},                       // its own size when it fits
        {jpeg, at1024, 1024},                          // halved from the limit until picture and decode fit
        {jpeg, at1024 - 1, 512},      {jpeg, 1000, 0}, // not even the smallest
        {progressive, 4ULL << 30, 0},                  // its coefficients alone do not fit
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.left);
        EXPECT_EQ(mx::engine::sideWithinBudget(c.header, 16384, c.left), c.side);
    }
}

} // namespace
