// The averaged hourly climate file made from a raw series, and the NASA POWER answer rewritten
// into the raw layout.
#include "solar/ClimateAveraging.h"
#include "solar/NasaPower.h"

#include "solar/ClimateFixtures.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

// Checks the two file conversions behind the climate download with small inputs whose results can
// be worked out by hand. The helpers write the input text into a temporary folder, run
// averageHourlyClimate or convertNasaToRaw on it and return the output file as text, so whole
// files can be compared. The two conversions meet in the raw layout: the NASA one writes it and
// the averaging reads it. The remaining tests cover the number formatting and the string routines.
std::string average(const test::TempHome& home, const std::string& raw, double altitude_m)
{
    const std::string input = home.writeFile("raw.csv", raw);
    const std::string output = home.file("PVGIST_H.csv");
    std::string error;
    EXPECT_TRUE(mx::solar::averageHourlyClimate(input, output, altitude_m, nullptr, error)) << error;
    return test::readFile(output);
}

std::string convert(const test::TempHome& home, const std::string& nasa, bool expectRows = true)
{
    const std::string input = home.writeFile("nasa.csv", nasa);
    const std::string output = home.file("raw.csv");
    // Removes any earlier output, so the text returned can only come from this conversion.
    std::remove(output.c_str());
    // The converter reports whether it wrote a data row, so callers that expect none pass false.
    EXPECT_EQ(mx::solar::convertNasaToRaw(input, output, nullptr), expectRows);
    return test::readFile(output);
}

// In a converted row the H_sun column carries the global irradiance, not an angle. The averaging
// only needs it to be above zero by day.
const char* kRawHeader = "time,Gb(i),Gd(i),Gr(i),H_sun,T2m,WS10m,Int\n";

} // namespace

TEST(ClimateAveraging, PvgisSeriesGivesTheHourlyFileByteForByte)
{
    test::TempHome home;
    // The 05:00 line shows that dark rows are left out of the mean: the 2019 row has sun height 0,
    // so the diffuse value is 1.00 from 2020 alone, not 0.50. A row with the sun up but no light
    // does count: 2 January 07:00 has beam (200 + 0) / 2 = 100.
    EXPECT_EQ(average(home, solartest::pvgisAnswer(), 120.0), solartest::pvgisAveraged());
}

