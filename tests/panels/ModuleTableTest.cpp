// The module table "Panels.csv": its lines, module matching, where it is found and its reload.
#include "panels/ModuleTable.h"

#include "panels/PanelsTestSupport.h"
#include "platform/SystemInfo.h"
#include "platform/TextUtil.h"
#include "shell/ShellState.h"
#include "support/ScriptedDialogs.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace
{

using mx::core::fieldText;
using mx::panels::findModule;
using mx::panels::ModuleSpec;
using mx::panels::parseModuleLine;

// Rewrites a file and moves its time on, as an editor saving it later would.
void rewrite(const std::string& path, const std::string& text)
{
    const auto before = std::filesystem::last_write_time(path);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    std::filesystem::last_write_time(path, before + std::chrono::seconds(2));
}

const char* kHeader =
    "Type,Length,Width,Thickness,Weight,Power,Efficiency,NOCT power,TempCoeff,NOCT,Bifacial,Degradation\n";

TEST(ModuleTable, LineGivesEveryModuleValueOrItsDefault)
{
    std::string problem;
    auto m = parseModuleLine(" AB-550 ,2278,1134,30,31.8,550,21.3,415,-0.29,43,70,0.55", problem);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->type, "AB-550");
    EXPECT_EQ(m->Length, 2278);
    EXPECT_DOUBLE_EQ(m->PanelPowerratingKW, 0.55);
    EXPECT_DOUBLE_EQ(m->AnnualDegradation, 0.55);

    m = parseModuleLine("X,, , ?,-,?,??,,-,-,,", problem);
    ASSERT_TRUE(m);
    const ModuleSpec d;
    EXPECT_EQ(m->Length, 2465);
    EXPECT_EQ(m->Width, 1134);
    EXPECT_EQ(m->Thickness, 35);
    EXPECT_DOUBLE_EQ(m->Weight_kg, 34.6);
    EXPECT_DOUBLE_EQ(m->PanelPowerratingKW, 0.59);
    EXPECT_DOUBLE_EQ(m->Efficiency, 21);
    EXPECT_DOUBLE_EQ(m->MaxPowerNOCT_W, 444);
    EXPECT_DOUBLE_EQ(m->TempCoeff_Pmax_PercentPercent, -0.3);
    EXPECT_DOUBLE_EQ(m->NOCT_C, 45);
    EXPECT_DOUBLE_EQ(m->BifacialFactor_Percent, 80);
    EXPECT_DOUBLE_EQ(m->AnnualDegradation, d.AnnualDegradation);
}

// A cell that is no number (or, for the sizes, no whole number) takes its column's default
// instead of refusing the whole line, and the cells that did are named once for the user.
TEST(ModuleTable, CellThatIsNoNumberTakesItsColumnsDefault)
{
    std::string problem;
    std::vector<std::string> tookDefault;
    auto m = parseModuleLine("A,abc,,2278.5,31.8,550W,x,415,-0.29,43,70,0.55", problem, &tookDefault);
    ASSERT_TRUE(m) << problem;
    EXPECT_EQ(m->Length, 2465);
    EXPECT_EQ(m->Width, 1134);
    EXPECT_EQ(m->Thickness, 35); // a size in millimetres is a whole number
    EXPECT_DOUBLE_EQ(m->PanelPowerratingKW, 0.59);
    EXPECT_DOUBLE_EQ(m->Efficiency, 21);
    EXPECT_DOUBLE_EQ(m->Weight_kg, 31.8); // the cells that convert keep their values
    EXPECT_DOUBLE_EQ(m->MaxPowerNOCT_W, 415);
    // An empty cell is the table's way of asking for the default; only the others are named.
    EXPECT_EQ(tookDefault,
              (std::vector<std::string>{"length \"abc\" gives 2465 mm", "thickness \"2278.5\" gives 35 mm",
                                        "power \"550W\" gives 590 W", "efficiency \"x\" gives 21 %"}));

    const mx::panels::ModuleList list =
        mx::panels::parseModuleTable({kHeader, "Good,2278,1134,35,28,550,21.3,414,-0.34,45,0,0.55",
                                      "Typo,2278,1l34,35,28,550,21.3,414,-0.34,45,0,0.55"});
    ASSERT_EQ(list.modules.size(), 2u);
    EXPECT_TRUE(list.problems.empty());
    EXPECT_EQ(list.defaults, (std::vector<std::string>{"line 3 (Typo): width \"1l34\" gives 1134 mm"}));
}

