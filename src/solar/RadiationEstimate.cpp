/*
 * Estimates twelve monthly horizontal irradiation values and their yearly sum for a place, without
 * reading any file. GetSolarRadiation picks the path. The model takes one day per month from
 * declination to hour angle to extraterrestrial energy, then scales it by a transmittance; the
 * table takes its nearest site and hands over to the model when that site is too far away. The
 * functions share only constant tables, so they can be called in any order.
 */
#include "solar/RadiationEstimate.h"

#include <cmath>
#include <cstring>

namespace
{

constexpr double kPi = 3.14159265358979323846;

// The day of the year that stands for its month, January first: 17 is 17 January, 47 is 16
// February. The model computes this one day and multiplies by the month's length.
const int MONTH_MIDDLE_DAY[12] = {17, 47, 75, 105, 135, 162, 198, 228, 258, 288, 318, 344};
const int DAYS_IN_MONTH[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

const GridPoint GLOBAL_RADIATION_GRID[] = {
    {52, 13, {25, 45, 89, 134, 156, 165, 158, 134, 98, 56, 28, 19}},
    {40, -4, {68, 89, 134, 167, 201, 223, 238, 210, 156, 112, 75, 58}},
    {48, 2, {28, 56, 98, 145, 167, 178, 171, 145, 109, 68, 34, 22}},
    {32, 35, {89, 112, 155, 186, 217, 238, 243, 217, 181, 141, 102, 81}},
    {25, 55, {112, 134, 174, 196, 223, 234, 229, 215, 189, 161, 125, 105}},
    {34, -118, {98, 125, 174, 210, 243, 256, 251, 223, 181, 145, 109, 89}},
    {33, -112, {125, 154, 201, 243, 276, 289, 276, 251, 218, 174, 134, 112}},
    {41, -74, {56, 78, 125, 167, 198, 210, 203, 178, 134, 98, 62, 45}},
    {35, 139, {89, 109, 145, 167, 178, 145, 154, 167, 125, 109, 89, 78}},
    {28, 77, {109, 134, 178, 203, 218, 190, 154, 165, 174, 154, 125, 105}},
};

double toRad(double deg)
{
    return deg * kPi / 180;
}

// Erbs et al.: diffuse fraction of the global irradiation at clearness kt.
double diffuseFraction(double kt)
{
    // The model's clearness runs from about 0.30 to 0.72, so it lands in the polynomial below; the
    // outer branches cover darker and clearer skies.
    if (kt <= 0.22)
        return 1 - 0.09 * kt;
    if (kt <= 0.8)
        return 0.9511 - 0.1604 * kt + 4.388 * kt * kt - 16.638 * kt * kt * kt + 12.336 * kt * kt * kt * kt;
    return 0.165;
}

} // namespace

double solarDeclination(int dayOfYear)
{
    // Zero at day 81, where the angle is a full 360 degrees, and close to +23.45 at day 172.
    return 23.45 * std::sin(toRad(360.0 * (284 + dayOfYear) / 365));
}

double sunriseHourAngle(double latitude, double declination)
{
    // Near the poles x can leave the range of acos, which would then return NaN. At latitude 70
    // and declination -23.45, x is about 1.19, so the sun stays down and the angle is 0.
    const double x = -std::tan(toRad(latitude)) * std::tan(toRad(declination));
    if (x > 1)
        return 0;
    if (x < -1)
        return 3.14159265359;
    return std::acos(x);
}

double extraterrestrialRadiation(double latitude, int dayOfYear)
{
    const double delta = solarDeclination(dayOfYear);
    const double ws = sunriseHourAngle(latitude, delta);
    const double phi = toRad(latitude), d = toRad(delta);
    const double h0 = 37595198.685301624 * 1e-6 * (1 + 0.033 * std::cos(toRad(360.0 * dayOfYear / 365))) *
                      (ws * std::sin(phi) * std::sin(d) + std::cos(phi) * std::cos(d) * std::sin(ws));
    // h0 is in MJ/m2 and 3.6 MJ make 1 kWh, so 36 MJ become 10000 Wh.
    const double wh = h0 * 1000 / 3.6;
    return wh < 0 ? 0 : wh;
}

double atmosphericTransmittance(double latitude, int month)
{
    const double a = std::fabs(latitude);
    double tau;
    if (a < 23.5)
        tau = 0.65 - 0.15 * std::cos(toRad(360.0 * month / 12));
    else if (a < 35)
        tau = 0.75 - 0.1 * std::cos(toRad(360.0 * month / 12));
    else if (a < 50)
        tau = 0.68 - 0.15 * std::cos(toRad(360.0 * (month + 3) / 12));
    else
        tau = 0.55 - 0.2 * std::cos(toRad(360.0 * (month + 3) / 12));
    return tau < 0.3 ? 0.3 : (tau > 0.85 ? 0.85 : tau);
}

SolarRadiationResult CalculateRadiationAnalytical(double latitude, double /*longitude*/)
{
    SolarRadiationResult r;
    r.dataSource = "Analytical Model (Duffie-Beckman)";
    r.success = true;
    for (int m = 0; m < 12; ++m)
    {
        const double h0 = extraterrestrialRadiation(latitude, MONTH_MIDDLE_DAY[m]);
        const double tau = atmosphericTransmittance(latitude, m);
        const double kt = 0.85 * tau;
        // tau cancels, leaving h0 * kt * days: 8000 Wh with tau 0.5 gives kt 0.425 and, over 31
        // days, 105400 Wh.
        r.monthlyGlobalHorizontal[m] = h0 * tau * kt / tau * DAYS_IN_MONTH[m];
        r.monthlyClearness[m] = kt;
        r.monthlyDiffuse[m] = r.monthlyGlobalHorizontal[m] * diffuseFraction(kt);
        r.annualTotal += r.monthlyGlobalHorizontal[m];
    }
    return r;
}

SolarRadiationResult CalculateRadiationLookup(double latitude, double longitude)
{
    const GridPoint* nearest = nullptr;
    double best = 0;
    for (const GridPoint& p : GLOBAL_RADIATION_GRID)
    {
        const double d =
            std::sqrt((p.lat - latitude) * (p.lat - latitude) + (p.lon - longitude) * (p.lon - longitude));
        if (!nearest || d < best)
        {
            nearest = &p;
            best = d;
        }
    }
    // A site exactly 5 degrees away already goes to the model. The unit changes with it, so a
    // caller has to look at dataSource before comparing values.
    if (!nearest || best >= 5.0)
    {
        SolarRadiationResult r = CalculateRadiationAnalytical(latitude, longitude);
        r.dataSource += " + Analytical Fallback";
        return r;
    }
    SolarRadiationResult r;
    r.dataSource = "Lookup Table (NASA SSE)";
    r.success = true;
    for (int m = 0; m < 12; ++m)
    {
        r.monthlyGlobalHorizontal[m] = nearest->monthlyGHI[m];
        // The table holds no clearness or diffuse values: clearness is a flat 0.65 and
        // monthlyDiffuse keeps its zeros.
        r.monthlyClearness[m] = 0.65;
        r.annualTotal += nearest->monthlyGHI[m];
    }
    return r;
}

SolarRadiationResult GetSolarRadiation(double latitude, double longitude, const char* method)
{
    // The comparison is exact and case-sensitive; a null method takes the lookup path.
    if (method && std::strcmp(method, "analytical") == 0)
        return CalculateRadiationAnalytical(latitude, longitude);
    SolarRadiationResult r = CalculateRadiationLookup(latitude, longitude);
    if (method && std::strcmp(method, "lookup") == 0)
        return r;
    return r.success ? r : CalculateRadiationAnalytical(latitude, longitude);
}
