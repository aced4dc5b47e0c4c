// The panel data block of a panel file, its export variant and the panel summary.
#include "collada/PanelDataBlock.h"
#include "collada/PanelSummary.h"

#include "collada/PanelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

// Looks for the text anywhere within a line, so the callers need not know the indentation; a text
// spread over two lines is not found.
bool hasLine(const std::vector<std::string>& lines, const std::string& text)
{
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

TEST(PanelDataBlock, LineCountFollowsTheConditionalLines)
{
    struct Case
    {
        const char* what;
        double efficiency, raw, adjusted;
        int shaded, length;
        size_t lines;
    };
    // The counts build on each other: 65 lines without module data, two more once the efficiency
    // is above 0, and three more for positive results, which makes 70. Without a length one line
    // goes, so 67 becomes 66.
    const Case cases[] = {
        {"never analysed, no module data", 0, 0, 0, 0, 2465, 65},
        {"never analysed, module data", 21, 0, 0, 0, 2465, 67},
        {"analysed", 21, 800, 700, 12, 2465, 70},
        {"negative results are left out like 0", 21, -5, 0, -1, 2465, 67},
        {"no length: area 0.000 and no density", 21, 0, 0, 0, 0, 66},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PANEL p = paneltest::goldenPanel("/m/PANELS/", 35, false);
        p.Efficiency = c.efficiency;
        p.RawEnergy = c.raw;
        p.AdjustedEnergy = c.adjusted;
        p.Shaded_Hours = c.shaded;
        p.Length = c.length;
        // A line that is there beforehand shows that the block is appended and the list not
        // cleared; it is also the one added to the expected size.
        std::vector<std::string> lines{"kept"};
        EmbedPanelDataInCollada(&lines, p, "now");
        EXPECT_EQ(lines.size(), c.lines + 1);
        EXPECT_EQ(lines.front(), "kept");
        EXPECT_EQ(hasLine(lines, "<panel_area_m2>"), c.efficiency > 0);
    }
}

TEST(PanelDataBlock, DegradationStaysPercentPerYearAndColoursSplitByByte)
{
    PANEL p = paneltest::goldenPanel("/m/PANELS/", 35, false);
    p.AnnualDegradation = 0.4;
    // Red is the lowest byte and blue the third: 0x00800000 has 0x80, or 128, in the third byte
    // and 0 in the others.
    p.Color1 = 0x00800000; // dark blue
    p.BifacialFactor_Percent = 0;
    std::vector<std::string> lines;
    EmbedPanelDataInCollada(&lines, p, "now");
    EXPECT_TRUE(hasLine(lines, "<degradation_csv>0.40_percent_per_year</degradation_csv>"));
    EXPECT_TRUE(hasLine(lines, "<color1 r=\"0\" g=\"0\" b=\"128\"/>"));
    EXPECT_TRUE(hasLine(lines, "<is_bifacial>false</is_bifacial>"));
    EmbedPanelDataInCollada(nullptr, p, "now"); // only logged
}

TEST(PanelExportBlock, HoldsTheResultsMonthsAndIndexWithOneDecimalAngles)
{
    PANEL p = paneltest::goldenPanel("/m/PANELS/", 35, false);
    // Chosen to round up: with one decimal 359.96 becomes 360.0, and it is written so, not brought
    // back to 0.0.
    p.DAzimuth = 359.96;
    std::vector<std::string> lines;
    // Index 0 is a valid index and must appear in the block as 0, not be left out as unset.
    AddPanelDataToStringList(&lines, p, 0, 1700000000);
    EXPECT_EQ(lines.size(), 96u);
    EXPECT_EQ(lines[0], "        <extra>");
    EXPECT_EQ(lines[3], "            <original_filename>/m/PANELS/Panel-7_120.dae</original_filename>");
    // With no picture to name, the element holds a single blank and its line stays, so the
    // positions of later lines do not move.
    EXPECT_EQ(lines[12], "              <picture> </picture>");
    EXPECT_TRUE(hasLine(lines, "<tilt>25.4</tilt>"));
    EXPECT_TRUE(hasLine(lines, "<azimuth>360.0</azimuth>"));
    EXPECT_TRUE(hasLine(lines, "<month_12>0.000</month_12>"));
    EXPECT_TRUE(hasLine(lines, "<shading_percent>0.00</shading_percent>"));
    EXPECT_TRUE(hasLine(lines, "<panel_index>0</panel_index>"));
    EXPECT_TRUE(hasLine(lines, "<power_stc_csv>590_W</power_stc_csv>"));
    // 590 W over an area of about 2.795 square metres gives 211.1.
    EXPECT_TRUE(hasLine(lines, "<power_density_w_per_m2>211.1</power_density_w_per_m2>"));
    EXPECT_TRUE(hasLine(lines, "<degradation_csv>0.40_percent_per_year</degradation_csv>"));
    EXPECT_EQ(lines.back(), "        </extra>");
    // Without a width the area is 0 and there is nothing to divide the power by. The area line
    // stays as 0.000 and the block is one line shorter, 95 instead of 96.
    p.Width = 0;
    // The function appends, so the first block has to be cleared away before lines are counted
    // again.
    lines.clear();
    AddPanelDataToStringList(&lines, p, 3, 0);
    EXPECT_EQ(lines.size(), 95u);
    EXPECT_TRUE(hasLine(lines, "<panel_area_m2>0.000</panel_area_m2>"));
}

TEST(PanelSummary, SummaryAndFieldTable)
{
    PANEL p = paneltest::goldenPanel("/m/PANELS/", 35, false);
    std::string csv;
    // One call gives both forms: the readable summary as its result and the field table through
    // csv.
    std::string summary = GetPanelInfo(p, csv);
    // The summary shows angles with two decimals, while the table below rounds the same tilt of
    // 25.37 to 25.4.
    EXPECT_NE(summary.find("• Orientation: 25.37° tilt, 180.00° azimuth\n"), std::string::npos);
    EXPECT_NE(summary.find("• Power (STC): 590 W\n"), std::string::npos);
    EXPECT_NE(summary.find("• Degradation: 0.40%/year\n"), std::string::npos); // as stored
    EXPECT_EQ(summary.find("ENERGY ANALYSIS"), std::string::npos);
    // The name is split at its slash: 7/120 gives panel 7 and group 120.
    EXPECT_EQ(csv.rfind("Field,Data\nPanel,7\nGroup,120\nName,7/120\n", 0), 0u);
    for (const char* line :
         {"GroupingName,-\n", "ShadedHours, 0\n", "Tilt,25.4 degrees\n", "Azimuth,180.0 degrees\n",
          "PowerRating_STC,590 W\n", "AnnualDegradation,0.40 %/year\n", "RoofType,Tiles\n"})
        EXPECT_NE(csv.find(line), std::string::npos) << line;

    // A name without a slash can not be split, so both table fields stay empty while the summary
    // still shows the name as it is.
    mx::core::copyToField(p.Name, "7", mx::core::FieldFit::Refuse);
    // A factor of 0 drops out of the summary but stays in the table as 0.0, so the table keeps its
    // row.
    p.BifacialFactor_Percent = 0;
    // A raw energy above 0 is enough to bring in the analysis part, where 812.4 is shown without
    // decimals as 812.
    p.RawEnergy = 812.4;
    summary = GetPanelInfo(p, csv);
    EXPECT_NE(csv.find("Panel,\nGroup,\n"), std::string::npos);
    EXPECT_NE(summary.find("Panel: 7\n"), std::string::npos);
    EXPECT_EQ(summary.find("Bifacial"), std::string::npos);
    EXPECT_NE(csv.find("BifacialFactor,0.0 %\n"), std::string::npos);
    EXPECT_NE(summary.find("\nENERGY ANALYSIS:\n• Raw Energy: 812 kWh/year\n"), std::string::npos);
}

} // namespace