// Values the planner may hold are taken as they stand (a degradation of 7 % a year, a positive
// temperature coefficient); a line is refused only where a value would break the computation:
// a size or rated power of 0 or below, or a number that is not finite. The line is named.
TEST(ModuleTable, OnlyValuesThatBreakTheComputationRefuseTheLine)
{
    const struct
    {
        std::string line, problem;
    } refused[] = {
        {"A,0,1134,35,28,550,21.3,414,-0.34,45,0,0.55", "length 0 mm: a module needs a size above 0"},
        {"A,2278,-1134,35,28,550,21.3,414,-0.34,45,0,0.55", "width -1134 mm: a module needs a size above 0"},
        {"A,2278,1134,0,28,550,21.3,414,-0.34,45,0,0.55", "thickness 0 mm: a module needs a size above 0"},
        {"A,2278,1134,35,28,-550,21.3,414,-0.34,45,0,0.55", "power -550 W: a module needs a power above 0"},
        {"A,2278,1134,35,28,0,21.3,414,-0.34,45,0,0.55", "power 0 W: a module needs a power above 0"},
        {"A,2278,1134,35,28,nan,21.3,414,-0.34,45,0,0.55", "power \"nan\" is not a finite number"},
        {"A,2278,1134,35,28,550,inf,414,-0.34,45,0,0.55", "efficiency \"inf\" is not a finite number"},
        {"Mono\x01"
         "Black,2278,1134,35,28,550,21.3,414,-0.34,45,0,0.55",
         "the module type holds control characters"},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.line);
        std::string problem;
        EXPECT_FALSE(parseModuleLine(c.line, problem));
        EXPECT_EQ(problem, c.problem);
    }

    std::string problem;
    const auto m = parseModuleLine("A,2278,1134,35,0,550,120,414,0.5,0,-5,7", problem);
    ASSERT_TRUE(m) << problem;
    EXPECT_DOUBLE_EQ(m->Weight_kg, 0);
    EXPECT_DOUBLE_EQ(m->Efficiency, 120);
    EXPECT_DOUBLE_EQ(m->TempCoeff_Pmax_PercentPercent, 0.5);
    EXPECT_DOUBLE_EQ(m->NOCT_C, 0);
    EXPECT_DOUBLE_EQ(m->BifacialFactor_Percent, -5);
    EXPECT_DOUBLE_EQ(m->AnnualDegradation, 7);

    // A type longer than the panel record holds is cut to its 29 characters, not refused.
    const auto longType =
        parseModuleLine(std::string(30, 'M') + "X,2278,1134,35,28,550,21.3,414,-0.34,45,0,0.55", problem);
    ASSERT_TRUE(longType) << problem;
    EXPECT_EQ(longType->type, std::string(29, 'M'));

    const mx::panels::ModuleList list =
        mx::panels::parseModuleTable({kHeader, "Good,2278,1134,35,28,550,21.3,414,-0.34,45,0,0.55",
                                      "Zero-Size,0,0,35,28,550,21.3,414,-0.34,45,0,0.55"});
    ASSERT_EQ(list.modules.size(), 1u);
    ASSERT_EQ(list.problems.size(), 1u);
    EXPECT_EQ(list.problems[0], "line 3 (Zero-Size): length 0 mm: a module needs a size above 0");
}

TEST(ModuleTable, SplitsAtCommasOnlyAndReadsQuotes)
{
    struct Case
    {
        const char *line, *type;
        int length;
    };
    const Case cases[] = {
        {"Long Name 400 W,1722,1134,30,21,400,20,300,-0.3,45,0,0.5", "Long Name 400 W", 1722},
        {"\"Maker, Model \"\"X\"\"\",1722,1134,30,21,400,20,300,-0.3,45,0,0.5", "Maker, Model \"X\"", 1722},
        {"A,1722,1134,30,21,400,20,300,-0.3,45,0,0.5,extra,cells", "A", 1722},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.line);
        std::string problem;
        const auto m = parseModuleLine(c.line, problem);
        ASSERT_TRUE(m) << problem;
        EXPECT_EQ(m->type, c.type);
        EXPECT_EQ(m->Length, c.length);
    }
    std::string problem;
    EXPECT_FALSE(parseModuleLine("A,1,2,3", problem));
    EXPECT_EQ(problem, "4 cells, 12 needed");
    EXPECT_FALSE(parseModuleLine("\"A,1,2,3,4,5,6,7,8,9,10,11", problem));
    EXPECT_EQ(problem, "a quote is not closed");
    EXPECT_FALSE(parseModuleLine(" ,1,2,3,4,5,6,7,8,9,10,11", problem));

    const mx::panels::ModuleList list =
        mx::panels::parseModuleTable({kHeader, "A,1,2,3", "", "B,1722,1134,30,21,400,20,300,-0.3,45,0,0.5"});
    ASSERT_EQ(list.modules.size(), 1u);
    ASSERT_EQ(list.problems.size(), 1u);
    EXPECT_EQ(list.problems[0], "line 2 (A): 4 cells, 12 needed");
}

