// The hourly energy of a panel on a synthetic sun path and climate table, against sums worked
// out by hand.
#include "core/SunPosition.h"
#include "solar/ClimateTable.h"
#include "solar/Irradiance.h"
#include "solar/ShadingCore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{

constexpr double kPi = 3.14159265358979323846;

SunHours hour(const char* date, const char* time, double altitude, double azimuth)
{
    SunHours h{};
    std::strcpy(h.date, date);
    std::strcpy(h.time, time);
    h.altitude = altitude;
    h.azimuth = azimuth;
    return h;
}

// 2 m x 1 m, 20 % efficient, 0.4 kW, NOCT 45 deg C, -0.35 %/deg C.
PANEL panel(double tilt, double azimuth)
{
    PANEL p{};
    p.DTilt = tilt;
    p.DAzimuth = azimuth;
    p.Length = 2000;
    p.Width = 1000;
    p.Efficiency = 20;
    p.PanelPowerratingKW = 0.4;
    p.NOCT_C = 45;
    p.TempCoeff_Pmax_PercentPercent = -0.35;
    p.BifacialFactor_Percent = 10;
    return p;
}

// No shade: every test point clear.
mx::solar::RayPassResult clearRays(size_t entries, int points = 1)
{
    mx::solar::RayPassResult r;
    r.points = r.processed = points;
    r.shaded.assign(entries * points, 0);
    return r;
}

// G x area x efficiency, taken at single precision (through volatile, or the compiler may keep
// the double).
double energy(double g)
{
    volatile float e = static_cast<float>(g * 2.0 * 0.2 / 1000);
    return e;
}

} // namespace

// Constant diffuse light on a flat panel: 100 W/m2 on 2 m2 at 20 % is 0.04 kWh in every
// analysed hour. The sun within 1.1 deg of the normal is an hour like any other; the sun at or
// below 5 deg or more than 80 deg from the normal is not analysed; an hour without a climate
// line is counted and adds nothing.
TEST(HourlyEnergy, ConstantDiffuseSumsByHand)
{
    mx::solar::ClimateTable climate({"MM-DD,HH:MM,AvgBeamInclinedIrradiance,AvgDiffuseInclinedIrradiance,"
                                     "AvgReflectedIrradiance",
                                     "06-21,08:00,0.00,100.00,0.00", "06-21,09:00,0.00,100.00,0.00",
                                     "06-21,10:00,0.00,100.00,0.00", "06-21,10:00,0.00,999.00,0.00",
                                     "06-21,11:00,0.00,100.00,0.00", "06-21,12:00,0.00,100.00,0.00"});
    std::vector<SunHours> sun = {hour("2025-06-21", "08:00", 60, 100), hour("2025-06-21", "09:00", 89.5, 180),
                                 hour("2025-06-21", "10:00", 45, 200), hour("2025-06-21", "11:00", 4, 180),
                                 hour("2025-06-21", "12:00", 8, 180),  hour("2025-06-21", "13:00", 30, 250)};
    std::vector<mx::solar::HourRow> rows;
    const mx::solar::EnergyTotals t =
        mx::solar::computeHourlyEnergy(panel(0, 180), sun, clearRays(sun.size()), &climate, {}, rows);
    EXPECT_EQ(t.directSunHours, 4);
    EXPECT_EQ(t.missingClimateLines, 1);
    EXPECT_EQ(t.annual, 3 * energy(100)); // the first line of 10:00 wins
    EXPECT_DOUBLE_EQ(t.raw, 3 * 100 * 2.0 * 0.2 / 1000);
    EXPECT_DOUBLE_EQ(t.monthlyRaw[5], 3 * 100 * 2.0 / 1000);
    EXPECT_EQ(t.monthlyDirect[5], 4);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1].entry, 1);
    EXPECT_NEAR(rows[1].incidence, 0.5, 1e-9);
    EXPECT_EQ(rows[3].climateIrradiance, 0.0);
    EXPECT_EQ(rows[3].energy, 0.0);

    CombinedPanelResults r;
    mx::solar::fillResults(panel(0, 180), t, {}, r);
    EXPECT_EQ(r.Shadingloss_kWh, 0.0); // no shade, no loss
    EXPECT_EQ(r.ShadingLoss_Percent, 0.0);
    EXPECT_DOUBLE_EQ(r.NormalizedYield, t.annual / 0.4);
    EXPECT_DOUBLE_EQ(r.annualEnergyBifacial, t.annual * 1.02f);
    EXPECT_DOUBLE_EQ(r.realisticBifacialGain, 0.1 * t.annual);
    EXPECT_EQ(r.technologyRecommendation, "Bifacial");
    EXPECT_EQ(r.panel.Annual_kWh, t.annual);

    // A module without a back side (bifacial factor 0) gains nothing from the roof's light.
    PANEL monofacial = panel(0, 180);
    monofacial.BifacialFactor_Percent = 0;
    CombinedPanelResults m;
    mx::solar::fillResults(monofacial, t, {}, m);
    EXPECT_EQ(m.annualEnergyBifacial, m.annualEnergyMonofacial);
    EXPECT_EQ(m.monthlyEnergyBifacial[5], m.monthlyEnergyMonofacial[5]);
    EXPECT_EQ(m.technologyRecommendation, "Monofacial");
}

