// The panel list CSV: its columns as the list window shows them, and the list beside a Collada
// file under its own name.
#include "panels/PanelListing.h"

#include "panels/CsvTable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

PANEL listedPanel()
{
    PANEL p{};
    std::strcpy(p.ModuleType, "Mono 400");
    std::strcpy(p.Name, "3/1");
    std::strcpy(p.Filename, "/site/PANELS/Panel-3_1.dae");
    std::strcpy(p.TextureName, "PDEF.JPG");
    p.Row = 2;
    p.Length = 1722;
    p.Width = 1134;
    p.DTilt = 29.9;
    p.DAzimuth = -0.5;
    p.RoofType = 1;
    p.PanelPowerratingKW = 0.4;
    p.CenterPoint = {700001.8171234, 3549997.35, 3.845, 0};
    return p;
}

TEST(PanelListing, LineColumnsAndTruncatedAngles)
{
    PANEL p = listedPanel();
    EXPECT_EQ(
        mx::panels::panelListLine(p, "P1_3_1_geometry"),
        "Mono 400,P1_3_1_geometry,3/1,/site/PANELS/Panel-3_1.dae,2, ,PDEF.JPG,1722,1134,29,0,Flat,0.400000,"
        "700001.817123,3549997.350000,3.845000");
    p.GroupingName = 'B';
    p.RoofType = 0;
    const std::string line = mx::panels::panelListLine(p, "  ");
    EXPECT_NE(line.find(",(MISSING),"), std::string::npos);
    EXPECT_NE(line.find(",2,B,"), std::string::npos);
    EXPECT_NE(line.find(",Tiled,"), std::string::npos);
}

// A module type or file name with a comma shifted the columns; a control character reached the
// list. Such texts are quoted or left out, and the list window reads 16 columns back.
TEST(PanelListing, TextsFromPanelFilesKeepTheColumns)
{
    PANEL p = listedPanel();
    std::strcpy(p.ModuleType, "Mono, 400 \"W\"");
    std::strcpy(p.Filename, "/site/PANELS/a,b\x07.dae");
    const std::string line = mx::panels::panelListLine(p, "P1_3_1_geometry");
    const mx::panels::CsvRows rows = mx::panels::parseCsvTable(line + "\r\n");
    ASSERT_EQ(rows.size(), 1u);
    ASSERT_EQ(rows[0].size(), 16u) << line;
    EXPECT_EQ(rows[0][0], "Mono, 400 \"W\"");
    EXPECT_EQ(rows[0][3], "/site/PANELS/a,b.dae");
    EXPECT_EQ(rows[0][7], "1722");
}

TEST(PanelListing, TextHasTheHeaderAndCrLfLinesOfItsRangeOnly)
{
    PANEL table[3] = {listedPanel(), listedPanel(), listedPanel()};
    std::strcpy(table[2].Name, "9/1");
    const std::string text = mx::panels::panelListText(
        table, 2, 1, [](const PANEL&) { return std::string(); }, nullptr, "Panel");
    EXPECT_EQ(text.rfind(std::string(mx::panels::kPanelListHeader) + "\r\n", 0), 0u);
    EXPECT_NE(text.find(",(MISSING),9/1,"), std::string::npos);
    EXPECT_EQ(text.find(",3/1,"), std::string::npos);
}

TEST(PanelListing, ListBesideAColladaFileHasItsOwnName)
{
    // model.csv beside model.dae could be the model's own table or a summary; the list never replaces it.
    EXPECT_EQ(mx::panels::panelListPathForDae("/site/model.dae"), "/site/model_PanelList.csv");
    EXPECT_EQ(mx::panels::panelListPathForDae("/site/v1.2/model.DAE"), "/site/v1.2/model_PanelList.csv");
}

} // namespace
