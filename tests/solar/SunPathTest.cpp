// The sun's position against a published reference, sun directions, and a panel's sun path for a
// year at 32 N 35 E: its line counts, first and last lines, and the loader that reads it back.
#include "core/SunPosition.h"
#include "solar/RayTrace.h"
#include "solar/SolarState.h"
#include "solar/SunPath.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace
{

constexpr double kPi = 3.14159265358979323846;

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Refraction of the low-precision model (standard atmosphere) at a true altitude [deg].
double modelRefraction_deg(double altitude_deg)
{
    const double h = altitude_deg * kPi / 180;
    return 0.0002967 / std::tan(h + 0.00312536 / (h + 0.089186)) * 180 / kPi;
}

} // namespace

// The published example of NREL's Solar Position Algorithm (Reda & Andreas 2003): Golden,
// Colorado, 2003-10-17 12:30:30 at UTC-7, elevation 1830.14 m, 820 mbar, 11 deg C: topocentric
// zenith 50.11162, azimuth 194.34024. The reference applies corrections the low-precision model
// lacks: refraction for the site's pressure and temperature, and the parallax of the observer
// (about 0.0019 deg at this altitude). Taking those out of both sides leaves the ephemeris
// itself: it agrees to 0.0015 deg in altitude and 0.0002 deg in azimuth.
TEST(SunPosition, AgreesWithThePublishedReference)
{
    double altitude = 0, azimuth = 0;
    DoSunPosition(2003, 10, 17, 19 + 30.5 / 60, 39.742476, -105.1786, &altitude, &azimuth);

    const double referenceApparent = 90 - 50.11162;
    const auto siteRefraction = [](double e0)
    {
        return (820.0 / 1010) * (283.0 / (273 + 11)) * 1.02 /
               (60 * std::tan((e0 + 10.3 / (e0 + 5.11)) * kPi / 180));
    };
    // The reference's true topocentric elevation: its apparent one without its refraction.
    double referenceTrue = referenceApparent;
    for (int k = 0; k < 5; ++k)
        referenceTrue = referenceApparent - siteRefraction(referenceTrue);
    const double parallax_deg = 8.794 / 3600 * std::cos(referenceTrue * kPi / 180);
    double modelTrue = altitude;
    for (int k = 0; k < 5; ++k)
        modelTrue = altitude - modelRefraction_deg(modelTrue);

    EXPECT_NEAR(modelTrue - parallax_deg, referenceTrue, 0.02);
    EXPECT_NEAR(azimuth, 194.34024, 0.02);
    // Uncorrected, the apparent altitudes differ by 0.004 deg, mostly the two refraction models.
    EXPECT_NEAR(altitude, referenceApparent, 0.02);
}

TEST(SunPosition, ExamplesOfTheModel)
{
    EXPECT_DOUBLE_EQ(CalculateJulianDate(2000, 1, 1, 12.0), 2451545.0);
    // Refraction raises the sun near the horizon by about half a degree, and stops below -0.575.
    EXPECT_NEAR(modelRefraction_deg(0.0), 0.48, 0.05);
    double before = 0, azimuth = 0;
    // The equator at the March equinox: the noon sun passes overhead from east to west.
    DoSunPosition(2025, 3, 20, 11.0, 0.0, 0.0, &before, &azimuth);
    EXPECT_NEAR(azimuth, 90.0, 5.0);
    DoSunPosition(2025, 3, 20, 13.0, 0.0, 0.0, &before, &azimuth);
    EXPECT_NEAR(azimuth, 270.0, 5.0);
}

TEST(SunDirection, UnitVectorsWithLimitedAltitudeAndWrappedAzimuth)
{
    const Vec3 east = SunDirection(0, 90);
    EXPECT_NEAR(east.x, 1.0, 1e-12);
    EXPECT_NEAR(east.y, 0.0, 1e-12);
    const Vec3 south45 = SunDirection(45, 180);
    EXPECT_NEAR(south45.y, -std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(south45.z, std::sqrt(0.5), 1e-12);

    const Vec3 a = SunDirection(-100, -30), b = SunDirection(-90, 330);
    EXPECT_DOUBLE_EQ(a.x, b.x);
    EXPECT_DOUBLE_EQ(a.y, b.y);
    EXPECT_DOUBLE_EQ(a.z, b.z);

    const Vec3 tiny = Normalize({1e-11, 0, 0});
    EXPECT_EQ(tiny.z, 1.0);
    const Vec3 n = Normalize({3, 0, 4});
    EXPECT_DOUBLE_EQ(n.x, 0.6);
}

// The sun path of 2025 at 32 N 35 E for three panels: how many hours each sees the sun in front
// of it, and its first and last lines.
TEST(SunPath, LinesOfAYearForThreePanels)
{
    struct Case
    {
        double tilt, azimuth;
        size_t lines;
        const char *first, *last;
    };
    const Case cases[] = {
        {0, 180, 4420, "2025-01-01,05:00,3.03,119.43,86.97,0.1011",
         "2025-12-31,14:00,7.70,236.70,82.30,0.2566"},
        {30, 180, 4165, "2025-01-01,05:00,3.03,119.43,73.07,0.5643",
         "2025-12-31,14:00,7.70,236.70,67.17,0.7610"},
        // Only summer mornings and evenings, from the equinox to the equinox.
        {90, 0, 914, "2025-03-26,04:00,4.43,89.96,89.96,0.0015", "2025-09-12,04:00,7.31,89.65,89.66,0.0115"},
    };
    const mx::solar::SiteSunTable site(32, 35, 2025);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.tilt) + " / " + std::to_string(c.azimuth));
        const mx::solar::PanelSunPath path = mx::solar::panelSunPath(site, c.tilt, c.azimuth);
        const auto lines = linesOf(path.fileText);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], "Date,Local Time,Altitude,Azimuth,Incident_Angle,IAM_Factor");
        EXPECT_EQ(path.entries.size(), lines.size() - 1);
        EXPECT_EQ(lines.size() - 1, c.lines);
        EXPECT_EQ(lines[1], c.first);
        EXPECT_EQ(lines.back(), c.last);
    }
}

// The loader reads every line of the year: the 4420 hours of a horizontal panel, December
// included (a loader that stopped at 4360 entries left the last days of the year out).
TEST(SunPath, LoaderTakesTheWholeYear)
{
    test::TempHome home;
    const std::string file = home.file("Panel_1_1_Sun.csv");
    GenerateSunPositionData(32, 35, 2025, 0, 180, file);
    ASSERT_TRUE(InitializeShadowing(file));
    EXPECT_EQ(sunCount, 4420);
    EXPECT_STREQ(sunData[sunCount - 1].date, "2025-12-31");
    EXPECT_STREQ(sunData[sunCount - 1].time, "14:00");
    EXPECT_DOUBLE_EQ(sunData[sunCount - 1].altitude, 7.70);
    EXPECT_DOUBLE_EQ(sunData[sunCount - 1].azimuth, 236.70);

    // A leap year has lines for 29 February; a file without usable lines loads nothing.
    GenerateSunPositionData(32, 35, 2024, 0, 180, file);
    ASSERT_TRUE(InitializeShadowing(file));
    int february29 = 0;
    for (int i = 0; i < sunCount; ++i)
        february29 += std::string(sunData[i].date) == "2024-02-29";
    EXPECT_EQ(february29, 11);
    home.writeFile("bad.csv", "Date,Local Time,Altitude,Azimuth\nnot,a line\n");
    EXPECT_FALSE(InitializeShadowing(home.file("bad.csv")));
    EXPECT_FALSE(shadow_initialized);
    EXPECT_EQ(sunCount, 0);
}