// A 30 deg panel facing south with the sun straight in front of it at 30 deg: beam, sky diffuse
// and the ground's reflection of the horizontal global light; the NOCT temperature model only
// when the table has a temperature column.
TEST(HourlyEnergy, TiltedPanelWithReflectionAndTemperature)
{
    const double cos30 = std::cos(30 * kPi / 180), sin30 = 0.5;
    const double g = 400 * cos30 / sin30 + 100 * (1 + cos30) / 2 + 500 * 0.2 * (1 - cos30) / 2;
    std::vector<SunHours> sun = {hour("2025-03-01", "10:00", 30, 180)};
    std::vector<mx::solar::HourRow> rows;

    mx::solar::ClimateTable plain({"MM-DD,HH:MM,AvgBeamInclinedIrradiance,AvgDiffuseInclinedIrradiance,"
                                   "AvgReflectedIrradiance",
                                   "03-01,10:00,400.00,100.00,0.00"});
    const auto t = mx::solar::computeHourlyEnergy(panel(30, 180), sun, clearRays(1), &plain, {}, rows);
    EXPECT_EQ(t.annual, energy(g));

    mx::solar::ClimateTable warm({"MM-DD,HH:MM,AvgBeamInclinedIrradiance,AvgDiffuseInclinedIrradiance,"
                                  "AvgReflectedIrradiance,AvgTemperature,AvgWindSpeed",
                                  "03-01,10:00,400.00,100.00,0.00,35.0,2.0"});
    const double cell = 35 + (45 - 20) * g / 800;
    const auto hot = mx::solar::computeHourlyEnergy(panel(30, 180), sun, clearRays(1), &warm, {}, rows);
    EXPECT_EQ(hot.annual, energy(g * (1 - 0.0035 * (cell - 25))));
    EXPECT_NEAR(sun[0].Irradiance, g * (1 - 0.0035 * (cell - 25)),
                1e-9); // -0.35 / 100 is not -0.0035 exactly

    // No climate table: the rays still count, the energy is 0.
    const auto none = mx::solar::computeHourlyEnergy(panel(30, 180), sun, clearRays(1), nullptr, {}, rows);
    EXPECT_EQ(none.directSunHours, 1);
    EXPECT_EQ(none.annual, 0.0);
}

