// Packing a model into a ZIP archive beside it.
#include "models/ModelPacking.h"

#include "imaging/Dib.h"
#include "platform/Zip.h"
#include "support/Fixtures.h"
#include "support/MemoryLimit.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using mx::models::PackMode;

namespace
{

std::vector<std::string> entriesOf(const mx::models::PackPlan& plan)
{
    std::vector<std::string> names;
    for (const auto& f : plan.files)
        names.push_back(f.entry);
    return names;
}

void writeJpeg(const std::string& path, int width, int height)
{
    TDibImage image;
    ASSERT_TRUE(image.NewDIB(static_cast<uint32_t>(width), height, 24, BI_RGB, 0, 0, false, nullptr));
    ASSERT_TRUE(image.EncodeJpegToFile(path, 80, false)) << path;
}

class Packing : public ::testing::Test
{
protected:
    test::TempHome m_home;
    std::string m_folder = m_home.makeFolder("model");
    std::string m_work = m_home.makeFolder("work");
};

} // namespace

TEST_F(Packing, SampleHousePacksAndUnpacksWhole)
{
    const std::string obj = test::copySampleHouse(m_folder);
    mx::models::PackRequest request{{obj}, PackMode::Normal, "", m_folder + "TacticalG.shp", m_work};
    mx::models::PackPlan plan;
    std::string error;
    ASSERT_TRUE(mx::models::planPacking(request, plan, error)) << error;
    EXPECT_EQ(plan.archive, m_folder + "house.OBJ.ZIP");
    // The offset file too: without it the packed model would open at local coordinates.
    EXPECT_EQ(entriesOf(plan),
              (std::vector<std::string>{"house.obj", "house.mtl", "house.jpg", "house.prj", "offset.txt"}));
    ASSERT_TRUE(mx::models::packModel(plan, m_work, error)) << error;

    const std::string unpacked = m_home.makeFolder("unpacked");
    ASSERT_TRUE(mx::platform::unpackZip(plan.archive, unpacked, error)) << error;
    for (const char* name : {"house.obj", "house.mtl", "house.jpg", "house.prj", "offset.txt"})
        EXPECT_EQ(test::readFile(unpacked + name), test::readFile(m_folder + name)) << name;
}

TEST_F(Packing, NamesReadWholeEachFileOnceOnlyInsideTheTree)
{
    const std::string longName = "a material name far longer than seventy two characters, with blanks in it";
    m_home.writeFile("model/Roof.final.obj", "# scan\nmtllib " + longName +
                                                 ".mtl\nv 0 0 0\n"
                                                 "mtllib \"shared.mtl\"\n");
    m_home.writeFile("model/" + longName + ".mtl",
                     "newmtl a\nmap_Kd tex\\roof texture.jpg\nmap_Kd ../outside.jpg\n");
    m_home.writeFile("model/shared.mtl", "newmtl b\n  map_Kd -s 1 1 1 tex/roof texture.jpg\n");
    m_home.writeFile("model/tex/roof texture.jpg", "jpeg");
    m_home.writeFile("outside.jpg", "not the model's");
    m_home.writeFile("model/Wall.obj", "mtllib shared.mtl\n");
    m_home.writeFile("model/TacticalG.shp", "s");
    m_home.writeFile("model/TacticalG.shx", "s");
    m_home.writeFile("model/TacticalG.dbf", "s");

    mx::models::PackRequest request{{m_folder + "Roof.final.obj", "\"" + m_folder + "Wall.obj\""},
                                    PackMode::Normal,
                                    "",
                                    m_folder + "TacticalG.shp",
                                    m_work};
    mx::models::PackPlan plan;
    std::string error;
    ASSERT_TRUE(mx::models::planPacking(request, plan, error)) << error;
    EXPECT_EQ(plan.archive, m_folder + "RoofWall.OBJ.ZIP");
    EXPECT_EQ(entriesOf(plan), (std::vector<std::string>{"Roof.final.obj", longName + ".mtl",
                                                         "tex/roof texture.jpg", "shared.mtl", "Wall.obj",
                                                         "TacticalG.shp", "TacticalG.shx", "TacticalG.dbf"}));
    ASSERT_EQ(plan.leftOut.size(), 1u);
    EXPECT_EQ(fs::path(plan.leftOut[0]).filename(), "outside.jpg");

    m_home.writeFile("model/Gap.obj", "mtllib gap.mtl\n");
    m_home.writeFile("model/gap.mtl", "map_Kd none.jpg\n");
    request.inputFiles = {m_folder + "Gap.obj"};
    EXPECT_FALSE(mx::models::planPacking(request, plan, error));
    EXPECT_EQ(error, "Missing\n" + m_folder + "none.jpg");
    m_home.writeFile("model/Bare.obj", "v 0 0 0\n");
    request.inputFiles = {m_folder + "Bare.obj"};
    EXPECT_FALSE(mx::models::planPacking(request, plan, error));
    EXPECT_EQ(error, "Missing\nMaterial file");
    EXPECT_FALSE(fs::exists(m_folder + "Bare.OBJ.ZIP"));
}

