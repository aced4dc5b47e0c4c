#include "platform/Zip.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace mx::platform;
namespace fs = std::filesystem;

TEST(Zip, PacksAndUnpacksFoldersAndFiles)
{
    test::TempHome home;
    const std::string texture = home.writeFile("src/tex.jpg", std::string(100000, 'j'));
    const std::string zip = home.path() + "model.OBJ.ZIP";
    std::string error;
    ASSERT_TRUE(packZip(
        zip,
        {{"house/", "", "", 0}, {"house/house.obj", "", "v 0 0 0\n", 0}, {"house/tex.jpg", texture, "", 0}},
        error))
        << error;

    std::vector<std::string> written;
    ASSERT_TRUE(unpackZip(zip, home.path() + "Unzipped/", error, &written)) << error;
    EXPECT_EQ(test::readFile(home.path() + "Unzipped/house/house.obj"), "v 0 0 0\n");
    EXPECT_EQ(test::readFile(home.path() + "Unzipped/house/tex.jpg"), std::string(100000, 'j'));
    EXPECT_EQ(written.size(), 2u);
}

TEST(Zip, RefusesArchivesThatWouldWriteOutsideTheFolder)
{
    struct Case
    {
        const char *why;
        ZipEntry bad;
    };
    const Case cases[] = {
        {"parent folder", {"../evil.txt", "", "x", 0}},
        {"parent folder deeper", {"a/../../evil.txt", "", "x", 0}},
        {"backslash parent", {"..\\evil.txt", "", "x", 0}},
        {"absolute path", {"/tmp/evil.txt", "", "x", 0}},
        {"drive letter", {"C:/evil.txt", "", "x", 0}},
        {"link", {"link", "", "/etc/passwd", S_IFLNK | 0777}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.why);
        test::TempHome home;
        const std::string zip = home.path() + "bad.zip";
        std::string error;
        // A harmless entry first: a refused archive must not leave even that behind.
        ASSERT_TRUE(packZip(zip, {{"good.txt", "", "fine", 0}, c.bad}, error)) << error;

        EXPECT_FALSE(unpackZip(zip, home.path() + "out/", error));
        EXPECT_NE(error.find("unsafe entry"), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(home.path() + "out/good.txt"));
        EXPECT_FALSE(fs::exists(home.path() + "evil.txt"));
        EXPECT_FALSE(fs::exists(home.path() + "out/link"));
    }
}

TEST(Zip, ALinkAlreadyInTheTargetFolderDoesNotLeadOut)
{
    test::TempHome home;
    home.makeFolder("outside");
    home.makeFolder("out");
    fs::create_directory_symlink(home.path() + "outside", home.path() + "out/sub");
    const std::string zip = home.path() + "a.zip";
    std::string error;
    ASSERT_TRUE(packZip(zip, {{"sub/evil.txt", "", "x", 0}}, error)) << error;
    EXPECT_FALSE(unpackZip(zip, home.path() + "out/", error));
    EXPECT_FALSE(fs::exists(home.path() + "outside/evil.txt"));
}

TEST(Zip, DamagedArchiveIsAFailureNotACrash)
{
    test::TempHome home;
    const std::string zip = home.writeFile("broken.zip", "PK\x03\x04 this is not an archive");
    std::string error;
    EXPECT_FALSE(unpackZip(zip, home.path() + "out/", error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(unpackZip(home.path() + "missing.zip", home.path() + "out/", error));
}

TEST(Zip, FailedPackLeavesTheOldArchive)
{
    test::TempHome home;
    const std::string zip = home.writeFile("keep.zip", "old");
    std::string error;
    EXPECT_FALSE(packZip(zip, {{"a.txt", home.path() + "missing-source", "", 0}}, error));
    EXPECT_EQ(test::readFile(zip), "old");
}