TEST(ClimateAveraging, LayoutsAndCorrections)
{
    struct Case
    {
        const char* name;
        std::string raw;
        double altitude_m;
        std::string expected;
    };
    // Holds the five fixed columns. The temperature and wind names are appended only if the raw
    // header has those columns.
    const std::string hourlyHeader = mx::solar::kHourlyClimateHeader;
    // At 1000 m the temperature falls by 6.5 K, 25 to 18.5, and the wind grows by 20 %, 2 to 2.4.
    // An empty or unreadable irradiance counts as 0, a missing temperature as 20.0 and a missing
    // wind as 1.0.
    const Case cases[] = {
        {"older layout: the global value is the beam",
         "time,G(i),H_sun,T2m,WS10m,Int\n20190601:1000,800.0,60.0,25.0,2.0,0.0\n", 0,
         hourlyHeader + ",AvgTemperature,AvgWindSpeed\r\n06-01,10:00,800.00,0.00,0.00,25.0,2.0\r\n"},
        {"temperature without wind: six columns",
         "time,Gb(i),Gd(i),Gr(i),H_sun,T2m\n20190601:1000,1,2,3,60,25\n", 1000,
         hourlyHeader + ",AvgTemperature\r\n06-01,10:00,1.00,2.00,3.00,18.5\r\n"},
        {"no sun height: the header alone", "time,Gb(i),Gd(i),Gr(i),T2m,WS10m\n20190601:1000,1,2,3,25,2\n", 0,
         hourlyHeader + ",AvgTemperature,AvgWindSpeed\r\n"},
        {"altitude 1000 m, CR line ends",
         "time,Gb(i),Gd(i),Gr(i),H_sun,T2m,WS10m\r20190601:1000,1,2,3,60,25,2\r", 1000,
         hourlyHeader + ",AvgTemperature,AvgWindSpeed\r\n06-01,10:00,1.00,2.00,3.00,18.5,2.4\r\n"},
        {"negative altitude: no correction",
         "time,Gb(i),Gd(i),Gr(i),H_sun,T2m,WS10m\n20190601:1000,1,2,3,60,25,2\n", -5,
         hourlyHeader + ",AvgTemperature,AvgWindSpeed\r\n06-01,10:00,1.00,2.00,3.00,25.0,2.0\r\n"},
        {"legend line with six fields and empty values take defaults",
         "time,Gb(i),Gd(i),Gr(i),H_sun,T2m,WS10m\n20190601:1000,,x,3,60,,\nnote,a,b,c,d,e,f\n", 0,
         hourlyHeader + ",AvgTemperature,AvgWindSpeed\r\n06-01,10:00,0.00,0.00,3.00,20.0,1.0\r\n"},
        {"no header: the header line alone", "20190601:1000,1,2,3,60,25,2\n", 0, hourlyHeader + "\r\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::TempHome home;
        EXPECT_EQ(average(home, c.raw, c.altitude_m), c.expected);
    }
}

TEST(ClimateAveraging, RoundsOnceAtTwoDecimalsOrSixDigits)
{
    // Six significant digits are the tighter limit here: two decimals would give 12345.68, which
    // has seven, so the value becomes 12345.7 and is padded with a zero.
    EXPECT_EQ(mx::solar::sixDigitFixed(12345.678, 2), "12345.70");
    EXPECT_EQ(mx::solar::sixDigitFixed(1.234567, 2), "1.23");
    EXPECT_EQ(mx::solar::sixDigitFixed(-3.14159, 1), "-3.1");
    // A value that rounds to zero loses its minus sign.
    EXPECT_EQ(mx::solar::sixDigitFixed(-0.001, 2), "0.00");
    EXPECT_EQ(mx::solar::sixDigitFixed(999.996, 2), "1000.00");
    EXPECT_EQ(mx::solar::sixDigitFixed(0, 1), "0.0");
}

TEST(ClimateAveraging, MissingInputWritesNothing)
{
    test::TempHome home;
    std::string error;
    EXPECT_FALSE(
        mx::solar::averageHourlyClimate(home.file("none.csv"), home.file("out.csv"), 0, nullptr, error));
    EXPECT_EQ(error, "PVGIS CSV file not found: " + home.file("none.csv"));
    EXPECT_FALSE(test::fileExists(home.file("out.csv")));
}

TEST(NasaConversion, AnswerBecomesTheRawLayout)
{
    test::TempHome home;
    const std::string raw = convert(home, solartest::nasaAnswer());
    EXPECT_EQ(raw.substr(0, std::strlen(kRawHeader)), kRawHeader);
    // The line breaks in the search text tie the match to a whole row. The hour is padded to two
    // digits, irradiance gets three decimals, temperature and wind two.
    EXPECT_NE(raw.find("\n20180101:00,0.000,0.000,0.000,0.000,9.85,2.28,0\n"), std::string::npos);
    EXPECT_NE(raw.find("\n20180101:06,15.250,20.250,0.000,35.500,9.10,2.00,0\n"), std::string::npos);
    // -999 everywhere: no light (night for the averaging), 25 deg C, no wind.
    EXPECT_NE(raw.find("\n20180101:08,0.000,0.000,0.000,0.000,25.00,0.00,0\n"), std::string::npos);
    // One header and ten data rows; the metadata block is not carried over.
    EXPECT_EQ(std::count(raw.begin(), raw.end(), '\n'), 11);
}

TEST(NasaConversion, ColumnsDatesHoursAndUnitsLines)
{
    struct Case
    {
        const char* name;
        std::string nasa;
        std::string line; // expected data line ("" when none is written)
    };
    // A column absent from the header gives 0.00 for temperature and wind, unlike a -999 in a
    // column that exists, which gives 25 deg C. In the first case 500 - 600 is negative, so the
    // beam becomes 0 while the diffuse value stays 600.
    const Case cases[] = {
        {"beam is global minus diffuse, never negative",
         "YEAR,MO,DY,HR,ALLSKY_SFC_SW_DWN,ALLSKY_SFC_SW_DIFF,T2M,WS2M\n2018,1,1,13,500,600,20,1\n",
         "20180101:13,0.000,600.000,0.000,500.000,20.00,1.00,0"},
        {"a units line under the header is skipped",
         "YEAR,MO,DY,HR,ALLSKY_SFC_SW_DWN,ALLSKY_SFC_SW_DIFF\n,,,,Wh/m^2,Wh/m^2\n2018,1,1,13,500,100\n",
         "20180101:13,400.000,100.000,0.000,500.000,0.00,0.00,0"},
        {"a date field and an hour with minutes",
         "DATE,HR,ALLSKY_SFC_SW_DWN,ALLSKY_SFC_SW_DIFF\n2018-06-21,13:30,500,100\n",
         "20180621:13,400.000,100.000,0.000,500.000,0.00,0.00,0"},
        {"lower-case names, quotes and blanks",
         "year,mo,dy,hr,allsky_sfc_sw_dwn,allsky_sfc_sw_diff\n\"2018\",1,2, 7 ,'300',100\n",
         "20180102:07,200.000,100.000,0.000,300.000,0.00,0.00,0"},
        {"hour 24 is skipped", "YEAR,MO,DY,HR,ALLSKY_SFC_SW_DWN,ALLSKY_SFC_SW_DIFF\n2018,1,1,24,500,100\n",
         ""},
        {"a short date is skipped", "DATE,HR,ALLSKY_SFC_SW_DWN,ALLSKY_SFC_SW_DIFF\n2018-6,13,500,100\n", ""},
        {"no table header", "YEAR,MO,DY,HR,GHI,DHI\n2018,1,1,13,500,100\n", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::TempHome home;
        // An empty expected line also means that the converter has to return false.
        const std::string raw = convert(home, c.nasa, !std::string(c.line).empty());
        if (c.line.empty())
            EXPECT_EQ(raw, ""); // nothing is left behind
        else
            EXPECT_EQ(raw, std::string(kRawHeader) + c.line + "\n");
    }
}

TEST(NasaConversion, StringRoutines)
{
    // A writable array, because split_csv_line takes the text as non-const and hands back pointers
    // to the fields. Blanks and quotes around a field are removed, and the empty field between two
    // commas is kept.
    char line[] = " a ,\"b\",,c,";
    char* fields[8];
    ASSERT_EQ(split_csv_line(line, fields, 8), 4); // a final comma adds no empty field
    EXPECT_STREQ(fields[0], "a");
    EXPECT_STREQ(fields[1], "b");
    EXPECT_STREQ(fields[2], "");
    EXPECT_STREQ(fields[3], "c");
    EXPECT_EQ(_stricmp_safe("Year", "YEAR"), 0);
    // The shorter text sorts first when it is the start of the longer one, and a null pointer
    // sorts before text.
    EXPECT_EQ(_stricmp_safe("a", "ab"), -1);
    EXPECT_EQ(_stricmp_safe(nullptr, "a"), -1);
    EXPECT_EQ(is_numeric_token("-12.5"), 1);
    // A sign needs a digit after it, and exponents are not accepted as numbers.
    EXPECT_EQ(is_numeric_token("-"), 0);
    EXPECT_EQ(is_numeric_token("1e5"), 0);
    // Reads the number at the start and ignores what follows; text without one gives 0.
    EXPECT_EQ(atod_safe("12.5abc"), 12.5);
    EXPECT_EQ(atod_safe(""), 0.0);
}
