// Panel and system rating, the summary CSV, and the download-free radiation estimate.
#include "solar/PanelScore.h"
#include "solar/RadiationEstimate.h"
#include "solar/ReportFigures.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace
{

// Builds one analysed panel with fixed energies, so that a test only varies name, group, roof type
// and shading. The names are copied with strcpy into the panel's own arrays, so they must fit
// there.
CombinedPanelResults result(const char* name, char group, int roofType, double shadingPercent)
{
    CombinedPanelResults r;
    std::strcpy(r.panel.Name, name);
    std::strcpy(r.panel.ModuleType, "M400");
    r.panel.GroupingName = group;
    r.panel.RoofType = roofType;
    // The odd decimals exercise the rounding of the CSV: 512000.126 is written as 512000.13 and
    // 101.004 as 101.00.
    r.panel.CenterPoint = {512000.126, 5812000.5, 101.004, 0};
    r.panel.DTilt = 30;
    r.panel.DAzimuth = 180;
    r.panel.Efficiency = 21.5;
    r.panel.Shading_Percent = shadingPercent;
    // The percentage is stored twice, in the panel and in its shading result. Keep both equal, so
    // that a test does not depend on which one is read.
    r.shading.Shading_Percent = shadingPercent;
    for (int m = 0; m < 12; ++m)
    {
        // The two series differ by 2 % so that the output shows which one was used: with a factor
        // of 0.9 a month reads 90.0 or 91.8.
        r.monthlyEnergyMonofacial[m] = 100.0;
        r.monthlyEnergyBifacial[m] = 102.0;
    }
    r.annualEnergyMonofacial = 1200;
    r.annualEnergyBifacial = 1224;
    return r;
}

// Splits at every comma and knows nothing of quotes, so it only suits rows without quoted commas.
// An empty field at the very end of the line would be dropped.
std::vector<std::string> fieldsOf(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string f; std::getline(in, f, ',');)
        fields.push_back(f);
    return fields;
}

} // namespace

TEST(PanelScore, ScoreAndGradeFromShading)
{
    // The expected scores follow 85 minus half the shading percentage: 20 % gives 85 - 10 = 75.
    // The 50 % case shows that a score of exactly 60 still earns a C.
    const struct
    {
        double shading, score;
        const char* grade;
    } cases[] = {{0, 85, "A  VERY GOOD"},
                 {20, 75, "B  GOOD"},
                 {50, 60, "C  ACCEPTABLE"},
                 {60, 55, "D  NEEDS IMPROVEMENT"},
                 {100, 35, "D  NEEDS IMPROVEMENT"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shading);
        CombinedPanelResults r = result("1/1", 0, 0, c.shading);
        // A fresh system for each case, because ratePanel adds the panel to the totals it is
        // given.
        mx::solar::SystemRating system;
        mx::solar::ratePanel(r, system);
        EXPECT_DOUBLE_EQ(r.overallScore, c.score);
        EXPECT_EQ(r.grade, c.grade);
    }
    // Asked directly, since the best score in the cases above is 85 and never reaches this grade.
    EXPECT_EQ(mx::solar::gradeText(90), "A+ EXCELLENT");
}

// The system's averages are over the panels that were analysed, not over every panel placed.
TEST(PanelScore, SystemAveragesOverAnalysedPanels)
{
    mx::solar::SystemRating system;
    CombinedPanelResults a = result("1/1", 0, 0, 0), b = result("2/1", 0, 0, 20);
    a.Shadingloss_kWh = 1.5;
    mx::solar::ratePanel(a, system);
    mx::solar::ratePanel(b, system);
    // Must follow the last ratePanel call: it turns what was gathered into averages, here (0 + 20)
    // / 2 = 10 for shading and (85 + 75) / 2 = 80 for the score.
    mx::solar::rateSystem(system);
    EXPECT_EQ(system.analysedPanels, 2);
    EXPECT_DOUBLE_EQ(system.averageShading, 10);
    EXPECT_DOUBLE_EQ(system.systemScore, 80);
    EXPECT_EQ(system.systemGrade, "A  VERY GOOD");
    EXPECT_DOUBLE_EQ(system.totalEnergyBifacial, 2448);
    EXPECT_DOUBLE_EQ(system.totalShadingLoss, 1.5);

    // With no panel rated there is nothing to divide by; the score must come out as 0, not NaN.
    mx::solar::SystemRating none;
    mx::solar::rateSystem(none);
    EXPECT_EQ(none.systemScore, 0);
}

TEST(PanelScore, SummaryCsvLines)
{
    // The pair covers both branches: roof type 1 with a group letter reports the bifacial series,
    // roof type 0 without a letter the monofacial one.
    CombinedPanelResults white = result("12/3", 'C', 1, 10), tiled = result("4/1", 0, 0, 0);
    // A small value is taken as kilowatts, so 0.4 is written as 400.000.
    white.panel.PanelPowerratingKW = 0.4;
    tiled.panel.PanelPowerratingKW = 400; // a module table value above 100 is watts
    white.Shadingloss_kWh = 12.5;
    white.ShadingLoss_Percent = 1.0302;
    white.panel.Shaded_Hours = 40;
    white.panel.DirectSun_Hours = 400;
    const std::string text = mx::solar::summaryCsvText({white, tiled}, 0.9f);
    std::istringstream in(text);
    std::string header, first, second;
    std::getline(in, header);
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(header, mx::solar::kSummaryHeader);
    EXPECT_EQ(fieldsOf(header).size(), 27u);
    // The loss in the terms of the annual energy (bifacial series, 10 % general loss): 12.5 x
    // 1.02 x 0.9; its share of the energy without shade; the shaded hours apart.
    EXPECT_EQ(
        first,
        "12/3C,512000.13,5812000.50,101.00,30.0,180.0,400.000,M400,21.5,"
        "91.8,91.8,91.8,91.8,91.8,91.8,91.8,91.8,91.8,91.8,91.8,91.8,1101.6,1.0,11.5,40,400,White Roof");
    // The columns are 0 to 8 for the panel, 9 to 20 for the months, 21 for the year, 22 to 25 for
    // shading and 26 for the roof.
    const auto f = fieldsOf(second);
    ASSERT_EQ(f.size(), 27u);
    EXPECT_EQ(f[0], "4/1");
    EXPECT_EQ(f[6], "400.000"); // watts, whichever unit the module table used
    EXPECT_EQ(f[9], "90.0");    // 100 kWh with 10 % general loss
    EXPECT_EQ(f[21], "1080.0");
    EXPECT_EQ(f[26], "Tiled Roof");
}

