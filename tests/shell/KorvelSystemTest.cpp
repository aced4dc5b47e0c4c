/*
 * Checks the shell's file, folder and process helpers against a real file system and real child
 * processes. The tests build small trees in a TempHome, call a helper and read the disk
 * afterwards, so the effect is checked along with the return value. Where a helper may open a box,
 * a DialogScriptGuard is in place and the expected answer is queued before the call. Folder paths
 * in the results end with a slash, and the expected values rely on that.
 */
#include "shell/KorvelSystem.h"
#include "shell/KorvelMessages.h"
#include "shell/ShellState.h"

#include "platform/Zip.h"
#include "support/QtApp.h"
#include "support/ScriptedDialogs.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>
#include <utime.h>

namespace fs = std::filesystem;

namespace
{

// Sets access and modification time back by whole days of 86,400 seconds; 3 days are 259,200
// seconds. Call it after the file is written, because writing sets the time to now again.
void makeOld(const std::string& file, int days)
{
    const std::time_t past = std::time(nullptr) - days * 86400;
    const utimbuf times{past, past};
    ::utime(file.c_str(), &times);
}

} // namespace

TEST(FindFiles, MaskSubFoldersAndMissingFolder)
{
    test::TempHome home;
    home.writeFile("m/a.JPG", "");
    home.writeFile("m/b.txt", "");
    home.writeFile("m/sub/c.jpg", "");
    const std::string m = home.path() + "m/";
    // The mask ignores case, but the result keeps the name as it is on disk: "*.jpg" finds a.JPG.
    EXPECT_EQ(Find_Files(m + "*.jpg", false), std::vector<std::string>{m + "a.JPG"});
    EXPECT_EQ(Find_Files(m + "*.jpg", true), (std::vector<std::string>{m + "a.JPG", m + "sub/c.jpg"}));
    EXPECT_EQ(Find_Files(home.path() + "M/*.TXT", false),
              std::vector<std::string>{m + "b.txt"}); // folder case too

    test::DialogScriptGuard script;
    test::expectMessageBox("No [" + home.path() + "gone/]", IDOK);
    EXPECT_TRUE(Find_Files(home.path() + "gone/*.jpg", true).empty());
    EXPECT_EQ(script.log().size(), 1u); // the notice comes once
}

TEST(FindDirectories, TheFolderItselfFirstForStarDotStar)
{
    test::TempHome home;
    home.makeFolder("r/Photos/2019");
    home.makeFolder("r/models");
    const std::string r = home.path() + "r/";
    // The order is part of the check: Photos/ stands before models/, as capitals do in byte order,
    // and with sub folders on, Photos/2019/ follows its parent directly.
    EXPECT_EQ(Find_Directories(r, false, "*.*"), (std::vector<std::string>{r, r + "Photos/", r + "models/"}));
    EXPECT_EQ(Find_Directories(r, true, "*.*"),
              (std::vector<std::string>{r, r + "Photos/", r + "Photos/2019/", r + "models/"}));
    // With a name as the mask the start folder is not in the list; only folders that match are,
    // whatever their case.
    EXPECT_EQ(Find_Directories(r, true, "photos"), std::vector<std::string>{r + "Photos/"});
    EXPECT_TRUE(Find_Directories(home.path() + "none/", true, "zzqq").empty());
    EXPECT_TRUE(HasSubdirs(r));
    EXPECT_FALSE(HasSubdirs(r + "models/"));
}

TEST(UseSubdirectories, AsksOnlyWhenThereAreSubFolders)
{
    test::TempHome home;
    const std::string flat = home.makeFolder("flat");
    const std::string deep = home.makeFolder("deep/sub");
    test::DialogScriptGuard script;
    // No answer is queued yet: a folder without sub folders must give false without a question.
    EXPECT_FALSE(UseSubdirectories(flat));
    test::expectMessageBox("Do you want to use subdirectories also?", IDYES);
    EXPECT_TRUE(UseSubdirectories(home.path() + "deep/"));
    EXPECT_EQ(script.log().back().caption, "Qorm message");
}

TEST(KorvelCreateDir, ResultsByCase)
{
    test::TempHome home;
    const std::string file = home.writeFile("afile", "x");
    struct Case
    {
        std::string dir;
        bool ok;
    };
    // The order of the first two cases matters. The first makes new and deeper in one call; the
    // second names the same folder without the slash and succeeds because it is already there.
    const Case cases[] = {
        {home.path() + "new/deeper/", true},
        {home.path() + "new/deeper", true}, // exists already
        {"relative/dir", false},
        {file, false},            // a file of that name
        {file + "/below", false}, // a file in the way
        {"", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.dir);
        EXPECT_EQ(KorvelCreateDir(c.dir), c.ok);
    }
}

