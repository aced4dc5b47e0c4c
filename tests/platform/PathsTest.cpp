/*
 * Checks the path helpers: the pure text functions on fixed strings, and those that look at the
 * disk inside a temporary home folder. Both "/" and "\" count as separators when a name is split
 * off.
 */
#include "platform/Paths.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

using namespace mx::platform;

TEST(Paths, NamesAndFolders)
{
    EXPECT_EQ(fileNameOf("a/b/c.obj"), "c.obj");
    EXPECT_EQ(fileNameOf("C:\\x\\y.jpg"), "y.jpg");
    EXPECT_EQ(folderOf("a/b/c.obj"), "a/b/");
    EXPECT_EQ(folderOf("c.obj"), "");
    EXPECT_EQ(withTrailingSlash("/a/b"), "/a/b/");
    EXPECT_EQ(withTrailingSlash("/a/b//"), "/a/b/");
    EXPECT_EQ(withTrailingSlash(""), "");
    // The dot in the folder name "m.x" must not be taken for the start of an extension, which the
    // next case shows for a file without one.
    EXPECT_EQ(changeExtension("/m.x/house.obj", ".prj"), "/m.x/house.prj");
    EXPECT_EQ(changeExtension("/m.x/house", ".prj"), "/m.x/house.prj");
}

TEST(Paths, WindowsPathsFallBackBesideTheReferencingFile)
{
    test::TempHome home;
    // The folder of this file, "model/", is where a foreign Windows path is looked for by its bare
    // file name.
    const std::string referencing = home.writeFile("model/list.txt", "");
    home.writeFile("model/IMG_7.JPG", "");
    const std::string existing = home.writeFile("other/x.jpg", "");

    struct Case
    {
        std::string path;
        std::string expected;
    };
    const Case cases[] = {
        {"D:\\Flights\\IMG_7.JPG", home.path() + "model/IMG_7.JPG"},
        {"d:\\flights\\img_7.jpg", home.path() + "model/IMG_7.JPG"},   // found whatever the case
        {"\\\\server\\share\\new.jpg", home.path() + "model/new.jpg"}, // UNC, file not there yet
        {"photos\\a.jpg", "photos/a.jpg"},                             // relative: only separators
        {existing, existing},                                          // a path valid here stays
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(windowsPathToLocal(c.path, referencing), c.expected);
    }
}

TEST(Paths, CreateFoldersMakesParentsAndRefusesAFileInTheWay)
{
    test::TempHome home;
    std::string error;
    EXPECT_TRUE(createFolders(home.path() + "a/b/c/", error));
    EXPECT_TRUE(createFolders(home.path() + "a/b/c/", error)); // already there
    const std::string file = home.writeFile("f", "x");
    // "f" is a regular file, so no folder can be made below it, and the reason must come back in
    // error.
    EXPECT_FALSE(createFolders(file + "/sub", error));
    EXPECT_FALSE(error.empty());
}
