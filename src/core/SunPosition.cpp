/*
 * Computes the sun's altitude and azimuth for a UTC moment and a site, and from them how squarely
 * the sun meets a tilted plane. DoSunPosition turns the calendar date into a day number, derives
 * the sun's ecliptic position, converts it to right ascension and declination, and then uses
 * sidereal time to reach the local horizon. Its two results are what IncidentAngle takes as
 * solarAltitude and solarAzimuth, and IAMFactor accepts the resulting angle. Interfaces speak
 * degrees, while the trigonometry runs in radians, so values pass through toRad and toDeg.
 */
#include "core/SunPosition.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr double kPi = 3.14159265358979323846;

double toRad(double deg)
{
    return deg * kPi / 180.0;
}

double toDeg(double rad)
{
    return rad * 180.0 / kPi;
}

// Brings an angle into 0..360 by whole turns.
double reduceTurns(double deg)
{
    // Exactly 360 is left as it stands, so the range is closed at both ends; -30 becomes 330 and
    // 725 becomes 5.
    while (deg > 360.0)
        deg -= 360.0;
    while (deg < 0.0)
        deg += 360.0;
    return deg;
}

} // namespace

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

double CalculateJulianDate(int year, int month, int day, double hour)
{
    // January and February count as months 13 and 14 of the year before, which puts the leap day
    // at the end of the counted year.
    if (month <= 2)
    {
        year -= 1;
        month += 12;
    }
    const double a = std::floor(year / 100.0);
    const double b = 2.0 - a + std::floor(a / 4.0);
    // For 2000-01-01 at 12 h the year is 1999 and the month 13, so a = 19 and b = -13: 2452653 +
    // 428 + 1 - 13 - 1524.5 + 0.5 = 2451545.0, the epoch at which t in DoSunPosition is zero.
    return std::floor(365.25 * (year + 4716)) + std::floor(30.6001 * (month + 1)) + day + b - 1524.5 +
           hour / 24.0;
}

void DoSunPosition(int year, int month, int day, double hour, double latitude, double longitude,
                   double* altitude, double* azimuth)
{
    const double jd = CalculateJulianDate(year, month, day, hour);
    const double t = (jd - 2451545.0) / 36525.0;

    const double meanLongitude = reduceTurns(280.46646 + 36000.76983 * t + 0.0003032 * t * t);
    const double meanAnomaly = reduceTurns(357.52911 + 35999.05029 * t - 0.0001537 * t * t);
    const double m_rad = toRad(meanAnomaly);
    const double centre = (1.914602 - 0.004817 * t - 0.000014 * t * t) * std::sin(m_rad) +
                          (0.019993 - 0.000101 * t) * std::sin(2 * m_rad) + 0.000289 * std::sin(3 * m_rad);
    const double trueLongitude = meanLongitude + centre;
    const double omega_rad = toRad(125.04 - 1934.136 * t);
    const double lambda_rad = toRad(trueLongitude - 0.00569 - 0.00478 * std::sin(omega_rad));
    double obliquity = 23.439291 - 0.0130042 * t - 1.6e-7 * t * t + 5.03e-7 * t * t * t;
    obliquity += 0.00256 * std::cos(omega_rad);
    const double epsilon_rad = toRad(obliquity);

    double rightAscension =
        toDeg(std::atan2(std::cos(epsilon_rad) * std::sin(lambda_rad), std::cos(lambda_rad)));
    if (rightAscension < 0)
        rightAscension += 360.0;
    const double declination_rad = std::asin(std::sin(epsilon_rad) * std::sin(lambda_rad));

    // fmod keeps the sign of its first argument, so dates before the epoch can give a negative
    // remainder, which the next step lifts by one turn.
    double gmst = std::fmod(280.46061837 + 360.98564736629 * (jd - 2451545.0) + 0.000387933 * t * t -
                                t * t * t / 38710000.0,
                            360.0);
    if (gmst < 0)
        gmst += 360.0;
    double localSidereal = gmst + longitude;
    while (localSidereal >= 360.0)
        localSidereal -= 360.0;
    double hourAngle = localSidereal - rightAscension;
    while (hourAngle >= 360.0)
        hourAngle -= 360.0;
    while (hourAngle < 0.0)
        hourAngle += 360.0;
    // Folded to -180..180, negative before the sun crosses the meridian: 350 becomes -10.
    if (hourAngle > 180.0)
        hourAngle -= 360.0;

    const double phi_rad = toRad(latitude);
    const double h_rad = toRad(hourAngle);
    const double altitude_rad = std::asin(std::sin(phi_rad) * std::sin(declination_rad) +
                                          std::cos(phi_rad) * std::cos(declination_rad) * std::cos(h_rad));
    double azimuthFromSouth =
        toDeg(std::atan2(std::sin(h_rad), std::cos(h_rad) * std::sin(phi_rad) -
                                              std::tan(declination_rad) * std::cos(phi_rad)));
    if (azimuthFromSouth < 0)
        azimuthFromSouth += 360.0;

    double refraction_deg = 0.0;
    // The cut-off also keeps the formula away from about -5.11 degrees, where the inner divisor
    // altitude_rad + 0.089186 is zero.
    if (toDeg(altitude_rad) > -0.575)
        refraction_deg = toDeg(0.0002967 / std::tan(altitude_rad + 0.00312536 / (altitude_rad + 0.089186)));

    // Either result pointer may be null when the caller wants only the other value.
    if (altitude)
        *altitude = toDeg(altitude_rad) + refraction_deg;
    if (azimuth)
    {
        // With the sun on the equator and an hour angle of -90, the angle from south is 270;
        // adding 180 gives 450, which wraps to 90, due east.
        double az = azimuthFromSouth + 180.0;
        if (az > 360.0)
            az -= 360.0;
        *azimuth = az;
    }
}

double IncidentAngle(double tilt, double azimuth, double solarAltitude, double solarAzimuth)
{
    const double alt_rad = toRad(solarAltitude);
    // The plane's normal stands 90 - tilt above the horizon, so c is the dot product of two unit
    // directions. Tilt 30 facing 180 with the sun at altitude 60, azimuth 180 gives c = 1 and an
    // angle of 0.
    const double elevation_rad = toRad(90.0 - tilt);
    const double c = std::sin(alt_rad) * std::sin(elevation_rad) +
                     std::cos(alt_rad) * std::cos(elevation_rad) * std::cos(toRad(solarAzimuth - azimuth));
    // Rounding can pass ±1, and acos would give NaN.
    return toDeg(std::acos(std::clamp(c, -1.0, 1.0)));
}

double IAMFactor(double incidentAngle)
{
    if (incidentAngle <= 60.0)
        return 1.0;
    // 75 degrees gives 1 - 15 / 30 = 0.5; both ends meet the neighbouring branches without a jump.
    if (incidentAngle <= 90.0)
        return 1.0 - (incidentAngle - 60.0) / 30.0;
    return 0.0;
}
