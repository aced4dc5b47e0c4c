#pragma once
// The sun's position from a low-precision solar ephemeris: the low-accuracy solar coordinates of
// J. Meeus, "Astronomical Algorithms", ch. 25, Greenwich mean sidereal time as in its ch. 12,
// and an atmospheric refraction correction. Angles [deg]; azimuths clockwise from north; hours
// are UTC hours of the day (fractions allowed). Stateless; safe on any thread.

// Gregorian leap-year rule.
bool IsLeapYear(int year);

// Julian date of a calendar date and UTC hour.
double CalculateJulianDate(int year, int month, int day, double hour);

// Apparent solar altitude (refraction included) and azimuth at the site; latitude north and
// longitude east positive.
void DoSunPosition(int year, int month, int day, double hour, double latitude, double longitude,
                   double* altitude, double* azimuth);

// Angle between the sun's direction and the normal of a plane of the given tilt facing azimuth;
// 0 to 180.
double IncidentAngle(double tilt, double azimuth, double solarAltitude, double solarAzimuth);

// Incidence-angle modifier: 1 up to 60, falling linearly to 0 at 90, 0 beyond.
double IAMFactor(double incidentAngle);
