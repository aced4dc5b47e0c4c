#include "platform/DialogScript.h"
#include "platform/IniFile.h"
#include "shell/KorvelMessages.h"
#include "shell/ShellState.h"
#include "shell/Startup.h"
#include "shell/forms/Unit1.h"
#include "support/MainFormSession.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QLabel>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

TEST(CommandLine, ModelPathFromArguments)
{
    struct Case
    {
        std::vector<std::string> args;
        const char *model;
    };
    const Case cases[] = {
        {{"modelux64"}, ""},
        {{"modelux64", "/data/My Models/roof.obj"}, "/data/My Models/roof.obj"},    // quoted: one argument
        {{"modelux64", "/data/My", "Models/roof.obj"}, "/data/My Models/roof.obj"}, // unquoted: joined again
        {{"modelux64", "/d/a", "b/m.OBJ"}, "/d/a b/m.OBJ"},                         // extension in any case
        {{"modelux64", "/d/a", "b/m.OBJ", "extra"}, "/d/a"}, // a further word: the first piece stands
        {{"modelux64", "/d/house.dae"}, "/d/house.dae"},
    };
    for (const auto &c : cases)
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
    EXPECT_EQ(mx::shell::dataRoot(nullptr, false, "/x/"), "/"); // HOME unset: the root folder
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
    test::MainFormSession session({.beforeStart = [](const std::string &home)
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

TEST(Startup, FolderThatCannotBeMadeEndsTheProgram)
{
    test::DialogScriptGuard dialogs;
    test::expectMessageBox("Can not create directory ", IDOK);
    test::MainFormSession session({.beforeStart = [](const std::string &home) {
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
    for (QLabel *panel : session.form().StatusPanels)
        EXPECT_EQ(panel->maximumWidth(), 341);
}
