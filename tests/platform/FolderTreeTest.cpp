// Folders removed without following links, and the open model's folder, inside which nothing is
// written or made through a linked folder.
#include "platform/FolderTree.h"

#include "FileWriters.h"
#include "platform/AtomicWrite.h"
#include "platform/Paths.h"
#include "platform/Staging.h"
#include "platform/Zip.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace fs = std::filesystem;

namespace
{

// What a link must never lead the program into: a folder with a file and a sub-folder.
struct Outside
{
    explicit Outside(const test::TempHome& home)
        : folder(home.makeFolder("outside")), file(home.writeFile("outside/precious.txt", "precious")),
          deep(home.writeFile("outside/sub/deep.txt", "deep"))
    {
    }
    void expectUntouched() const
    {
        EXPECT_EQ(test::readFile(file), "precious");
        EXPECT_EQ(test::readFile(deep), "deep");
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
    }
    std::string folder, file, deep;
};

} // namespace

// A work folder that is a link (named with or without its final "/", as the video and panorama
// commands name theirs) used to have the folder it points to emptied; links inside were safe
// only by luck of the library. The link goes, what it points to stays.
TEST(RemoveTree, NeverFollowsALinkAtTheTopOrInside)
{
    test::TempHome home;
    const Outside outside(home);
    struct Case
    {
        const char* what;
        std::function<void(const std::string& temp)> make;
        const char* named; // how the caller names the folder
    };
    const Case cases[] = {
        {"linked folder, final slash",
         [&](const std::string& t) { fs::create_directory_symlink(outside.folder, t); }, "work/Temp/"},
        {"linked folder", [&](const std::string& t) { fs::create_directory_symlink(outside.folder, t); },
         "work/Temp"},
        {"links inside",
         [&](const std::string& t)
         {
             home.writeFile("work/Temp/Image-00001.bmp", "frame");
             home.writeFile("work/Temp/Flytrough/Image-00001.bmp", "frame");
             fs::create_directory_symlink(outside.folder, t + "/Flytrough/folder-link");
             fs::create_symlink(outside.file, t + "/file-link");
             fs::create_symlink(home.file("nothing-here"), t + "/dangling");
         },
         "work/Temp/"},
        {"a file in its place", [&](const std::string&) { home.writeFile("work/Temp", "x"); }, "work/Temp/"},
        {"nothing there", [](const std::string&) {}, "work/Temp/"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::remove_all(home.file("work"));
        home.makeFolder("work");
        c.make(home.file("work/Temp"));
        std::string error;
        EXPECT_TRUE(mx::platform::removeTree(home.file(c.named), error)) << error;
        EXPECT_FALSE(fs::exists(fs::symlink_status(home.file("work/Temp"))));
        EXPECT_TRUE(fs::is_directory(home.file("work")));
        outside.expectUntouched();
    }
    std::string error;
    for (const char* refused : {"", "/", "//", "/."})
        EXPECT_FALSE(mx::platform::removeTree(refused, error)) << refused;
}

// A link planted as a sub-folder of the model ("Reports", "PANELS/SHADING") used to carry the
// program's files into the folder it points to, replacing files there: only the file's own name
// was checked. Every writer now refuses a linked folder on its way inside the model's folder,
// while the model's folder itself may be reached through a link the user made.
TEST(LinkedModelFolder, EveryWriterRefusesALinkedFolderInsideTheModelFolder)
{
    test::TempHome home;
    const Outside outside(home);
    home.makeFolder("disk/models/house/PANELS");
    home.makeFolder("disk/models/house/Measurements");
    fs::create_directory_symlink(home.file("disk/models"), home.file("models")); // the user's own link
    const std::string model = home.file("models/house/");
    fs::create_directory_symlink(outside.folder, model + "Reports");
    fs::create_directory_symlink(outside.folder, model + "PANELS/SHADING");
    const std::string source = home.writeFile("source.csv", "new");
    mx::platform::guardFolderTree(model);
    std::vector<platformtest::FileWriter> writers = platformtest::fileWriters(home, source);
    writers.push_back({"createFolders",
                       [](const std::string& t, std::string& e)
                       { return mx::platform::createFolders(t + "-folder/", e); },
                       false});
    writers.push_back({"packZip",
                       [](const std::string& t, std::string& e) {
                           return mx::platform::packZip(t, {{"a.txt", "", "new", 0}}, e);
                       },
                       true});
    for (const platformtest::FileWriter& w : writers)
        for (const std::string& target : {model + "Reports/precious.txt",
                                          model + "PANELS/SHADING/precious.txt", model + "Reports/sub/x.csv"})
        {
            SCOPED_TRACE(std::string(w.name) + " " + target);
            std::string error;
            EXPECT_FALSE(w.write(target, error));
            EXPECT_NE(error.find("is a link to another folder"), std::string::npos) << error;
            EXPECT_NE(error.find(target.find("Reports") != std::string::npos ? "house/Reports"
                                                                             : "house/PANELS/SHADING"),
                      std::string::npos)
                << error;
            outside.expectUntouched();
        }
    EXPECT_FALSE(fs::exists(home.file("staged"))) << "a refused move still takes its temporary away";

    // Real folders of the model are written and made as before, through the user's link above it.
    std::string error;
    EXPECT_TRUE(mx::platform::writeAtomically(model + "Measurements/a.MES", "m", error)) << error;
    EXPECT_TRUE(mx::platform::createFolders(model + "Screenshots/", error)) << error;
    EXPECT_TRUE(mx::platform::writeAtomically(model + "house.prj", "p", error)) << error;
    EXPECT_EQ(test::readFile(home.file("disk/models/house/Measurements/a.MES")), "m");
    EXPECT_TRUE(fs::is_directory(home.file("disk/models/house/Screenshots")));
    // Another folder than the model's is no concern of the guard.
    fs::create_directory_symlink(outside.folder, home.file("elsewhere"));
    EXPECT_TRUE(mx::platform::writeAtomically(home.file("elsewhere/new.txt"), "n", error)) << error;
    mx::platform::guardFolderTree("");
    fs::remove(outside.folder + "new.txt");
    outside.expectUntouched();
}

// libzip writes by name: a folder of the model swapped for a link while it wrote got the archive
// being written in the folder the link points to. The archive is built in the program's own
// staging folder and moved in through the checked folder, which refuses the link.
TEST(LinkedModelFolder, FolderSwappedForALinkWhilePackingGetsNothingThere)
{
    test::TempHome home;
    const Outside outside(home);
    const std::string model = home.makeFolder("model");
    const std::string packed = home.makeFolder("model/Packed");
    const std::string named = packed.substr(0, packed.size() - 1);
    mx::platform::guardFolderTree(model);
    bool swapped = false;
    std::size_t mostOutside = 0;
    const auto swapAndLook = [&](int)
    {
        if (!swapped)
        {
            fs::rename(named, named + ".real");
            fs::create_directory_symlink(outside.folder, named);
            swapped = true;
        }
        mostOutside = std::max<std::size_t>(
            mostOutside, std::distance(fs::directory_iterator(outside.folder), fs::directory_iterator()));
        return true;
    };
    std::string error;
    const std::string content(4 << 20, 'x'); // enough for several progress reports
    EXPECT_FALSE(mx::platform::packZip(packed + "m.zip", {{"a.txt", "", content, 0}}, error, swapAndLook));
    EXPECT_TRUE(swapped);
    EXPECT_NE(error.find("is a link to another folder"), std::string::npos) << error;
    EXPECT_EQ(mostOutside, 2u) << "the archive was written in the linked folder";
    outside.expectUntouched();
    mx::platform::guardFolderTree("");
}

// Staging folders are made under the work folder and go with what they hold, except a file that
// a failed move left there under the name its message gives.
TEST(StagingFolder, GoesWithItsFilesUnlessAFailedMoveLeftOneThere)
{
    test::TempHome home;
    const std::string work = home.makeFolder("work");
    mx::platform::setStagingParent(work);
    std::string kept;
    {
        const mx::platform::StagingFolder gone;
        ASSERT_EQ(gone.path().rfind(work, 0), 0u) << gone.path();
        home.writeFile(gone.path().substr(home.path().size()) + "a.zip", "zip");
        mx::platform::StagingFolder stays;
        kept = home.writeFile(stays.path().substr(home.path().size()) + "b.zip", "zip");
        stays.keepWhileHolding(stays.path() + "missing.zip");
        stays.keepWhileHolding(kept);
    }
    mx::platform::setStagingParent({});
    EXPECT_EQ(test::readFile(kept), "zip");
    EXPECT_EQ(std::distance(fs::directory_iterator(work), fs::directory_iterator()), 1);
}

namespace
{

// A name a received file gives is taken only when it leads to a file inside the model's folder
// once links are followed; case does not matter, "\" stands for "/".
TEST(ReceivedName, IsResolvedInsideTheFolderTreeOrRefused)
{
    test::TempHome home;
    const std::string tree = home.makeFolder("model");
    const std::string sub = home.makeFolder("model/sub");
    const std::string texture = home.writeFile("model/Tex/Roof.JPG", "inside");
    const std::string mine = home.writeFile("mine/notes.txt", "the user's");
    fs::create_symlink(mine, tree + "linked.txt");
    fs::create_symlink(texture, sub + "inner.jpg");
    struct Case
    {
        std::string name;
        std::string found; // empty: refused
        const char* why;   // for a refusal
    };
    const Case cases[] = {
        {"../tex/roof.jpg", texture, ""},       // from sub, up and down inside the tree
        {"..\\TEX\\roof.jpg", texture, ""},     // as written on Windows
        {texture, texture, ""},                 // an absolute name inside
        {"inner.jpg", sub + "inner.jpg", ""},   // a link that stays inside
        {"../linked.txt", "", "leads outside"}, // a link out of the tree
        {"../../mine/notes.txt", "", "leads outside"},
        {mine, "", "leads outside"},
        {"../../../../../../../../proc/self/pagemap", "", "leads outside"},
        {"none.jpg", "", "was not found"},
        {"", "", "names no file"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string error;
        const std::string found = mx::platform::resolveInFolderTree(c.name, sub, tree, error);
        if (c.found.empty())
        {
            EXPECT_EQ(found, "");
            EXPECT_NE(error.find(c.why), std::string::npos) << error;
        }
        else
            EXPECT_TRUE(fs::equivalent(found, c.found)) << found;
    }
}

} // namespace
