#include "platform/AtomicWrite.h"
#include "platform/DialogScript.h"
#include "platform/FileSystemCalls.h"
#include "platform/FolderLock.h"
#include "platform/IniFile.h"
#include "platform/Zip.h"
#include "shell/KorvelMessages.h"
#include "shell/ShellState.h"
#include "shell/Startup.h"
#include "shell/UnhandledErrors.h"
#include "shell/forms/Unit1.h"
#include "support/MainFormSession.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

TEST(CommandLine, ModelPathFromArguments)
{
    struct Case
    {
        std::vector<std::string> args;
        const char* model;
    };
    const Case cases[] = {
        {{"modelux64"}, ""},
        {{"modelux64", "/data/My Models/roof.obj"}, "/data/My Models/roof.obj"},    // quoted: one argument
        {{"modelux64", "/data/My", "Models/roof.obj"}, "/data/My Models/roof.obj"}, // unquoted: joined again
        {{"modelux64", "/d/a", "b/m.OBJ"}, "/d/a b/m.OBJ"},                         // extension in any case
        {{"modelux64", "/d/a", "b/m.OBJ", "extra"}, "/d/a"}, // a further word: the first piece stands
        {{"modelux64", "/d/house.dae"}, "/d/house.dae"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.model);
        EXPECT_EQ(mx::shell::startupModelFromArgs(c.args), c.model);
    }
    std::vector<std::string> many(30, "x");
    EXPECT_EQ(mx::shell::globalArgsFrom(many).size(), 20u);
}

TEST(DataFolders, RootIsHomeOrTheExecutableFolderOnUsb)
{
    EXPECT_EQ(mx::shell::dataRoot("/home/ann", false, "/media/stick/bin/"), "/home/ann/");
    // HOME unset or empty (as for a service run as root): the user database's home folder, never
    // the root of the file system.
    const passwd* user = ::getpwuid(::geteuid());
    ASSERT_NE(user, nullptr);
    const std::string databaseHome =
        std::string(user->pw_dir) + (std::string(user->pw_dir).ends_with('/') ? "" : "/");
    EXPECT_EQ(mx::shell::dataRoot(nullptr, false, "/x/"), databaseHome);
    EXPECT_EQ(mx::shell::dataRoot("", false, "/x/"), databaseHome);
    EXPECT_NE(mx::shell::dataRoot(nullptr, false, "/x/"), "/");
    EXPECT_EQ(mx::shell::dataRoot("/home/ann", true, "/media/stick/bin/"), "/media/stick/bin/");
    mx::shell::setDataFolders("/home/ann/");
    EXPECT_EQ(KORVEL_, "/home/ann/Korvel_/");
    EXPECT_EQ(KORVEL_T, "/home/ann/Korvel_/TMP/");
    EXPECT_EQ(ImagesFolder, "/home/ann/Korvel_/TMP/Temp/");
    EXPECT_EQ(MONITOREDFOLDER, "/home/ann/Korvel_/JFR/");
}

TEST(Startup, FirstStartMakesFoldersTraceFileAndSettings)
{
    test::MainFormSession session;
    const std::string root = session.home() + "Korvel_/";
    EXPECT_TRUE(fs::is_directory(root));
    EXPECT_TRUE(fs::is_directory(root + "TMP/"));
    EXPECT_TRUE(fs::is_directory(root + "JFR/"));
    EXPECT_FALSE(fs::exists(root + "TMP/Temp/")); // made by its users only

    ASSERT_NE(fp_prt, nullptr);
    std::fflush(fp_prt);
    EXPECT_EQ(LogFile, root + "TMP/" + std::to_string(PROCESSPID) + "_QLX.txt");
    EXPECT_EQ(test::readFile(LogFile), "Creating fp_prt " + LogFile + "\n");

    // No settings yet: the defaults, and the solar choice written back as "NO".
    EXPECT_EQ(REDUCEJPGSIZE, 16384);
    EXPECT_EQ(ENERGYLOSSPERCENT, 10);
    EXPECT_FALSE(ConfiguredForSolar);
    EXPECT_FALSE(IMPERIAL);
    EXPECT_EQ(mx::platform::IniFile(root + "Korvel.ini").ReadString("Modelux3D", "ConfiguredForSolar", ""),
              "NO");
    EXPECT_TRUE(session.form().M16384->isChecked());

    EXPECT_NE(dllOpen, 0);
    EXPECT_EQ(TScam.size(), 12u);
    EXPECT_EQ(TScam[2], "Mavic 3T,24,8000,6000,6.4,M3T,4.4,  0,14,2,N");
    EXPECT_EQ(session.exitCode(), -1);
}

