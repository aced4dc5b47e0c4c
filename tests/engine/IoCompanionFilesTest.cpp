// The files a model names (its material libraries and their textures) are taken only from inside
// the model's folder, links followed, and read within a bound, whatever the name says or the
// file's size claims.
#include "engine/io/ModelIo.h"
#include "engine/scene/Scene.h"

#include "support/Fixtures.h"
#include "support/MemoryLimit.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{

constexpr int kObj = 8;

struct Read
{
    bool ok = false;
    mx::engine::LayerList layers;
    std::vector<std::string> warnings;
    std::string error;

    const mx::engine::Layer* layer(const std::string& name) const
    {
        for (const auto& l : layers)
            if (l->name == name)
                return l.get();
        return nullptr;
    }
    bool noted(const std::string& text) const
    {
        for (const std::string& w : warnings)
            if (w.find(text) != std::string::npos)
                return true;
        return false;
    }
};

Read readObj(const std::string& path)
{
    Read r;
    r.ok = mx::engine::readModelFile(kObj, path, r.layers, r.warnings, r.error);
    return r;
}

// A line "mtllib /proc/self/pagemap" (or the same climbing out of an unpacked archive) made the
// open read the endless file into memory at half a gigabyte a second until the system killed the
// program, and a 2 GB sparse library took 2 GB. The house is read with its geometry and a note,
// its library unread, in a process that cannot take 512 MB more.
TEST(IoCompanionFiles, MaterialLibraryIsTakenOnlyFromTheModelsFolderAndWithinABound)
{
    test::TempHome home;
    const std::string folder = home.makeFolder("model");
    // A library of the user's beside the model's folder: its blue roof must not reach the model.
    home.writeFile("mine/house.mtl", "newmtl roof\nKd 0 0 1\n");
    home.makeSparseFile("model/sparse.mtl", 2ULL << 30, "newmtl roof\nKd 0 0 1\n");
    fs::create_symlink("/proc/self/pagemap", folder + "endless.mtl");
    fs::create_symlink(home.path() + "mine/house.mtl", folder + "linked.mtl");
    struct Case
    {
        const char* mtllib;
        const char* note;
    };
    const Case cases[] = {
        {"/proc/self/pagemap", "leads outside the folder"},
        {"../../../../../../../../../../proc/self/pagemap", "leads outside the folder"},
        {"../mine/house.mtl", "leads outside the folder"},
        {"endless.mtl", "leads outside the folder"},
        {"linked.mtl", "leads outside the folder"},
        {"sparse.mtl", "is too large"},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            test::limitAddressSpaceGrowth(std::size_t(512) << 20);
            for (const Case& c : cases)
            {
                home.writeFile("model/house.obj", test::houseObjText(c.mtllib));
                const Read r = readObj(folder + "house.obj");
                const mx::engine::Layer* roof = r.layer("roof");
                const bool right = r.ok && roof && roof->faceCount() == 4 &&
                                   roof->material.diffuse[0] > 0.5f &&
                                   r.noted(std::string("material library ")) && r.noted(c.note);
                if (!right)
                {
                    std::fprintf(stderr, "mtllib %s: %s %s\n", c.mtllib, r.error.c_str(),
                                 r.warnings.empty() ? "" : r.warnings.front().c_str());
                    std::_Exit(1);
                }
            }
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// A texture named outside the model's folder is not taken; its bare name beside the model is, as
// for a Windows path.
TEST(IoCompanionFiles, TexturesNamedOutsideTheModelsFolderAreNotTaken)
{
    test::TempHome home;
    const std::string folder = home.makeFolder("model");
    const std::string mine = home.writeFile("mine/roof.jpg", "the user's picture");
    home.writeFile("mine/walls.jpg", "the user's other picture");
    const std::string beside = home.writeFile("model/walls.jpg", "the model's picture");
    home.writeFile("model/house.mtl", "newmtl roof\nKd 1 1 1\nmap_Kd " + mine + "\nnewmtl walls\nKd 1 1 1\n" +
                                          "map_Kd ../mine/walls.jpg\n");
    home.writeFile("model/house.obj", test::houseObjText());
    const Read r = readObj(folder + "house.obj");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.layer("roof")->material.textureFile, "");
    EXPECT_TRUE(r.noted("texture " + mine + " leads outside the folder " + folder));
    EXPECT_EQ(r.layer("walls")->material.textureFile, beside);
}

} // namespace