TEST(ModuleTable, ExactMatchComesBeforeContainment)
{
    std::vector<ModuleSpec> modules(3);
    modules[0].type = "ABC-4000";
    modules[1].type = "abc-400";
    modules[2].type = "Other";
    EXPECT_EQ(findModule(modules, " ABC-400 "), 1);
    EXPECT_EQ(findModule(modules, "ABC-40"), 0);   // contained, first in file order
    EXPECT_EQ(findModule(modules, "Other-XL"), 2); // a longer selection holding the type
    EXPECT_EQ(findModule(modules, ""), -1);
    EXPECT_EQ(findModule(modules, "none"), -1);
    EXPECT_EQ(mx::panels::modulePictureName("aiko-a450"), "PNEG.JPG");
    EXPECT_EQ(mx::panels::modulePictureName("TSM-DE19"), "PNEG.JPG");
    EXPECT_EQ(mx::panels::modulePictureName("JAM72"), "PDEF.JPG");
}

class ModuleTableFile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        paneltest::resetAll(home.makeFolder("model/PANELS"));
        ROZ_Path = home.makeFolder("exe");
        KORVEL_ = home.makeFolder("Korvel_");
    }
    void TearDown() override
    {
        paneltest::resetAll();
        ROZ_Path.clear();
        KORVEL_.clear();
    }
    test::TempHome home;
    test::DialogScriptGuard dialogs;
};

TEST_F(ModuleTableFile, FoundInFixedPlacesAndReadAgainWhenChanged)
{
    // Where it was looked for and what it holds, so the user can make one.
    test::expectMessageBox("No Panels.csv found.\nThe module table is looked for as\n    " + KORVEL_ +
                               "Panels.csv\n    " + ROZ_Path + "Panels.csv\nand in the folders below " +
                               ROZ_Path +
                               ".\nIt is a text file: a header line, then one module per line with "
                               "12 comma-separated columns:\ntype",
                           test::kIdOk);
    EXPECT_FALSE(InitializePanels());

    // A table in a folder below the program's is found, the nearest level first; one too deep or
    // behind a link is not.
    home.writeFile("exe/a/b/c/d/e/Panels.csv",
                   std::string(kHeader) + "TooDeep,2465,1134,35,34.6,590,21,444,-0.3,45,80,0.4\n");
    const std::string linked =
        home.writeFile("elsewhere/Panels.csv",
                       std::string(kHeader) + "Linked,2465,1134,35,34.6,590,21,444,-0.3,45,80,0.4\n");
    std::filesystem::create_directory_symlink(std::filesystem::path(linked).parent_path(), ROZ_Path + "link");
    test::expectMessageBox("No Panels.csv found.", test::kIdOk);
    EXPECT_FALSE(InitializePanels());
    const std::string deep = home.writeFile(
        "exe/z/sub/panels.CSV", std::string(kHeader) + "Deep,2465,1134,35,34.6,590,21,444,-0.3,45,80,0.4\n");
    const std::string near = home.writeFile(
        "exe/zz/Panels.csv", std::string(kHeader) + "Near,2465,1134,35,34.6,590,21,444,-0.3,45,80,0.4\n");
    ASSERT_TRUE(InitializePanels());
    EXPECT_EQ(GlobalPanelsCSV, near);
    std::filesystem::remove(near);
    ASSERT_TRUE(InitializePanels());
    EXPECT_EQ(GlobalPanelsCSV, deep);
    std::filesystem::remove(deep);

    const std::string beside = home.writeFile(
        "exe/PANELS.CSV", std::string(kHeader) + "Exe,2465,1134,35,34.6,590,21,444,-0.3,45,80,0.4\n");
    ASSERT_TRUE(InitializePanels());
    EXPECT_EQ(GlobalPanelsCSV, beside); // beside the program, found without regard to case
    // The user's own table in the data folder comes before the program's.
    home.writeFile("Korvel_/Panels.csv",
                   std::string(kHeader) + "Data,1722,1134,30,21,400,20,300,-0.3,45,0,0.5\n");
    GlobalPanelsCSV.clear();
    ASSERT_TRUE(InitializePanels());
    EXPECT_EQ(GlobalPanelsCSV, KORVEL_ + "Panels.csv");
    std::filesystem::remove(KORVEL_ + "Panels.csv");
    ASSERT_TRUE(InitializePanels()); // the table found earlier is gone: found again
    EXPECT_EQ(GlobalPanelsCSV, beside);

    PANEL p{};
    ASSERT_TRUE(AddPanelSpecsFromCSV(p, "exe"));
    EXPECT_EQ(fieldText(p.ModuleType), "Exe");
    EXPECT_EQ(p.Gapmm, 20);
    EXPECT_EQ(fieldText(p.TextureName), "PDEF.JPG");
    EXPECT_EQ(GlobalPanelJPGName, PANELSFOLDER + "PDEF.JPG");

    // The file changes while the program runs: the next use reads it again, and says once which
    // lines it left out and which cells took their column's default.
    test::expectMessageBox(beside +
                               ": 1 line(s) are not modules and are left out:\nline 3 (Bad): 2 cells, 12 "
                               "needed\n\nCells that are no number took their column's default:\nline 2 "
                               "(Exe): width \"5oo\" gives 1134 mm",
                           test::kIdOk);
    rewrite(beside, std::string(kHeader) + "Exe,1000,5oo,35,34.6,590,21,444,-0.3,45,80,0.4\nBad,1\n");
    ASSERT_TRUE(InitializePanels());
    ASSERT_TRUE(AddPanelSpecsFromCSV(p, "Exe"));
    EXPECT_EQ(p.Length, 1000);
    EXPECT_EQ(p.Width, 1134);
    EXPECT_TRUE(InitializePanels()); // unchanged: read and told only once

    const PANEL before = p;
    EXPECT_FALSE(AddPanelSpecsFromCSV(p, "Unknown"));
    EXPECT_EQ(p.Length, before.Length);
}