TEST(Startup, PreferencesComeFromTheSettingsFile)
{
    test::MainFormSession session({.beforeStart = [](const std::string& home)
                                   {
                                       fs::create_directories(home + "Korvel_");
                                       std::ofstream(home + "Korvel_/Korvel.ini")
                                           << "[Oskel]\nUnits=NonMetric3D\n[Modelux3D]\nTexture=2048\n"
                                              "EnergyLoss=14\nConfiguredForSolar=YES\n";
                                   }});
    EXPECT_TRUE(IMPERIAL);
    EXPECT_TRUE(session.form().Imperialunits1->isChecked());
    EXPECT_EQ(REDUCEJPGSIZE, 2048);
    EXPECT_TRUE(session.form().M16384->isChecked()); // an unlisted size leaves the designed check
    EXPECT_EQ(ENERGYLOSSPERCENT, 14);
    EXPECT_TRUE(ConfiguredForSolar);
    EXPECT_TRUE(SatamsList.empty()); // the custom icons are not searched for solar planning
}

// A run killed while it unpacked a zipped model leaves a partly filled folder beside the archive;
// the next start removes it.
TEST(Startup, UnpackLeftUnfinishedByAKilledRunIsRemoved)
{
    std::string leftover;
    test::MainFormSession session(
        {.beforeStart = [&](const std::string& home)
         {
             fs::create_directories(home + "Korvel_/TMP");
             std::string error;
             ASSERT_TRUE(mx::platform::packZip(
                 home + "m.obj.zip",
                 {{"a.obj", "", std::string(1 << 20, 'a'), 0}, {"b.obj", "", std::string(1 << 20, 'b'), 0}},
                 error));
             const pid_t child = ::fork();
             if (child == 0)
             {
                 mx::platform::unpackZipIntoNewFolder(
                     home + "m.obj.zip", home, "Unzipped_", home + "Korvel_/TMP/", error,
                     [](int percent) { return percent < 75 || (::_exit(9), false); });
                 ::_exit(0);
             }
             int status = 0;
             ::waitpid(child, &status, 0);
             for (const auto& entry : fs::directory_iterator(home))
                 if (entry.path().filename().string().rfind("Unzipped_", 0) == 0)
                     leftover = entry.path().string();
         }});
    ASSERT_FALSE(leftover.empty());
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::exists(session.home() + "m.obj.zip"));
}

// A run killed while it wrote the settings leaves its temporary copy; the next start removes it,
// and nothing else beside the settings.
TEST(Startup, TemporariesOfAKilledSettingsWriteAreRemoved)
{
    std::string leftover;
    const std::vector<std::string> others = {"Korvel.ini.tmp-notes", "Korvel.ini.tmp12_34",
                                             "Korvel.ini.tmp1_2_3x", "Other.ini.tmp1_2_3"};
    test::MainFormSession session(
        {.beforeStart = [&](const std::string& home)
         {
             const std::string folder = home + "Korvel_/";
             fs::create_directories(folder);
             for (const std::string& name : others)
                 std::ofstream(folder + name) << "not ours";
             const pid_t child = ::fork();
             if (child == 0)
             {
                 std::string error;
                 mx::platform::writeAtomically(
                     folder + "Korvel.ini",
                     [](std::FILE* f)
                     {
                         std::fputs(std::string(1 << 20, ';').c_str(), f);
                         std::fflush(f);
                         ::_exit(9); // killed in the middle of the write
                         return true;
                     },
                     error);
                 ::_exit(0);
             }
             int status = 0;
             ::waitpid(child, &status, 0);
             for (const auto& entry : fs::directory_iterator(folder))
                 if (entry.path().filename().string().rfind("Korvel.ini.tmp" + std::to_string(child), 0) == 0)
                     leftover = entry.path().string();
         }});
    ASSERT_FALSE(leftover.empty());
    EXPECT_FALSE(fs::exists(leftover));
    for (const std::string& name : others)
        EXPECT_TRUE(fs::exists(session.home() + "Korvel_/" + name)) << name;
}

