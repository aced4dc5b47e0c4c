// Panel records read back from Collada files: one panel file for showing it, and every panel of
// any Collada file for the store.
#include "collada/PanelColladaFile.h"
#include "collada/PanelDataBlock.h"
#include "collada/PanelFileReader.h"
#include "collada/PanelRecordsReader.h"
#include "core/PanelStore.h"
#include "shell/ModelState.h"

#include "collada/PanelFixture.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{

using mx::core::fieldText;

// Puts the given elements into the panel_info of a solar_panel_data technique under a node 12/34.
// Nothing is added between them and the closing tag, so callers end their own lines.
std::string block(const std::string& inside)
{
    return "<COLLADA>\n<library_visual_scenes>\n      <node id=\"12/34\" name=\"12/34\">\n      <extra>\n"
           "        <technique profile=\"solar_panel_data\">\n          <panel_info>\n" +
           inside +
           "          </panel_info>\n        </technique>\n      </extra>\n      </node>\n"
           "</library_visual_scenes>\n</COLLADA>\n";
}

// The bytes this process has read through read() so far.
long long bytesReadByProcess()
{
    // Each line here is a key with its colon and a number, so splitting at white space yields
    // "rchar:". That counter also grows for reads served from the page cache. The result is -1
    // when the file cannot be opened or the line is not met.
    std::ifstream io("/proc/self/io");
    std::string key;
    long long value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

// Gives each test its own temporary home and an empty panel store. The store is global and tests
// look at panelsT[0] and panelsT[1], so records left by another test would shift what they read.
class PanelReaders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = home.makeFolder("site/PANELS");
        mx::core::resetPanelStore();
    }
    void TearDown() override { mx::core::resetPanelStore(); }
    std::string file(const std::string& name, const std::string& text)
    {
        return home.writeFile("site/" + name, text);
    }

    test::TempHome home;
    std::string folder;
};

TEST_F(PanelReaders, OnePanelFileGivesPresetsOrItsBlock)
{
    // A node id without a panel_info block does not supply a name: the record keeps the presets
    // and an empty name.
    const std::string none = file("none.dae", "<COLLADA><node id=\"1/2\"/></COLLADA>");
    PANEL p = ReadPanelDAE(none);
    EXPECT_EQ(fieldText(p.ModuleType), "UnknownType");
    EXPECT_EQ(fieldText(p.Filename), none);
    EXPECT_EQ(fieldText(p.Name), "");
    EXPECT_EQ(p.Opacity, 100);
    EXPECT_EQ(p.Repeat, 1);
    EXPECT_TRUE(p.Active);
    EXPECT_EQ(p.RoofType, 1);
    EXPECT_EQ(fieldText(ReadPanelDAE(home.file("missing.dae")).ModuleType), "UnknownType");

    // The elements probe the number rules: month_3 has 32 digits and is expected as 0, like the
    // empty month_2. The lift is appended after the closing COLLADA tag, so it lies outside the
    // block.
    p = ReadPanelDAE(
        file("one.dae", block("<power_rating_stc>0.590000</power_rating_stc>\n"
                              "<annual_degradation>0.000000</annual_degradation>\n"
                              "<shaded_hours>4360</shaded_hours>\n<tilt>25,37</tilt>\n"
                              "<color1 r=\"5\" g=\"6\"/>\n<picture></picture>\n"
                              "<monthly_radiation><month_1>12.5</month_1><month_2></month_2>"
                              "<month_3>" +
                              std::string(32, '1') +
                              "</month_3></monthly_radiation>\n"
                              "<center_point x=\"700001.817\" y=\"3549997.35\" z=\"3.845\"/>\n") +
                            "<lift>9</lift>\n"));
    EXPECT_EQ(fieldText(p.Name), "12/34");
    EXPECT_DOUBLE_EQ(p.PanelPowerratingKW, 0.59);
    EXPECT_EQ(p.AnnualDegradation, 0.0); // 0 % per year stays 0
    EXPECT_EQ(p.Shaded_Hours, 4360);
    EXPECT_EQ(p.DTilt, 25.0); // a decimal comma ends the number
    EXPECT_EQ(p.Color1, 0);   // a colour needs all three components
    EXPECT_EQ(p.Opacity, 0);  // missing elements give 0, not the presets
    EXPECT_EQ(p.Repeat, 0);
    EXPECT_FALSE(p.Active);
    EXPECT_EQ(p.RoofType, 0);
    EXPECT_EQ(p.Lift, 0.0); // only panel_info counts
    EXPECT_EQ(p.MonthlyRadiation[0], 12.5);
    EXPECT_EQ(p.MonthlyRadiation[1], 0.0);
    EXPECT_EQ(p.MonthlyRadiation[2], 0.0);
    EXPECT_DOUBLE_EQ(p.CenterPoint.Y, 3549997.35);
}

