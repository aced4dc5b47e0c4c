// The shell's writers in a model folder whose names are links to files elsewhere: a symbolic link
// is refused, and the file it points to never changes.
#include "shell/ControlPointGrabber.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelSystem.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"

#include "support/QtApp.h"
#include "support/ScriptedDialogs.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

namespace fs = std::filesystem;

// Each writer finds a symbolic link where its output file should be. It must report failure, leave
// the outside file as it was, and leave the link itself in place and not swap it for a new file.
TEST(LinkedTargets, ShellWritersNeverWriteThroughALink)
{
    test::qtApp();
    test::TempHome home;
    test::DialogScriptGuard dialogs;
    const std::string outside = home.writeFile("outside/secret.txt", "precious");
    const std::string source = home.writeFile("download/grid.prj", "new");
    // Made beforehand, because the link for the comprehensive log is created inside this folder.
    home.makeFolder("model/Reports");
    const std::string model = home.writeFile("model/house.obj", "v 0 0 0\n");
    struct Writer
    {
        const char* target; // in the model folder
        std::function<bool(const std::string& target)> write;
    };
    // Turns an open file into a plain yes or no, and closes it at once so that an unexpected
    // success leaves no handle open.
    const auto opened = [](std::FILE* f)
    {
        if (f)
            std::fclose(f);
        return f != nullptr;
    };
    const Writer writers[] = {
        {"house_Flatpanel.log",
         [&](const std::string& t)
         {
             test::expectMessageBox("Could not open for output", test::kIdOk);
             return opened(KORVELfopen(t, "w"));
         }},
        {"trace.log",
         [&](const std::string& t)
         {
             // Append mode is tried as well as "w": it would keep the old text but still add to
             // the linked file.
             test::expectMessageBox("Could not open for output", test::kIdOk);
             return opened(KORVELfopen(t, "a"));
         }},
        {"house.ONC",
         [](const std::string& t)
         {
             std::string error;
             // A failure is reported as a negative number, so 0 or more counts as written.
             return mx::shell::appendControlPointLines(t, {"1 2 3 4 5  6"}, error) >= 0;
         }},
        {"TacticalG.prj", [&](const std::string& t) { return KorvelCopyFile(source, t); }},
        {"Reports/4711_house_ComprehensiveLog.LOG",
         [&](const std::string&)
         {
             // The target argument is not used here: the log's name comes from the number and the
             // model, 4711 and house, and the entry above must spell the same path.
             std::string error;
             const bool made = mx::shell::openComprehensiveLog(model, 4711, error);
             mx::shell::closeComprehensiveLog();
             return made;
         }},
    };
    for (const auto& w : writers)
    {
        SCOPED_TRACE(w.target);
        const std::string target = home.file(std::string("model/") + w.target);
        fs::create_symlink(outside, target);
        EXPECT_FALSE(w.write(target));
        EXPECT_EQ(test::readFile(outside), "precious");
        EXPECT_TRUE(fs::is_symlink(target));
    }
    // One notice was queued for each of the two KORVELfopen writers. None left means that both
    // came up.
    EXPECT_EQ(dialogs.pending(), 0u);
}

// Appending changes a file in place, so a control-point file that shares its content with
// another name (a hard link) is refused too.
TEST(LinkedTargets, ControlPointsAreNotAppendedToAHardLinkedFile)
{
    test::TempHome home;
    const std::string outside = home.writeFile("outside/profile", "precious\n");
    const std::string onc = home.file("house.ONC");
    // A hard link is a second name for the same file and does not show up as a symbolic link, so a
    // check for symbolic links alone would let the append through.
    fs::create_hard_link(outside, onc);
    std::string error;
    EXPECT_EQ(mx::shell::appendControlPointLines(onc, {"1 2 3 4 5  6"}, error), -1);
    // The message must name the refused file, so that the user can tell which one is meant.
    EXPECT_NE(error.find(onc), std::string::npos) << error;
    EXPECT_EQ(test::readFile(outside), "precious\n");
}

// A folder copy never writes through a link inside the target folder.
TEST(LinkedTargets, FolderCopyLeavesLinkedFilesAndFoldersInTheTargetAlone)
{
    test::TempHome home;
    const std::string outside = home.writeFile("outside/secret.txt", "precious");
    home.writeFile("tree/a.txt", "new a");
    home.writeFile("tree/sub/b.txt", "new b");
    home.makeFolder("copy");
    // Two links wait in the target: a.txt leads to a file outside, sub to a folder outside.
    // Writing through them would overwrite secret.txt and create outside/b.txt, the two things
    // checked below.
    fs::create_symlink(outside, home.file("copy/a.txt"));
    fs::create_directory_symlink(home.file("outside"), home.file("copy/sub"));
    // False tells the caller that the copy is not complete, since neither file could be put in its
    // place.
    EXPECT_FALSE(KorvelCopyDirectory(home.file("tree"), home.file("copy")));
    EXPECT_EQ(test::readFile(outside), "precious");
    EXPECT_FALSE(test::fileExists(home.file("outside/b.txt")));
}