// Temporaries of killed writes stayed for good in the work folders (sun paths, frames, the module
// table); only the settings file's were removed. Those of ended runs go at start; a running
// process's and every other name stay.
TEST(Startup, TemporariesOfKilledWritesInTheWorkFoldersAreRemoved)
{
    std::vector<std::string> leftovers;
    std::vector<std::string> kept;
    test::MainFormSession session(
        {.beforeStart = [&](const std::string& home)
         {
             const std::string data = home + "Korvel_/";
             fs::create_directories(data + "TMP/Temp");
             for (const std::string& file :
                  {data + "TMP/Panel_3_345_Sun.csv", data + "TMP/Temp/Image-00001.bmp", data + "Panels.csv",
                   data + "TMP/models.csv"})
                 leftovers.push_back(test::writeKilledHalfway(file));
             kept = {data + "TMP/notes.tmp",
                     data + "TMP/models.csv.tmp" + std::to_string(::getppid()) + "_1_1"};
             for (const std::string& file : kept)
                 std::ofstream(file) << "keep";
         }});
    for (const std::string& file : leftovers)
        EXPECT_FALSE(fs::exists(file)) << file;
    for (const std::string& file : kept)
        EXPECT_TRUE(fs::exists(file)) << file;
}

// Where the system refuses to lock the settings folder (no lock service, a network file system)
// two instances wrote the settings unlocked without a word. The start says so once, and the
// settings are written under a lock file, which goes again.
TEST(Startup, SettingsLockRefusedByTheSystemIsToldOnceAndALockFileTakesItsPlace)
{
    test::DialogScriptGuard dialogs;
    mx::platform::fileSystemCalls().flock = [](int, int)
    {
        errno = ENOLCK;
        return -1;
    };
    test::expectMessageBox("can not lock the folder", IDOK);
    {
        test::MainFormSession session;
        EXPECT_TRUE(KORVELINI->WriteString("Modelux3D", "Last Folder", "/m/"));
        EXPECT_TRUE(KORVELINI->WriteString("Modelux3D", "Texture", "8192"));
        EXPECT_EQ(KORVELINI->ReadString("Modelux3D", "Last Folder", ""), "/m/");
        EXPECT_EQ(dialogs.pending(), 0u);
        EXPECT_FALSE(fs::exists(session.home() + "Korvel_/" + mx::platform::kFolderLockFileName));
    }
    mx::platform::resetFileSystemCalls();
    const auto& log = mx::platform::scriptedDialogLog();
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const auto& d) { return d.text.find("can not lock") != std::string::npos; }),
              1);
}

// A settings file saved as UTF-16 or with CR-only line ends is read at start, and the start's own
// write adds no second section.
TEST(Startup, Utf16AndCrOnlySettingsAreReadWithoutASecondSection)
{
    const std::string text = "[Modelux3D]\r\nTexture=4096\r\nConfiguredForSolar=YES\r\n";
    std::string utf16 = "\xFF\xFE";
    for (const char c : text)
        utf16 += std::string{c, '\0'};
    std::string crOnly = text;
    crOnly.erase(std::remove(crOnly.begin(), crOnly.end(), '\n'), crOnly.end());
    // The start writes "YES" back in place: UTF-16 stays UTF-16, lines get CR LF ends.
    for (const auto& [bytes, written] : {std::pair{utf16, utf16}, std::pair{crOnly, text}})
    {
        SCOPED_TRACE(bytes.substr(0, 2) == "\xFF\xFE" ? "UTF-16" : "CR only");
        test::MainFormSession session({.beforeStart = [&bytes = bytes](const std::string& home)
                                       {
                                           fs::create_directories(home + "Korvel_");
                                           std::ofstream(home + "Korvel_/Korvel.ini", std::ios::binary)
                                               << bytes;
                                       }});
        EXPECT_EQ(REDUCEJPGSIZE, 4096);
        EXPECT_TRUE(ConfiguredForSolar);
        std::ifstream in(session.home() + "Korvel_/Korvel.ini", std::ios::binary);
        const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(after, written);
    }
}

