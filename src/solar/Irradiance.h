#pragma once
// Plane-of-array irradiance from horizontal climate values (isotropic sky, as in Duffie &
// Beckman, "Solar Engineering of Thermal Processes", ch. 2), the panel quantities the energy
// computation uses, and the climate lookup of one sun-path hour.

#include "core/PanelStruct.h"
#include "solar/ClimateTable.h"

#include <string>

// Irradiance on the tilted plane [W/m2] from the horizontal beam and diffuse values of the
// hour: beam x cos(incidence) / sin(altitude) (0 with the sun behind the plane or below the
// horizon), diffuse x (1 + cos tilt) / 2, and the ground's reflection of the horizontal global
// (beam + diffuse) x albedo x (1 - cos tilt) / 2. Never negative. The hour's reflected column is
// not used: a request for the horizontal plane always delivers it as 0.
double CalculateTotalTiltedIrradiance(const HourlySunData& hourlyData, double panelTiltDeg,
                                      double panelAzimuthDeg, double groundAlbedo);

// The climate line of a sun-path date ("YYYY-MM-DD") and time ("HH:MM"); -1 in all three
// components when the table has no line for the hour (or no table is given).
mx::solar::IrradianceComponents GetRealIrradianceForTime(const std::string& date, const std::string& time,
                                                         const mx::solar::ClimateTable* TS);

// Splits seconds into whole hours, minutes, seconds and milliseconds.
void DecodeHMS(double t, int& h, int& m, int& s, int& ms);

namespace mx::solar
{

// Ground albedo of the irradiance model.
constexpr double kGroundAlbedo = 0.2;

// CalculateTotalTiltedIrradiance with the incidence angle theta [deg] already known.
double tiltedIrradiance(const HourlySunData& hourlyData, double panelTiltDeg, double theta,
                        double groundAlbedo);

// The sines and cosines tiltedIrradiance takes: of an hour (sun altitude and incidence angle,
// the same for every panel of one tilt and azimuth) and of a panel's tilt. Angles [deg].
struct HourAngles
{
    double sinAltitude = 0, cosIncidence = 0;
};
HourAngles hourAngles(double altitudeDeg, double theta);
double tiltCosine(double panelTiltDeg);

// tiltedIrradiance with its sines and cosines already known (the same result to the bit).
double tiltedIrradiance(const HourlySunData& hourlyData, double theta, const HourAngles& angles,
                        double cosTilt, double groundAlbedo);

// Panel power [kW]: the module table's value, taken as watts when above 100.
double panelPowerKw(const PANEL& panel);

// What the energy computation takes from a panel.
struct PanelConstants
{
    double area_m2 = 0;         // Length x Width
    double efficiency = 0;      // fraction; a stored value above 1 is a percentage
    double power_kW = 0;        // panelPowerKw
    double tempCoefficient = 0; // per deg C (-0.35 %/deg C gives -0.0035)
    double noct_C = 0;
};
PanelConstants panelConstants(const PANEL& panel);

} // namespace mx::solar
