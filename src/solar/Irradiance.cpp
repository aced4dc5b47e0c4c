/*
 * Turns the horizontal beam and diffuse values of an hour into the irradiance on a tilted panel,
 * and reads the climate values and panel quantities such a computation needs. The tilted-plane
 * functions form a chain: the outermost finds the incidence angle, the next the sines and cosines,
 * and the innermost does the sum. A caller with many panels can enter the chain further in and
 * reuse the angles. The functions keep no state between calls.
 */
#include "solar/Irradiance.h"

#include "core/SunPosition.h"
#include "core/Numbers.h"

#include <cmath>

namespace
{

constexpr double kPi = 3.14159265358979323846;

double toRad(double deg)
{
    return deg * kPi / 180.0;
}

} // namespace

double CalculateTotalTiltedIrradiance(const HourlySunData& hourlyData, double panelTiltDeg,
                                      double panelAzimuthDeg, double groundAlbedo)
{
    const double theta =
        IncidentAngle(panelTiltDeg, panelAzimuthDeg, hourlyData.altitude, hourlyData.azimuth);
    return mx::solar::tiltedIrradiance(hourlyData, panelTiltDeg, theta, groundAlbedo);
}

double mx::solar::tiltedIrradiance(const HourlySunData& hourlyData, double panelTiltDeg, double theta,
                                   double groundAlbedo)
{
    // Both forms share one formula, so precomputed angles cannot lead to a different result.
    return tiltedIrradiance(hourlyData, theta, hourAngles(hourlyData.altitude, theta),
                            tiltCosine(panelTiltDeg), groundAlbedo);
}

mx::solar::HourAngles mx::solar::hourAngles(double altitudeDeg, double theta)
{
    return {std::sin(toRad(altitudeDeg)), std::cos(toRad(theta))};
}

double mx::solar::tiltCosine(double panelTiltDeg)
{
    return std::cos(toRad(panelTiltDeg));
}

double mx::solar::tiltedIrradiance(const HourlySunData& hourlyData, double theta, const HourAngles& angles,
                                   double cosTilt, double groundAlbedo)
{
    // Example: beam 400, diffuse 100, albedo 0.2, altitude 30, tilt 60 and theta 0 give 400 * 1 /
    // 0.5 = 800 beam, 100 * 1.5 / 2 = 75 diffuse and 500 * 0.2 * 0.5 / 2 = 25 reflected, 900 in
    // total.
    const double beam = hourlyData.beamHorizontalIrradiance, diffuse = hourlyData.diffuseHorizontalIrradiance;
    double beamOnPlane = 0;
    if (hourlyData.altitude > 0 && beam > 0)
    {
        // Below about 0.06 deg of altitude the ratio explodes; such hours get no beam.
        if (angles.sinAltitude > 0.001)
            beamOnPlane = beam * angles.cosIncidence / angles.sinAltitude;
        // Past 90 degrees the sun is behind the plane and the cosine is negative; without this the
        // beam would be subtracted from the diffuse and reflected parts.
        if (theta > 90)
            beamOnPlane = 0;
    }
    const double diffuseOnPlane = diffuse * (1 + cosTilt) / 2;
    const double reflectedOnPlane = (beam + diffuse) * groundAlbedo * (1 - cosTilt) / 2;
    const double total = beamOnPlane + diffuseOnPlane + reflectedOnPlane;
    return total < 0 ? 0 : total;
}

mx::solar::IrradianceComponents GetRealIrradianceForTime(const std::string& date, const std::string& time,
                                                         const mx::solar::ClimateTable* TS)
{
    const mx::solar::IrradianceComponents missing{-1, -1, -1};
    if (!TS || TS->lines().size() < 2)
        return missing;
    // "%4d-%2d-%2d" and "%2d:%2d"; a field that does not read names no hour of the table.
    if (date.size() < 10 || time.size() < 2)
        return missing;
    // The year and the minutes are ignored: "2020-07-15" with "13:30" asks for month 7, day 15,
    // hour 13. An unreadable hour becomes -1, because 0 is a real hour.
    const int month = mx::core::leadingInteger(std::string_view(date).substr(5, 2), 0);
    const int day = mx::core::leadingInteger(std::string_view(date).substr(8, 2), 0);
    const int hour = mx::core::leadingInteger(std::string_view(time).substr(0, 2), -1);
    return TS->irradiance(month, day, hour).value_or(missing);
}

void DecodeHMS(double t, int& h, int& m, int& s, int& ms)
{
    // Each step truncates and passes the remainder on: 3661.5 gives 1, 1, 1 and 500. Hours do not
    // wrap at 24, so 90000 gives 25.
    h = static_cast<int>(t / 3600);
    m = static_cast<int>((t - h * 3600.0) / 60);
    s = static_cast<int>(t - h * 3600.0 - m * 60.0);
    ms = static_cast<int>((t - h * 3600.0 - m * 60.0 - s) * 1000);
}

namespace mx::solar
{

double panelPowerKw(const PANEL& panel)
{
    // A stored 400 becomes 0.4, while 0.4 and exactly 100 stay as they are.
    return panel.PanelPowerratingKW > 100 ? panel.PanelPowerratingKW / 1000.0 : panel.PanelPowerratingKW;
}

PanelConstants panelConstants(const PANEL& panel)
{
    PanelConstants c;
    // The division turns square millimetres into square metres: 1722 x 1134 gives 1.952748.
    c.area_m2 = static_cast<double>(static_cast<long long>(panel.Length) * panel.Width) / 1000000.0;
    // 21.5 becomes 0.215; exactly 1 is kept as the fraction 1.
    c.efficiency = panel.Efficiency > 1 ? panel.Efficiency / 100.0 : panel.Efficiency;
    c.power_kW = panelPowerKw(panel);
    c.tempCoefficient = panel.TempCoeff_Pmax_PercentPercent / 100.0;
    c.noct_C = panel.NOCT_C;
    return c;
}

} // namespace mx::solar
