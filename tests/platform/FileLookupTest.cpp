/*
 * Checks name matching and folder searches that disregard letter case, on small trees built in a
 * temporary home. Masks are tested on bare names first; path resolution and the file and folder
 * searches are then compared with exact results, so spelling on disk, order and trailing slashes
 * all count.
 */
#include "platform/FileLookup.h"
#include "platform/Paths.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace mx::platform;

TEST(FileMask, MatchesWithoutRegardToCase)
{
    struct Case
    {
        const char* name;
        const char* mask;
        bool matches;
    };
    const Case cases[] = {
        {"IMG_0001.JPG", "*.jpg", true},
        {"opk.txt", "OPK.TXT", true},
        {"model.prj", ".prj", false}, // a bare extension is a name, not a mask
        {"noext", "*.*", true},       // "*.*" matches names without a dot too, as on Windows
        {"a.fac", "*.fac", true},
        {"a.fact", "*.fac", false},
        {"P12.dae", "P??.dae", true},
        {"P1.dae", "P??.dae", false},
        {"roof_Shading.CSV", "*_shading.csv", true},
        {"x", "", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " / " + c.mask);
        EXPECT_EQ(matchesMask(c.name, c.mask), c.matches);
    }
}

TEST(FileLookup, ResolvesEveryComponentWithoutCase)
{
    test::TempHome home;
    const std::string file = home.writeFile("Model/Photos/OPK.TXT", "x");
    // The result carries the spelling found on disk for every folder and the file, not the
    // caller's; a missing last component gives an empty string.
    EXPECT_EQ(resolvePathNoCase(home.path() + "model/photos/opk.txt"), file);
    EXPECT_EQ(resolvePathNoCase(file), file);
    EXPECT_EQ(resolvePathNoCase(home.path() + "model/photos/missing.txt"), "");

    // Two spellings of one name: only the exact spelling is taken, never a guess.
    home.writeFile("Model/a.txt", "1");
    home.writeFile("Model/A.TXT", "2");
    // A.txt differs from both a.txt and A.TXT only by case and equals neither, so the result is
    // empty.
    EXPECT_EQ(resolvePathNoCase(home.path() + "model/A.txt"), "");
    EXPECT_EQ(resolvePathNoCase(home.path() + "Model/A.TXT"), home.path() + "Model/A.TXT");
}

TEST(FileLookup, FindsFilesSortedThenSubFolders)
{
    test::TempHome home;
    home.writeFile("m/b.JPG", "");
    home.writeFile("m/a.jpg", "");
    home.writeFile("m/c.png", "");
    home.writeFile("m/sub/d.Jpg", "");
    home.makeFolder("m/x.jpg"); // a folder is never a file match
    const std::string m = home.path() + "m/";

    // b.JPG was written first, so the expected order comes from the search and not from creation.
    EXPECT_EQ(findFiles(m, "*.jpg", false), (std::vector<std::string>{m + "a.jpg", m + "b.JPG"}));
    EXPECT_EQ(findFiles(m, "*.jpg", true),
              (std::vector<std::string>{m + "a.jpg", m + "b.JPG", m + "sub/d.Jpg"}));
    EXPECT_TRUE(findFiles(home.path() + "missing/", "*", true).empty());
}

TEST(FileLookup, RecursionDoesNotFollowLinkedFolders)
{
    test::TempHome home;
    home.writeFile("m/a.txt", "");
    // The link leads back to its own parent: a search that followed it would find a.txt again as
    // m/loop/a.txt, and so on deeper.
    std::filesystem::create_directory_symlink(home.path() + "m", home.path() + "m/loop");
    EXPECT_EQ(findFiles(home.path() + "m", "*.txt", true).size(), 1u);
    EXPECT_EQ(findFolders(home.path() + "m", "*", true).size(), 1u); // the link itself, not its inside
}

TEST(FileLookup, FindsFoldersEndingInSlash)
{
    test::TempHome home;
    home.makeFolder("r/B/inner");
    home.makeFolder("r/a");
    const std::string r = home.path() + "r/";
    EXPECT_EQ(findFolders(r, "*", false), (std::vector<std::string>{r + "B/", r + "a/"}));
    // Capitals sort before small letters, so B/ precedes a/, and a folder's inside follows it
    // directly, before its next sibling.
    EXPECT_EQ(findFolders(r, "*", true), (std::vector<std::string>{r + "B/", r + "B/inner/", r + "a/"}));
    EXPECT_EQ(findFolders(r, "b", false), (std::vector<std::string>{r + "B/"}));
}
