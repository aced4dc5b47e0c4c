// The module table "Panels.csv": its lines, module matching, where it is found and its reload.
#include "panels/ModuleTable.h"

#include "panels/PanelsTestSupport.h"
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

    m = parseModuleLine("X,,abc, ?,-,?,??,,x,-,,", problem);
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
        mx::panels::parseModuleTable({kHeader, "A,1,2,3", "", "B,1,2,3,4,5,6,7,8,9,10,11"});
    ASSERT_EQ(list.modules.size(), 1u);
    ASSERT_EQ(list.problems.size(), 1u);
    EXPECT_EQ(list.problems[0], "line 2: 4 cells, 12 needed");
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
    home.writeFile("exe/sub/Panels.csv", std::string(kHeader) + "Deep,1,2,3,4,5,6,7,8,9,10,11\n");
    test::expectMessageBox("No Panels.csv found", test::kIdOk);
    EXPECT_FALSE(InitializePanels()); // never searched below the program folder

    home.writeFile("Korvel_/Panels.csv",
                   std::string(kHeader) + "Data,1722,1134,30,21,400,20,300,-0.3,45,0,0.5\n");
    ASSERT_TRUE(InitializePanels());
    EXPECT_EQ(GlobalPanelsCSV, KORVEL_ + "Panels.csv");
    const std::string beside = home.writeFile(
        "exe/PANELS.CSV", std::string(kHeader) + "Exe,2465,1134,35,34.6,590,21,444,-0.3,45,80,0.4\n");
    GlobalPanelsCSV.clear();
    ASSERT_TRUE(InitializePanels());
    EXPECT_EQ(GlobalPanelsCSV, beside); // beside the program first, found without regard to case

    PANEL p{};
    ASSERT_TRUE(AddPanelSpecsFromCSV(p, "exe"));
    EXPECT_EQ(fieldText(p.ModuleType), "Exe");
    EXPECT_EQ(p.Gapmm, 20);
    EXPECT_EQ(fieldText(p.TextureName), "PDEF.JPG");
    EXPECT_EQ(GlobalPanelJPGName, PANELSFOLDER + "PDEF.JPG");

    // The file changes while the program runs: the next use reads it again.
    test::expectMessageBox("1 line(s) are not modules", test::kIdOk);
    rewrite(beside, std::string(kHeader) + "Exe,1000,500,35,34.6,590,21,444,-0.3,45,80,0.4\nBad,1\n");
    ASSERT_TRUE(InitializePanels());
    ASSERT_TRUE(AddPanelSpecsFromCSV(p, "Exe"));
    EXPECT_EQ(p.Length, 1000);

    const PANEL before = p;
    EXPECT_FALSE(AddPanelSpecsFromCSV(p, "Unknown"));
    EXPECT_EQ(p.Length, before.Length);
}

TEST_F(ModuleTableFile, HeaderOnlyTableIsReported)
{
    home.writeFile("exe/Panels.csv", kHeader);
    test::expectMessageBox("ERROR: Could not load the panel modules", test::kIdOk);
    EXPECT_TRUE(InitializePanels());
    PANEL p{};
    EXPECT_FALSE(AddPanelSpecsFromCSV(p, "x"));
}

} // namespace
