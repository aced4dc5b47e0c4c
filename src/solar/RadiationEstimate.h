#pragma once
// A monthly radiation estimate that needs no download: an analytical clear-sky model (the
// extraterrestrial irradiation of Duffie & Beckman, "Solar Engineering of Thermal Processes",
// ch. 1, a latitude-dependent transmittance and the Erbs diffuse fraction), or a small table of
// monthly global horizontal irradiation for ten sites. The model gives Wh/m2 per month, the
// table kWh/m2 per month.

#include <string>

struct SolarRadiationResult
{
    double monthlyGlobalHorizontal[12] = {};
    double monthlyDiffuse[12] = {};
    double monthlyClearness[12] = {};
    double annualTotal = 0; // sum of the monthly global values
    bool success = false;
    std::string dataSource;
};

// One site of the table: whole degrees and the monthly global horizontal irradiation [kWh/m2].
struct GridPoint
{
    int lat, lon;
    double monthlyGHI[12];
};

// Declination [deg] of a day of the year (Cooper).
double solarDeclination(int dayOfYear);
// Sunset hour angle [rad]: 0 in polar night, pi under the midnight sun.
double sunriseHourAngle(double latitude, double declination);
// Daily extraterrestrial irradiation on a horizontal surface [Wh/m2].
double extraterrestrialRadiation(double latitude, int dayOfYear);
// Atmospheric transmittance 0.3..0.85 of a month (0 is January).
double atmosphericTransmittance(double latitude, int month);

SolarRadiationResult CalculateRadiationAnalytical(double latitude, double longitude);
// The nearest table site within 5 degrees, else the analytical estimate.
SolarRadiationResult CalculateRadiationLookup(double latitude, double longitude);
// method "analytical" or "lookup"; any other text: the lookup, or the model when that fails.
SolarRadiationResult GetSolarRadiation(double latitude, double longitude, const char* method);
