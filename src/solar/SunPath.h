#pragma once
// Sun directions and a panel's sun path for one year: one line for every UTC hour in which the
// sun is above the horizon and in front of the panel. The sun's position itself comes from
// core/SunPosition.h. Angles [deg]; azimuths clockwise from north.

#include "core/PanelStruct.h"

#include <cstdio>
#include <string>
#include <vector>

// Unit vector towards the sun (x east, y north, z up); the altitude is limited to -90..90.
Vec3 SunDirection(double altitudeDeg, double azimuthDeg);

// The vector scaled to length 1; (0, 0, 1) for a vector shorter than 1e-10.
Vec3 Normalize(const Vec3& v);

// Writes the sun-path file of a panel at the site for the year (header
// "Date,Local Time,Altitude,Azimuth,Incident_Angle,IAM_Factor", LF line ends). A file that
// cannot be written leaves the previous one in place; the comprehensive log says why.
void GenerateSunPositionData(double latitude, double longitude, int year, double panelTilt,
                             double panelAzimuth, const std::string& fileName);

namespace mx::solar
{

// The sun's position for every UTC hour of a year at one site with the sun above the horizon,
// computed once and shared by every panel of a run (read-only afterwards, so any thread may
// use it).
class SiteSunTable
{
public:
    SiteSunTable(double latitude, double longitude, int year);

    struct Hour
    {
        double altitude, azimuth; // as computed
        SunHours entry;           // as a reader of the sun-path file sees it (2 decimals)
        char prefix[48];          // "YYYY-MM-DD,HH:00,alt,az," of the file line
        int prefixLength;
    };
    const std::vector<Hour>& hours() const { return m_hours; }
    double latitude() const { return m_latitude; }
    double longitude() const { return m_longitude; }
    int year() const { return m_year; }

private:
    double m_latitude, m_longitude;
    int m_year;
    std::vector<Hour> m_hours;
};

// A panel's sun path: the text of its sun-path file and the entries a reader of that file gets,
// in chronological order (sun above the horizon and incidence angle at most 90).
struct PanelSunPath
{
    std::string fileText;
    std::vector<SunHours> entries;
};
PanelSunPath panelSunPath(const SiteSunTable& site, double panelTilt, double panelAzimuth);

// Header line of the sun-path file, without its line end.
constexpr const char* kSunPathHeader = "Date,Local Time,Altitude,Azimuth,Incident_Angle,IAM_Factor";

// The sun-path file of a panel in the work folder: "Panel_" + name with "/" replaced by "_" +
// "_Sun.csv" (no other folder separators survive in the name).
std::string sunPathFileName(const std::string& workFolder, const PANEL& panel);

// Reads a sun-path file: every data line whose date, time, altitude and azimuth parse (all of
// the year, up to the table's size). False, with error set, when the file cannot be read or
// holds no usable line.
bool readSunPathFile(const std::string& fileName, std::vector<SunHours>& entries, std::string& error);

} // namespace mx::solar