TEST(KorvelCopyAndDelete, CopyReplacesDeleteRemovesTreeButNotLinkTargets)
{
    test::TempHome home;
    const std::string from = home.writeFile("a.txt", "new");
    const std::string to = home.writeFile("b.txt", "old");
    EXPECT_TRUE(KorvelCopyFile(from, to));
    EXPECT_EQ(test::readFile(to), "new");
    // A copy with no source must fail before it touches the target, which still holds "new" from
    // the copy above.
    EXPECT_FALSE(KorvelCopyFile(home.path() + "missing", to));
    EXPECT_EQ(test::readFile(to), "new");

    home.writeFile("tree/x/y.txt", "1");
    EXPECT_TRUE(KorvelCopyDirectory(home.path() + "tree", home.path() + "copy"));
    EXPECT_EQ(test::readFile(home.path() + "copy/x/y.txt"), "1");
    EXPECT_FALSE(KorvelCopyDirectory(home.path() + "none", home.path() + "copy2"));

    const std::string keep = home.writeFile("keep/precious.txt", "p");
    // The link sits inside the tree to be deleted but points outside it. Only the link may go;
    // following it would delete precious.txt as well.
    fs::create_directory_symlink(home.path() + "keep", home.path() + "tree/link");
    EXPECT_TRUE(KorvelDeleteDirectory(home.path() + "tree"));
    EXPECT_FALSE(fs::exists(home.path() + "tree"));
    EXPECT_EQ(test::readFile(keep), "p");
    // A folder that does not exist counts as deleted.
    EXPECT_TRUE(KorvelDeleteDirectory(home.path() + "never-was"));
}

TEST(CleanKorvelT, DeletesOnlyOldFilesAtTheTopLevel)
{
    test::TempHome home;
    // Clean_KORVEL_T works on the folder this global names, so it is pointed at a test folder and
    // put back at the end for the tests that follow.
    const std::string oldT = KORVEL_T;
    KORVEL_T = home.makeFolder("Korvel_/TMP");
    const std::string today = home.writeFile("Korvel_/TMP/today.txt", "");
    const std::string old = home.writeFile("Korvel_/TMP/old.csv", "");
    const std::string oldInside = home.writeFile("Korvel_/TMP/Temp/frame.jpg", "");
    makeOld(old, 3);
    // This file is as old as old.csv, so only its place in a sub folder keeps it. today.txt is
    // kept by its age, which leaves a count of 1.
    makeOld(oldInside, 3);

    EXPECT_EQ(Clean_KORVEL_T(), 1);
    EXPECT_TRUE(fs::exists(today));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::exists(oldInside));
    KORVEL_T = oldT;
}

TEST(KorvelRunCommand, ExitCodesAndFailures)
{
    test::qtApp();
    test::TempHome home;
    EXPECT_TRUE(KorvelRunCommand("/bin/sh -c \"exit 0\"", true));
    // True means that the program ran to its end, not that it succeeded, so exit code 255 counts
    // as well.
    EXPECT_TRUE(KorvelRunCommand("/bin/sh -c \"exit 255\"", true));

    test::DialogScriptGuard script;
    // The path holds blanks and therefore needs the quotes. The message shows the command line as
    // it was passed, quotes and "-x" included.
    const std::string missing = "\"" + home.path() + "no such program\" -x";
    test::expectMessageBox("In KorvelRunCommand: [" + missing + "]\nNo such file or directory", IDOK);
    EXPECT_FALSE(KorvelRunCommand(missing, true));
    EXPECT_EQ(script.log().back().caption, "LastError (displayed by KORVEL)");

    test::expectMessageBox("In KorvelRunCommand", IDOK); // killed by a signal
    // In sh, $$ is the shell's own process number, so it kills itself and ends without an exit
    // code.
    EXPECT_FALSE(KorvelRunCommand("/bin/sh -c \"kill -9 $$\"", true));
}