// A table of 100,000 lines or a line of megabytes took seconds per dialog opening: the table is
// read within bounds, and what lies outside them is refused with its line named.
TEST_F(ModuleTableFile, TableOutsideItsBoundsIsReadInPartAndSaysSo)
{
    std::string text = kHeader;
    text += "First," + std::string(3 * 1024 * 1024, '9') + "\n";
    for (int i = 0; i < 100000; ++i)
        text += mx::platform::format("M%d,1722,1134,30,21,400,20,300,-0.3,45,0,0.5\n", i);
    home.writeFile("Korvel_/Panels.csv", text);
    test::expectMessageBox("line 2: longer than 1000 characters\nlines after line 1001: the table holds more "
                           "than 1000 modules",
                           test::kIdOk);
    ASSERT_TRUE(InitializePanels());
    EXPECT_EQ(mx::panels::loadedModules().modules.size(), 999u); // lines 3 to 1001
    EXPECT_EQ(g_specCount, 1000);
    EXPECT_EQ(mx::panels::loadedModules().modules.back().type, "M998");
}

// The program's own table ships beside it (and beside the test programs): a fresh install finds
// it, and every line of it is a module.
TEST_F(ModuleTableFile, ProgramsOwnTableIsFoundBesideTheProgram)
{
    ROZ_Path = mx::platform::executableFolder();
    ASSERT_TRUE(InitializePanels());
    EXPECT_EQ(GlobalPanelsCSV, ROZ_Path + "Panels.csv");
    const mx::panels::ModuleList& list = mx::panels::loadedModules();
    EXPECT_TRUE(list.problems.empty());
    EXPECT_TRUE(list.defaults.empty());
    ASSERT_GE(list.modules.size(), 4u);
    bool bifacial = false, monofacial = false;
    for (const ModuleSpec& m : list.modules)
    {
        bifacial = bifacial || m.BifacialFactor_Percent > 0;
        monofacial = monofacial || m.BifacialFactor_Percent == 0;
        // The efficiency agrees with the power and the area within half a percent.
        EXPECT_NEAR(m.PanelPowerratingKW * 1000 / (m.Length * m.Width / 1e6) / 10, m.Efficiency, 0.5)
            << m.type;
    }
    EXPECT_TRUE(bifacial && monofacial);
}

TEST_F(ModuleTableFile, HeaderOnlyTableIsReported)
{
    home.writeFile("exe/Panels.csv", kHeader);
    test::expectMessageBox("ERROR: Could not load the panel modules from " + ROZ_Path + "Panels.csv",
                           test::kIdOk);
    EXPECT_TRUE(InitializePanels());
    PANEL p{};
    EXPECT_FALSE(AddPanelSpecsFromCSV(p, "x"));
}

} // namespace