// A module type holding a comma shifted the columns (and the report's totals); a line break split
// the row. Such fields are quoted, and read back whole.
TEST(PanelScore, SummaryCsvQuotesWhatWouldSplitAField)
{
    // One case each for a comma with quotes, a line break, and a control character, which is
    // dropped rather than quoted.
    const char* types[] = {"Mono, 400 \"W\"", "Two\nlines", "Bell\x07"};
    std::vector<CombinedPanelResults> results;
    for (const char* type : types)
    {
        results.push_back(result("1/1", 'A', 0, 0));
        std::strcpy(results.back().panel.ModuleType, type);
    }
    const std::string text = mx::solar::summaryCsvText(results, 1.0f);
    // Quotes inside a quoted field are doubled.
    EXPECT_NE(text.find(",\"Mono, 400 \"\"W\"\"\","), std::string::npos) << text;
    const std::vector<std::string> lines = {text}; // one text, line ends inside
    // The text holds the header and three panels, yet three rows come back: the header is not
    // returned as data, and the break inside "Two\nlines" does not start a new row.
    const std::vector<mx::solar::SummaryRow> rows = mx::solar::summaryRows(lines);
    ASSERT_EQ(rows.size(), 3u);
    const char* readBack[] = {"Mono, 400 \"W\"", "Two\nlines", "Bell"};
    for (size_t i = 0; i < rows.size(); ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_EQ(rows[i].fields.size(), 27u);
        EXPECT_EQ(rows[i].field(7), readBack[i]);
        EXPECT_DOUBLE_EQ(rows[i].number(21), 1200);
        EXPECT_EQ(rows[i].field(26), "Tiled Roof");
    }
}

TEST(PanelScore, OfferedScoringFunctions)
{
    EXPECT_DOUBLE_EQ(CalculatePerformanceScore(1000, 1000, 0, 32, 180), 100);
    // Moving the fourth argument 30 away from 32 costs 10 points; the next line moves the last one
    // 90 away from 180, which costs 20.
    EXPECT_NEAR(CalculatePerformanceScore(1000, 1000, 0, 62, 180), 90, 1e-9);
    EXPECT_NEAR(CalculatePerformanceScore(1000, 1000, 0, 32, 90), 80, 1e-9);
    // A zero second argument gives a score of 0.
    EXPECT_EQ(CalculatePerformanceScore(1000, 0, 0, 32, 180), 0);
    // These letters have their own scale, apart from gradeText: 39.9 is an F here, while
    // gradeText's scale still gives a D at 35. The lower bounds 90 and 40 belong to the better
    // grade.
    EXPECT_EQ(CalculateGrade(90), "A+");
    EXPECT_EQ(CalculateGrade(84.9), "A-");
    EXPECT_EQ(CalculateGrade(40), "D");
    EXPECT_EQ(CalculateGrade(39.9), "F");
    PANEL roof{};
    roof.RoofType = 1;
    EXPECT_EQ(GetRoofAlbedo(roof), 0.85);
    EXPECT_EQ(GetRoofDescription(roof), "White flat roof with membrane");
    roof.RoofType = 0;
    EXPECT_EQ(GetRoofAlbedo(roof), 0.25);
}

TEST(RadiationEstimate, TableSiteOrModel)
{
    const SolarRadiationResult table = GetSolarRadiation(32, 35, "lookup");
    EXPECT_TRUE(table.success);
    EXPECT_EQ(table.dataSource, "Lookup Table (NASA SSE)");
    EXPECT_DOUBLE_EQ(table.annualTotal, 1962);
    EXPECT_EQ(table.monthlyGlobalHorizontal[6], 243);

    // The lookup is requested here too, but this site is answered by the model, and dataSource
    // tells the caller so. June must exceed December in the north.
    const SolarRadiationResult far = GetSolarRadiation(60, 10, "lookup");
    EXPECT_EQ(far.dataSource, "Analytical Model (Duffie-Beckman) + Analytical Fallback");
    EXPECT_GT(far.monthlyGlobalHorizontal[5], far.monthlyGlobalHorizontal[11]);

    // Polar night: the cosine of the hour angle would be about 2.4, outside what acos accepts, so
    // the result has to be held at 0 instead of becoming NaN.
    EXPECT_EQ(sunriseHourAngle(80, solarDeclination(344)), 0.0);
    EXPECT_EQ(CalculateRadiationAnalytical(80, 0).monthlyGlobalHorizontal[11], 0.0);
    for (double latitude : {0.0, 30.0, 45.0, 70.0})
        for (int m = 0; m < 12; ++m)
        {
            EXPECT_GE(atmosphericTransmittance(latitude, m), 0.3);
            EXPECT_LE(atmosphericTransmittance(latitude, m), 0.85);
        }
    // Above the atmosphere at 32 N in late June: about 11.7 kWh/m2 a day.
    EXPECT_NEAR(extraterrestrialRadiation(32, 172), 11700, 300);
}