// One of five test points shaded: optimizers lose 14 % of the hour (and count it shaded, above
// 10 %), a string inverter 70 %. The loss is the energy without shade minus the energy with it.
TEST(HourlyEnergy, ShadedPointsAndTheLoss)
{
    mx::solar::ClimateTable climate({"MM-DD,HH:MM,AvgBeamInclinedIrradiance,AvgDiffuseInclinedIrradiance,"
                                     "AvgReflectedIrradiance",
                                     "06-21,08:00,0.00,100.00,0.00", "06-21,09:00,0.00,100.00,0.00"});
    std::vector<SunHours> sun = {hour("2025-06-21", "08:00", 60, 180), hour("2025-06-21", "09:00", 60, 180)};
    const struct
    {
        int optimizer;
        int shadedPoints;
        double loss;
        bool shaded;
    } cases[] = {{1, 1, 14, true}, {1, 2, 28, true}, {0, 1, 70, true}, {1, 0, 0, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.optimizer) + " / " + std::to_string(c.shadedPoints));
        mx::solar::RayPassResult rays = clearRays(sun.size(), 5);
        for (int k = 0; k < c.shadedPoints; ++k)
            rays.shaded[k * sun.size() + 0] = 1; // the first hour only
        mx::solar::AnalysisOptions options;
        options.optimizerType = c.optimizer;
        std::vector<mx::solar::HourRow> rows;
        const auto t = mx::solar::computeHourlyEnergy(panel(0, 180), sun, rays, &climate, options, rows);
        EXPECT_EQ(rows[0].loss, c.loss);
        EXPECT_EQ(rows[0].shaded, c.shaded);
        EXPECT_EQ(t.shadedHours, c.shaded ? 1 : 0);
        EXPECT_EQ(t.annual, energy(100 * (1 - c.loss / 100)) + energy(100));
        CombinedPanelResults r;
        mx::solar::fillResults(panel(0, 180), t, options, r);
        EXPECT_NEAR(r.Shadingloss_kWh, energy(100) - energy(100 * (1 - c.loss / 100)), 1e-9);
        EXPECT_NEAR(r.ShadingLoss_Percent, 100 * r.Shadingloss_kWh / (2 * energy(100)), 1e-9);
        EXPECT_DOUBLE_EQ(r.shading.Shading_Percent, c.shaded ? 50 : 0);
        EXPECT_DOUBLE_EQ(r.shading.monthlyShading[5], c.shaded ? 50 : 0);
    }
}

TEST(HourlyEnergy, PanelQuantities)
{
    PANEL p = panel(0, 180);
    for (const auto& [stored, kW] : {std::pair{400.0, 0.4}, {0.4, 0.4}, {100.0, 100.0}})
    {
        p.PanelPowerratingKW = stored;
        EXPECT_DOUBLE_EQ(mx::solar::panelPowerKw(p), kW);
    }
    p.Efficiency = 21;
    const double percent = mx::solar::panelConstants(p).efficiency;
    p.Efficiency = 0.21;
    EXPECT_DOUBLE_EQ(mx::solar::panelConstants(p).efficiency, percent);
    EXPECT_DOUBLE_EQ(mx::solar::panelConstants(p).area_m2, 2.0);
    EXPECT_DOUBLE_EQ(mx::solar::panelConstants(p).tempCoefficient, -0.0035);

    int h = 0, m = 0, s = 0, ms = 0;
    DecodeHMS(3725.25, h, m, s, ms);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(s, 5);
    EXPECT_EQ(ms, 250);
}

TEST(ClimateTable, LookupByDayAndHour)
{
    mx::solar::ClimateTable table({"MM-DD,HH:MM,AvgBeamInclinedIrradiance,AvgDiffuseInclinedIrradiance,"
                                   "AvgReflectedIrradiance,AvgTemperature\r",
                                   "02-29,10:00,1.50,2.50,0.00,x\r", "02-29,10:00,9,9,9,30\r",
                                   "03-01,10:30,7,8,9,12.5"});
    EXPECT_TRUE(table.hasTemperature());
    const auto c = table.irradiance(2, 29, 10);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->beam, 1.5);
    EXPECT_EQ(table.temperature(2, 29, 10, 20), 20);     // the first line's field does not read
    EXPECT_EQ(table.irradiance(3, 1, 10)->reflected, 9); // minutes are not compared
    EXPECT_EQ(table.temperature(3, 1, 10, 20), 20);      // "03-01,10:30" is not the key "03-01,10:00"
    EXPECT_FALSE(table.irradiance(3, 2, 10));
    const auto missing = GetRealIrradianceForTime("2025-03-02", "10:00", &table);
    EXPECT_EQ(missing.beam, -1);
    EXPECT_EQ(GetRealIrradianceForTime("2025-02-29", "10:00", &table).diffuse, 2.5);
}