TEST(KorvelRunCommand, NoShellInterpretsTheLine)
{
    test::qtApp();
    test::TempHome home;
    const std::string dir = home.path();
    // Quotes group blanks; ";" and "$(...)" are plain characters of the words.
    EXPECT_TRUE(
        KorvelRunCommand("/usr/bin/touch \"" + dir + "a b\" " + dir + "x;touch " + dir + "$(y)", true));
    // A shell would end the first command at the semicolon and create a file named x. These three
    // names on disk show that touch got three plain words.
    EXPECT_TRUE(fs::exists(dir + "a b"));
    EXPECT_TRUE(fs::exists(dir + "x;touch"));
    EXPECT_TRUE(fs::exists(dir + "$(y)"));
}

TEST(UnzipFile, RefusesUnsafeArchiveAndDefaultsToItsFolder)
{
    test::TempHome home;
    const std::string zip = home.path() + "models/m.zip";
    home.makeFolder("models");
    std::string error;
    ASSERT_TRUE(mx::platform::packZip(zip, {{"m/house.obj", "", "v 1 2 3\n", 0}}, error));
    // An empty target means the archive's own folder: models/m.zip unpacks to models/m/house.obj.
    EXPECT_TRUE(UnzipFile(zip, "", error)) << error;
    EXPECT_EQ(test::readFile(home.path() + "models/m/house.obj"), "v 1 2 3\n");

    ASSERT_TRUE(mx::platform::packZip(zip, {{"../../escaped.obj", "", "x", 0}}, error));
    EXPECT_FALSE(UnzipFile(zip, home.path() + "Unzipped/", error));
    EXPECT_FALSE(fs::exists(home.path() + "escaped.obj"));
    EXPECT_FALSE(error.empty());
}

TEST(BrowseForFolder, CancelLeavesStartFolderWithSlash)
{
    test::DialogScriptGuard script;
    test::expectCancel(mx::platform::DialogKind::Folder, "Select folder");
    char buf[260];
    // The buffer carries the start folder in and the choice out. After a cancel it still names the
    // start folder, but with a slash added: "/data" becomes "/data/".
    std::strcpy(buf, "/data");
    EXPECT_FALSE(BrowseForFolder(buf, "Pick the models", false, "Select folder"));
    EXPECT_STREQ(buf, "/data/");
    EXPECT_EQ(BFW_Caption, "Select folder");

    test::expectFolder("Pick", "/srv/models");
    EXPECT_TRUE(BrowseForFolder(buf, "Pick the models", true, "Models"));
    EXPECT_STREQ(buf, "/srv/models/");

    // The slash and 300 letters make 301 characters for a buffer of 260. The call must return
    // false and leave the earlier answer whole, not cut the path short.
    test::expectFolder("Pick", "/" + std::string(300, 'x')); // does not fit the buffer
    EXPECT_FALSE(BrowseForFolder(buf, "Pick the models", true, "Models"));
    EXPECT_STREQ(buf, "/srv/models/");
}

TEST(SmallHelpers, StringReplaceAndFirstNumber)
{
    EXPECT_EQ(KorvelStringReplace("12/3_geometry/4", "/", "_"), "12_3_geometry_4");
    // Case counts, so the capital A stays. In "aaa" below, the first two letters become one "a"
    // and the third is kept; the result "aa" is not searched again.
    EXPECT_EQ(KorvelStringReplace("aAa", "a", "b"), "bAb");
    EXPECT_EQ(KorvelStringReplace("abc", "", "x"), "abc");
    EXPECT_EQ(KorvelStringReplace("aaa", "aa", "a"), "aa");

    // Names without a capital P in front give 0 even when they hold digits. Otherwise the first
    // run of digits counts: "P12_3" stops at the underscore and gives 12, the minus in "P-7" is no
    // sign, and "0042" is read as decimal 42.
    const std::pair<const char*, int> numbers[] = {
        {"P12_3", 12}, {"A12", 0}, {"P-7", 7}, {"", 0}, {"P", 0}, {"p12", 0}, {"Panel-0042.dae", 42},
    };
    for (const auto& [input, expected] : numbers)
    {
        SCOPED_TRACE(input);
        EXPECT_EQ(GetFirstNumber(input), expected);
    }
}

TEST(SystemQuestions, AdminUsbAndMemory)
{
    // Compared with the effective user number, so the test holds for root and for ordinary users
    // alike.
    EXPECT_EQ(IsAppRunningAsAdminMode(), ::geteuid() == 0);
    test::TempHome home;
    EXPECT_FALSE(IsUsbStorageDevice(home.path() + "missing"));
    EXPECT_GT(FindLargestSizeOfMemory(), 0);
}