TEST_F(PanelReaders, OnePanelFileValueEdges)
{
    struct Case
    {
        const char *what, *inside;
        int shaded;
        const char* texture;
    };
    const Case cases[] = {
        {"4361 hours are out of range", "<shaded_hours>4361</shaded_hours>\n<picture></picture>\n", 0, ""},
        {"negative hours too", "<shaded_hours>-1</shaded_hours>\n<picture></picture>\n", 0, ""},
        {"no picture: the image's bare name", "", 0, "roof.png"},
        {"a picture path is kept bare", "<picture>C:\\tex\\PNEG.JPG</picture>\n", 0, "PNEG.JPG"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string text =
            "<library_images><image id=\"i\"><init_from>file:///tex/roof.png</init_from></image>"
            "</library_images>\n" +
            block(c.inside);
        const PANEL p = ReadPanelDAE(file("edge.dae", text));
        EXPECT_EQ(p.Shaded_Hours, c.shaded);
        EXPECT_EQ(fieldText(p.TextureName), c.texture);
    }
    // A node id of 10 characters gives an empty name, and the later node 12/34 does not take its
    // place. An overlong module type is treated differently: of 40 letters the first 29 are kept.
    const PANEL longId =
        ReadPanelDAE(file("id.dae", "<node id=\"0123456789\"/>" +
                                        block("<module_type>" + std::string(40, 'M') + "</module_type>\n")));
    EXPECT_EQ(fieldText(longId.Name), "");
    EXPECT_EQ(fieldText(longId.ModuleType), std::string(29, 'M'));
}

TEST_F(PanelReaders, OnePanelFileIsReadOnlyUpToItsBlock)
{
    const std::string path = file("big.dae", block("<length>2465</length>\n"));
    // Growing the file appends zero bytes after the block, so a reader that went on to the end
    // would count about 314 million bytes against the limit of 8 MiB.
    std::filesystem::resize_file(path, 300ull << 20); // a 300 MB model (sparse) after the block
    const long long before = bytesReadByProcess();
    EXPECT_EQ(ReadPanelDAE(path).Length, 2465);
    EXPECT_LT(bytesReadByProcess() - before, 8ll << 20);
}

TEST_F(PanelReaders, PanelFileGivesOneRecordNamedIntoThePanelFolder)
{
    // This Filename points into a folder other than the test's, so the checks below can tell a
    // path taken from the file from one built anew.
    PANEL panel = paneltest::goldenPanel("/elsewhere/PANELS/", 35, true);
    mx::core::copyToField(panel.ModuleType, "A&B", mx::core::FieldFit::Refuse);
    mx::core::copyToField(panel.TextureName, "PDEF.JPG", mx::core::FieldFit::Refuse);
    const std::string path = file("copy.dae", mx::collada::resavedPanelFileText(panel, 0));
    const int added = GetPanelsFromDae(path);
    ASSERT_EQ(added, 1);
    PANEL& p = panelsT[0];
    EXPECT_EQ(fieldText(p.Name), "7/120");
    EXPECT_EQ(fieldText(p.ModuleType), "A&B");
    EXPECT_EQ(fieldText(p.TextureName), "PDEF.JPG");
    EXPECT_EQ(fieldText(p.Filename), path); // no model open: the file read, shown only
    EXPECT_EQ(p.Length, 2465);
    // 731.2104 went in; two decimals survive the trip through the text.
    EXPECT_DOUBLE_EQ(p.AdjustedEnergy, 731.21);
    EXPECT_DOUBLE_EQ(p.Corners[2].X, 700002.384);

    // With a panel folder set, the path is built from it and the name, the slash turned into an
    // underscore: 7/120 gives Panel-7_120.dae. The second read adds to the store, hence index 1.
    // The global is cleared afterwards because later tests in the process would see it.
    PANELSFOLDER = folder;
    GetPanelsFromDae(path);
    EXPECT_EQ(fieldText(panelsT[1].Filename), folder + "Panel-7_120.dae"); // never the path in the file
    PANELSFOLDER.clear();
}

TEST_F(PanelReaders, PanelInfoLayoutValueRules)
{
    // The entry x3_45y, whose id contains 3/45 in underscore form, stands behind 101 others. Panel
    // 3/45 is expected to get the first image, t0.jpg, and not Roof.JPG.
    std::string images = "<library_images>\n";
    for (int i = 0; i < 101; ++i)
        images += "<image id=\"img" + std::to_string(i) + "\">\n<init_from>t" + std::to_string(i) +
                  ".jpg</init_from>\n";
    images += "<image id=\"model\">\n<init_from>model.dae</init_from>\n<image id=\"x3_45y\">\n"
              "<init_from>file:///C:/tex/Roof.JPG</init_from>\n</library_images>\n";
    // Three blocks give two records. The first shows that TRUE in capitals counts and that a
    // number may follow a space, the second that a space before true makes it false and that a
    // missing name becomes PANEL. The third has a 12-character name and is refused with one
    // warning.
    const std::string text =
        images + "<panel_info>\n<name>3/45</name>\n<landscape>TRUE</landscape>\n<length> 2465</length>\n"
                 "<corner_ll x=\"1.5\" y=\"2.5\"/>\n</panel_info>\n"
                 "<panel_info>\n<landscape> true</landscape>\n<picture>own.png</picture>\n</panel_info>\n"
                 "<panel_info>\n<name>123456789012</name>\n</panel_info>\n";
    PANEL table[MAX_PANELS];
    int count = 0;
    const mx::collada::PanelsFromDae read =
        mx::collada::readPanelsFromDae(file("many.dae", text), "", table, count);
    ASSERT_EQ(read.added, 2);
    EXPECT_EQ(read.refused, 1); // a name longer than the field is refused, not cut
    ASSERT_EQ(read.warnings.size(), 1u);
    EXPECT_TRUE(table[0].Landscape);
    EXPECT_EQ(table[0].Length, 2465);
    EXPECT_EQ(table[0].Corners[0].X, 1.5);
    EXPECT_EQ(table[0].Corners[0].Z, 0.0);
    EXPECT_EQ(fieldText(table[0].TextureName), "t0.jpg"); // the 101st and the .dae image are not held
    EXPECT_EQ(fieldText(table[1].Name), "PANEL");
    EXPECT_FALSE(table[1].Landscape);
    EXPECT_EQ(fieldText(table[1].TextureName), "own.png");
}

// A restore took the panels back from their data on the exported nodes without their colours,
// their roof's reference points and their monthly values: the colours went black at the next
// re-save of a panel file, and a restored panel could no longer be moved on its roof. The export's
// block gives them all back.
TEST_F(PanelReaders, ExportBlockGivesBackColoursRoofPointsAndMonths)
{
    PANEL panel = paneltest::goldenPanel("/elsewhere/PANELS/", 35, true);
    // Twelve different values make a swapped month visible, and .125 is exact in binary and needs
    // just three decimals.
    for (int m = 0; m < 12; ++m)
        panel.MonthlyRadiation[m] = 100.125 + m;
    std::vector<std::string> lines;
    AddPanelDataToStringList(&lines, panel, 0);
    std::string inside;
    for (const std::string& line : lines)
        inside += line + "\n";
    const std::string text =
        "<COLLADA>\n<node id=\"P5_7_120_geometry\">\n" + inside + "</node>\n</COLLADA>\n";
    PANEL table[MAX_PANELS];
    int count = 0;
    ASSERT_EQ(mx::collada::readPanelsFromDae(file("export.dae", text), "", table, count).added, 1);
    const PANEL& p = table[0];
    // The three components differ (32, 64, 128), so red and blue exchanged on the way would show;
    // the white of Color2 could not reveal that.
    EXPECT_EQ(p.Color1, paneltest::kBlueish);
    EXPECT_EQ(p.Color2, 0x00FFFFFF);
    for (int k = 0; k < 3; ++k)
    {
        EXPECT_DOUBLE_EQ(p.PP[k].X, panel.PP[k].X);
        EXPECT_DOUBLE_EQ(p.PP[k].Y, panel.PP[k].Y);
        EXPECT_DOUBLE_EQ(p.PP[k].Z, panel.PP[k].Z);
    }
    for (int m = 0; m < 12; ++m)
        EXPECT_DOUBLE_EQ(p.MonthlyRadiation[m], 100.125 + m);
    EXPECT_DOUBLE_EQ(p.Corners[2].X, 700002.384);
}

TEST_F(PanelReaders, NodeLayoutAndTheFullStore)
{
    // Here the values stand in techniques directly, without panel_info. The specs and data
    // techniques of node 3/45 merge into one record, M1 from the one and 1134 from the other; the
    // GIS technique has a width too but yields no record.
    const std::string text =
        "<library_images>\n<image id=\"tex_3_45\">\n<init_from>file:///C:/tex/Roof.JPG</init_from>\n"
        "</library_images>\n"
        "<node id=\"3/45\" name=\"3/45\">\n<technique "
        "profile=\"solar_panel_specs\">\n<module_type>M1</module_type>\n"
        "</technique>\n<technique profile=\"solar_panel_data\">\n<width>1134</width>\n"
        "<center_point x=\"1\" y=\"2\" z=\"3\"/>\n</technique>\n</node>\n"
        "<node id=\"other\">\n<technique profile=\"GIS\">\n<width>1</width>\n</technique>\n</node>\n";
    PANEL table[MAX_PANELS];
    int count = 0;
    const std::string path = file("nodes.dae", text);
    ASSERT_EQ(mx::collada::readPanelsFromDae(path, folder, table, count).added, 1);
    EXPECT_EQ(fieldText(table[0].Name), "3/45");
    EXPECT_EQ(fieldText(table[0].ModuleType), "M1");
    EXPECT_EQ(table[0].Width, 1134);
    EXPECT_EQ(table[0].CenterPoint.Z, 3.0);
    EXPECT_EQ(fieldText(table[0].TextureName), "Roof.JPG");

    // Leaves a single free entry: the first read fills it, the second finds the table full,
    // reports its panel as refused and leaves count at MAX_PANELS.
    count = MAX_PANELS - 1;
    const mx::collada::PanelsFromDae full = mx::collada::readPanelsFromDae(path, folder, table, count);
    EXPECT_EQ(full.added, 1);
    EXPECT_EQ(mx::collada::readPanelsFromDae(path, folder, table, count).refused, 1);
    EXPECT_EQ(count, MAX_PANELS);
    EXPECT_EQ(mx::collada::readPanelsFromDae(home.file("missing.dae"), folder, table, count).added, 0);
}

} // namespace