// A settings file of 50 MB is refused with a message: the program starts at once on its defaults
// and never writes over the file.
TEST(Startup, OversizedSettingsAreToldAndLeftAsTheyAre)
{
    test::DialogScriptGuard dialogs;
    test::expectMessageBox("more than a settings file can hold", IDOK);
    const std::string text = "[Modelux3D]\r\nTexture=4096\r\n" + std::string(50 << 20, ';');
    test::MainFormSession session({.beforeStart = [&text](const std::string& home)
                                   {
                                       fs::create_directories(home + "Korvel_");
                                       std::ofstream(home + "Korvel_/Korvel.ini", std::ios::binary) << text;
                                   }});
    EXPECT_EQ(REDUCEJPGSIZE, 16384);
    EXPECT_EQ(session.exitCode(), -1);
    EXPECT_EQ(fs::file_size(session.home() + "Korvel_/Korvel.ini"), text.size());
    std::ifstream in(session.home() + "Korvel_/Korvel.ini", std::ios::binary);
    std::string head(64, '\0');
    in.read(head.data(), 64);
    EXPECT_EQ(head, text.substr(0, 64));
}

// A settings file that cannot be read is told once at start and left as it is, although the
// start writes a setting.
TEST(Startup, UnreadableSettingsAreToldOnceAndKept)
{
    test::DialogScriptGuard dialogs;
    test::expectMessageBox("can not be read", IDOK);
    test::MainFormSession session({.beforeStart = [](const std::string& home)
                                   {
                                       fs::create_directories(home + "Korvel_");
                                       fs::create_symlink("/proc/self/mem", home + "Korvel_/Korvel.ini");
                                   }});
    EXPECT_TRUE(fs::is_symlink(session.home() + "Korvel_/Korvel.ini"));
    EXPECT_FALSE(KORVELINI->WriteString("Modelux3D", "Last Folder", "/m/")); // asks nothing more
    EXPECT_EQ(REDUCEJPGSIZE, 16384);
}

TEST(Startup, FolderThatCannotBeMadeEndsTheProgram)
{
    test::DialogScriptGuard dialogs;
    test::expectMessageBox("Can not create directory ", IDOK);
    test::MainFormSession session({.beforeStart = [](const std::string& home) {
        std::ofstream(home + "Korvel_") << "a file where the folder should be";
    }});
    EXPECT_EQ(session.exitCode(), 1);
    ASSERT_FALSE(mx::platform::scriptedDialogLog().empty());
    EXPECT_EQ(mx::platform::scriptedDialogLog()[0].text,
              "Can not create directory " + session.home() + "Korvel_/");
}

TEST(MainForm, CloseAsksAndOnlyYesEndsTheProgram)
{
    test::MainFormSession session;
    test::DialogScriptGuard dialogs;
    test::expectMessageBox("Do you really want to exit?", IDNO);
    EXPECT_FALSE(session.form().FormClose(nullptr));
    EXPECT_EQ(session.exitCode(), -1);
    EXPECT_NE(fp_prt, nullptr);
    EXPECT_NE(dllOpen, 0);

    test::expectMessageBox("Do you really want to exit?", IDYES);
    session.form().Exit1->trigger();
    EXPECT_EQ(session.exitCode(), 0);
    EXPECT_EQ(fp_prt, nullptr);
    EXPECT_EQ(mx::platform::scriptedDialogLog().back().caption, "Closing Viewer");
}

TEST(MainForm, StatusPanelsShareTheWidth)
{
    test::MainFormSession session;
    session.form().setFixedWidth(1367);
    session.form().FormResize(nullptr);
    ASSERT_EQ(session.form().width(), 1367);
    for (QLabel* panel : session.form().StatusPanels)
        EXPECT_EQ(panel->maximumWidth(), 341);
}

// An exception that escapes every handler is logged, told, and ends the process with a non-zero
// exit code; the run is not mistaken for a normal close. The trace file is closed first.
TEST(MainForm, UnhandledErrorIsToldAndEndsTheRunAsAFailure)
{
    test::DialogScriptGuard dialogs;
    test::MainFormSession session;
    test::expectMessageBox("cannot recover from and closes:\nfilesystem error: loop", IDOK);
    const bool handled =
        mx::shell::dispatchGuarded([]() -> bool { throw std::runtime_error("filesystem error: loop"); });
    EXPECT_TRUE(handled);
    EXPECT_EQ(session.exitCode(), mx::shell::kUnhandledErrorExitCode);
    EXPECT_NE(mx::shell::kUnhandledErrorExitCode, 0);
    EXPECT_EQ(fp_prt, nullptr);
    EXPECT_NE(test::readFile(LogFile).find("filesystem error: loop"), std::string::npos);

    // An event that is handled normally passes through unchanged.
    EXPECT_FALSE(mx::shell::dispatchGuarded([] { return false; }));
}