// A received model naming "/proc/self/pagemap" (or the same up out of its folder) as its material
// library made the packing read that endless file line by line into memory; a library of 2 GB
// without a line end did the same. The first is left out unread, the second read no further than
// its bound, in a process that cannot take 512 MB more.
TEST_F(Packing, MaterialLibraryOutsideTheTreeIsLeftOutUnreadAndAHugeOneIsReadWithinItsBound)
{
    m_home.makeSparseFile("model/huge.mtl", 2ULL << 30, "newmtl a\nmap_Kd ");
    const std::string obj =
        m_home.writeFile("model/M.obj", "mtllib /proc/self/pagemap\n"
                                        "mtllib ../../../../../../../../proc/self/pagemap\n"
                                        "mtllib huge.mtl\n");
    const mx::models::PackRequest request{{obj}, PackMode::Normal, "", "", m_work};
    const std::vector<std::string> packed{"M.obj", "huge.mtl"};
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            test::limitAddressSpaceGrowth(std::size_t(512) << 20);
            mx::models::PackPlan plan;
            std::string error;
            const bool planned = mx::models::planPacking(request, plan, error) && entriesOf(plan) == packed &&
                                 plan.leftOut.size() == 1 && plan.leftOut[0] == "/proc/self/pagemap";
            std::_Exit(planned ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Packing, SmallJpgReducesOnlyWideTextures)
{
    m_home.writeFile("model/M.obj", "mtllib M.mtl\n");
    m_home.writeFile("model/M.mtl", "map_Kd wide.jpg\nmap_Kd tall.jpg\n");
    writeJpeg(m_folder + "wide.jpg", 8200, 16);
    writeJpeg(m_folder + "tall.jpg", 16, 4200);
    const std::string tallBytes = test::readFile(m_folder + "tall.jpg");

    for (PackMode packMode : {PackMode::SmallJpg, PackMode::Normal})
    {
        SCOPED_TRACE(static_cast<int>(packMode));
        mx::models::PackPlan plan;
        std::string error;
        ASSERT_TRUE(mx::models::planPacking({{m_folder + "M.obj"}, packMode, "", "", m_work}, plan, error));
        ASSERT_TRUE(mx::models::packModel(plan, m_work, error)) << error;
        const std::string out = m_home.makeFolder(packMode == PackMode::SmallJpg ? "small" : "normal");
        ASSERT_TRUE(mx::platform::unpackZip(plan.archive, out, error)) << error;
        int32_t w = 0, h = 0;
        ASSERT_TRUE(GetJpegWidthHeightFromFile(out + "wide.jpg", w, h));
        // Scaled down to 4096 wide; the height is never stretched up.
        EXPECT_EQ(w, packMode == PackMode::SmallJpg ? 4096 : 8200);
        EXPECT_EQ(h, 16);
        EXPECT_EQ(test::readFile(out + "tall.jpg"), tallBytes);
    }
    EXPECT_TRUE(fs::exists(m_folder + "M_small.OBJ.ZIP"));
    EXPECT_TRUE(fs::is_empty(m_work)); // the scaled copies are gone
}

// A received texture that declares 20,000 x 20,000 pixels in a few hundred bytes was decoded at
// its declared size (1.2 GB) before it was scaled down, so "With small JPG" took gigabytes or
// failed. It is decoded at the packed size: the reduction succeeds in a process that cannot
// take a tenth of the declared size.
TEST_F(Packing, SmallJpgDecodesAHugeDeclaredTextureAtThePackedSize)
{
    writeJpeg(m_folder + "tiny.jpg", 16, 16);
    std::string bytes = test::readFile(m_folder + "tiny.jpg");
    const std::size_t sof = bytes.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    for (std::size_t at : {sof + 5, sof + 7}) // height, then width, big-endian
    {
        bytes[at] = static_cast<char>(20000 >> 8);
        bytes[at + 1] = static_cast<char>(20000 & 0xFF);
    }
    m_home.writeFile("model/huge.jpg", bytes);
    const std::string small = m_work + "huge_small.jpg";
    // The child runs the test afresh in a folder of its own, and tells the outcome by its exit.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            test::limitAddressSpaceGrowth(std::size_t(768) << 20);
            int32_t w = 0;
            int32_t h = 0;
            const bool reduced = mx::models::reduceTexture(m_folder + "huge.jpg", small) &&
                                 GetJpegWidthHeightFromFile(small, w, h) && w == 4096 && h == 4096;
            std::_Exit(reduced ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Packing, EverySecondPhotoOfEachSetInNameOrder)
{
    m_home.writeFile("model/M.obj", "mtllib M.mtl\n");
    m_home.writeFile("model/M.mtl", "newmtl a\n");
    // Written out of name order, so the folder's own order would pick others.
    for (const char* photo : {"IMG_5.JPG", "IMG_2.jpg", "IMG_4.JPG", "IMG_1.JPG", "IMG_3.jpg"})
        m_home.writeFile(std::string("model/obl/north/") + photo, "j");
    m_home.writeFile("model/obl/north/footprints.shp", "s");
    m_home.writeFile("model/obl/north/footprints.shp.rtree", "r");
    m_home.writeFile("model/SlantorSlantor.txt", "D:\\survey\\obl\\north\\footprints.shp\r\n");

    std::vector<std::string> photos;
    for (PackMode packMode : {PackMode::EverySecondPhoto, PackMode::WithObliques})
    {
        mx::models::PackPlan plan;
        std::string error;
        ASSERT_TRUE(mx::models::planPacking(
            {{m_folder + "M.obj"}, packMode, m_folder + "SlantorSlantor.txt", "", m_work}, plan, error));
        photos.clear();
        for (const auto& name : entriesOf(plan))
            if (name.find("IMG_") != std::string::npos)
                photos.push_back(name);
        const auto names = entriesOf(plan);
        EXPECT_EQ(std::count(names.begin(), names.end(), "obl/north/footprints.shp"), 1);
        EXPECT_EQ(std::count(names.begin(), names.end(), "obl/north/footprints.shp.rtree"), 0);
        if (packMode == PackMode::EverySecondPhoto)
        {
            EXPECT_EQ(photos, (std::vector<std::string>{"obl/north/IMG_2.jpg", "obl/north/IMG_4.JPG"}));
        }
    }
    EXPECT_EQ(photos.size(), 5u);
}

// Without an offset.txt the model's ".zuz" is what the open reads; without its own ".prj" the
// folder's first, which the open takes then. Both are packed.
TEST_F(Packing, ZuzAndTheFoldersPrjStandInForTheModelsOwn)
{
    m_home.writeFile("model/M.obj", "mtllib M.mtl\n");
    m_home.writeFile("model/M.mtl", "newmtl a\n");
    m_home.writeFile("model/M.zuz", "700000 3550000 0\n");
    m_home.writeFile("model/b.prj", "PROJCS[\"b\"]");
    m_home.writeFile("model/a.prj", "PROJCS[\"a\"]");
    mx::models::PackPlan plan;
    std::string error;
    ASSERT_TRUE(
        mx::models::planPacking({{m_folder + "M.obj"}, PackMode::Normal, "", "", m_work}, plan, error));
    EXPECT_EQ(entriesOf(plan), (std::vector<std::string>{"M.obj", "M.mtl", "a.prj", "M.zuz"}));
}

// The oblique list is a received file: a set outside the model's folder is named, not walked; the
// walk stops at once when the job is cancelled; long lists in the message are cut with a count.
TEST_F(Packing, ObliqueWalkStaysInTheModelTreeStopsOnCancelAndItsListsAreCut)
{
    m_home.writeFile("model/M.obj", "mtllib M.mtl\n");
    m_home.writeFile("model/M.mtl", "newmtl a\n");
    for (int i = 0; i < 600; ++i)
        m_home.writeFile("model/obl/IMG_" + std::to_string(i) + ".JPG", "j");
    m_home.writeFile("outside/fp.shp", "s");
    m_home.writeFile("model/SlantorSlantor.txt",
                     "/\n" + m_home.file("outside/fp.shp") + "\n" + m_folder + "obl/fp.shp\n");
    const mx::models::PackRequest request{
        {m_folder + "M.obj"}, PackMode::WithObliques, m_folder + "SlantorSlantor.txt", "", m_work};
    mx::models::PackPlan plan;
    std::string error;
    ASSERT_TRUE(mx::models::planPacking(request, plan, error)) << error;
    EXPECT_EQ(plan.refusedSets, (std::vector<std::string>{"/", m_home.file("outside/fp.shp")}));
    EXPECT_EQ(plan.files.size(), 602u);

    int asked = 0;
    EXPECT_FALSE(mx::models::planPacking(request, plan, error, [&] { return ++asked < 2; }));
    EXPECT_EQ(error, "Cancelled");
    EXPECT_EQ(asked, 2);

    plan = {};
    plan.archive = "/m/M.OBJ.ZIP";
    for (int i = 0; i < 25; ++i)
        plan.leftOut.push_back("/elsewhere/" + std::to_string(i) + ".jpg");
    const std::string text = mx::models::packingReport(plan);
    EXPECT_EQ(
        text.rfind("/m/M.OBJ.ZIP\nCreated\n\nLeft out, outside the model's folder:\n/elsewhere/0.jpg", 0), 0u)
        << text;
    EXPECT_NE(text.find("/elsewhere/19.jpg\n... and 5 more"), std::string::npos) << text;
    EXPECT_EQ(text.find("/elsewhere/20.jpg"), std::string::npos);
}
