/*
 * Works out where the sun stands for a site and year, narrows that to the hours a tilted panel can
 * see, and writes and reads the result as CSV. It goes in two stages: SiteSunTable computes every
 * UTC hour once and keeps the sunlit ones with the start of their file line already formatted,
 * then panelSunPath adds the incidence angle and IAM factor for one panel. The entries hold angles
 * rounded as in the file, so a run sees the same altitude and azimuth from memory as from
 * readSunPathFile.
 */
#include "solar/SunPath.h"

#include "core/SunPosition.h"
#include "platform/AtomicWrite.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/ModelState.h"
#include "core/Numbers.h"

#include <cmath>
#include <cstring>
#include <fstream>

namespace
{

constexpr double kPi = 3.14159265358979323846;

double toRad(double deg)
{
    return deg * kPi / 180.0;
}

void logLine(const std::string& text)
{
    if (SunGlobalLogfile)
        std::fputs(text.c_str(), SunGlobalLogfile);
}

// A number as the file writes it ("%.2f") and as a reader gets it back.
double asWrittenTwoDecimals(double value, std::string& text)
{
    // 45.678 becomes the text "45.68" and then the number 45.68; text keeps the written form for
    // the caller.
    text.clear();
    mx::core::appendFixed(text, value, 2);
    return mx::core::leadingNumber(text, 0.0);
}

} // namespace

Vec3 SunDirection(double altitudeDeg, double azimuthDeg)
{
    const double altitude = std::fmax(-90.0, std::fmin(90.0, altitudeDeg));
    double azimuth = azimuthDeg;
    // Brings the azimuth into 0 to below 360: -30 becomes 330, and 725 becomes 5.
    while (azimuth < 0)
        azimuth += 360.0;
    while (azimuth >= 360.0)
        azimuth -= 360.0;
    const double alt = toRad(altitude), az = toRad(azimuth);
    // Azimuth 0 points to +y (north) and 90 to +x (east), so sine goes with x and cosine with y.
    return Normalize({std::cos(alt) * std::sin(az), std::cos(alt) * std::cos(az), std::sin(alt)});
}

Vec3 Normalize(const Vec3& v)
{
    const double l = length(v);
    return l < 1e-10 ? Vec3{0, 0, 1} : Vec3{v.x / l, v.y / l, v.z / l};
}

void GenerateSunPositionData(double latitude, double longitude, int year, double panelTilt,
                             double panelAzimuth, const std::string& fileName)
{
    logLine("Generating sun position data: " + fileName + "\n");
    const mx::solar::SiteSunTable site(latitude, longitude, year);
    const mx::solar::PanelSunPath path = mx::solar::panelSunPath(site, panelTilt, panelAzimuth);
    std::string error;
    if (!mx::platform::writeAtomically(fileName, path.fileText, error))
    {
        logLine("ERROR: Cannot create sun position file\n");
        return;
    }
    logLine("Sun position data generated: " + std::to_string(path.entries.size()) + " entries\n");
}

namespace mx::solar
{

SiteSunTable::SiteSunTable(double latitude, double longitude, int year)
    : m_latitude(latitude), m_longitude(longitude), m_year(year)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // More than half of the year's 8760 hours, so the table seldom has to grow while it is filled.
    m_hours.reserve(4800);
    std::string altText, azText, prefix;
    for (int month = 1; month <= 12; ++month)
    {
        const int days = kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
        for (int day = 1; day <= days; ++day)
            for (int hour = 0; hour < 24; ++hour)
            {
                Hour h{};
                DoSunPosition(year, month, day, hour, latitude, longitude, &h.altitude, &h.azimuth);
                // Written as a negation so that a NaN altitude is dropped too; a sun exactly on
                // the horizon does not count.
                if (!(h.altitude > 0))
                    continue;
                // Only the entry is rounded. h.altitude and h.azimuth keep full precision for
                // IncidentAngle, so an altitude of 0.004 passes the test above and is still
                // written as 0.00.
                h.entry.altitude = asWrittenTwoDecimals(h.altitude, altText);
                h.entry.azimuth = asWrittenTwoDecimals(h.azimuth, azText);
                const std::string date = mx::platform::format("%04d-%02d-%02d", year, month, day);
                const std::string time = mx::platform::format("%02d:00", hour);
                // h starts zeroed and at most size - 1 characters are copied, so date and time
                // stay zero-terminated.
                std::memcpy(h.entry.date, date.data(), std::min(date.size(), sizeof h.entry.date - 1));
                std::memcpy(h.entry.time, time.data(), std::min(time.size(), sizeof h.entry.time - 1));
                h.entry.Year = year;
                h.entry.Month = month;
                h.entry.Day = day;
                h.entry.Hour = hour;
                // For example "2023-06-21,12:00,45.68,180.00,", which is 30 characters and fits
                // the 48 of Hour::prefix. Readers must use prefixLength rather than look for a
                // terminator.
                prefix = std::string(h.entry.date) + "," + h.entry.time + "," + altText + "," + azText + ",";
                h.prefixLength = static_cast<int>(std::min(prefix.size(), sizeof h.prefix));
                std::memcpy(h.prefix, prefix.data(), h.prefixLength);
                m_hours.push_back(h);
            }
    }
}

PanelSunPath panelSunPath(const SiteSunTable& site, double panelTilt, double panelAzimuth)
{
    PanelSunPath path;
    // A typical line needs up to 43 characters: 30 for the prefix, 6 for the angle with its comma
    // and 7 for the factor with its line end.
    path.fileText.reserve(site.hours().size() * 48 + 64);
    path.fileText.append(kSunPathHeader).push_back('\n');
    path.entries.reserve(site.hours().size());
    for (const SiteSunTable::Hour& h : site.hours())
    {
        const double theta = IncidentAngle(panelTilt, panelAzimuth, h.altitude, h.azimuth);
        // Exactly 90 degrees is kept; the negated test also drops a NaN angle. Text and entry are
        // added together below, so file lines and entries stay in step.
        if (!(theta <= 90.0))
            continue;
        path.fileText.append(h.prefix, h.prefixLength);
        mx::core::appendFixed(path.fileText, theta, 2);
        path.fileText.push_back(',');
        mx::core::appendFixed(path.fileText, IAMFactor(theta), 4);
        path.fileText.push_back('\n');
        path.entries.push_back(h.entry);
    }
    return path;
}

std::string sunPathFileName(const std::string& workFolder, const PANEL& panel)
{
    // strnlen bounds the read in case the name fills its array without a terminator.
    std::string name(panel.Name, strnlen(panel.Name, sizeof panel.Name));
    for (char& c : name)
        if (c == '/' || c == '\\')
            c = '_';
    return platform::withTrailingSlash(workFolder) + "Panel_" + name + "_Sun.csv";
}

namespace
{

// "%15[^,],%15[^,],%lf,%lf": date, time, altitude, azimuth of a sun-path line.
bool parseSunPathLine(std::string_view line, SunHours& entry)
{
    // An empty date or time is refused, as the scan pattern would need at least one character for
    // each.
    const size_t c1 = line.find(',');
    if (c1 == std::string_view::npos || c1 == 0)
        return false;
    const size_t c2 = line.find(',', c1 + 1);
    if (c2 == std::string_view::npos || c2 == c1 + 1)
        return false;
    double angles[2]; // altitude, azimuth
    // Both angles must parse; the incidence angle and IAM factor that follow are not looked at.
    if (core::scanPattern(line.substr(c2 + 1), "%lf,%lf", angles, 2) < 2)
        return false;
    const double altitude = angles[0], azimuth = angles[1];
    const std::string_view date = line.substr(0, std::min<size_t>(c1, 15));
    const std::string_view time = line.substr(c1 + 1, std::min<size_t>(c2 - c1 - 1, 15));
    std::memset(entry.date, 0, sizeof entry.date);
    std::memset(entry.time, 0, sizeof entry.time);
    std::memcpy(entry.date, date.data(), date.size());
    std::memcpy(entry.time, time.data(), time.size());
    entry.altitude = altitude;
    entry.azimuth = azimuth;
    return true;
}

} // namespace

bool readSunPathFile(const std::string& fileName, std::vector<SunHours>& entries, std::string& error)
{
    entries.clear();
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
    {
        error = "Could not open sun CSV " + fileName;
        return false;
    }
    std::string line;
    // The first line is dropped without a look at its content, so a file without a header loses
    // its first entry.
    std::getline(in, line); // the header
    // A leap year has 8784 hours, so the cap of 9000 does not cut a full year. Lines that do not
    // parse are skipped and do not count towards it.
    while (std::getline(in, line) && entries.size() < 9000)
    {
        // The parser fills only date, time, altitude and azimuth; the other members keep what
        // SunHours{} gives them.
        SunHours entry{};
        if (parseSunPathLine(line, entry))
            entries.push_back(entry);
    }
    if (entries.empty())
    {
        error = "No valid sun positions parsed";
        return false;
    }
    return true;
}

} // namespace mx::solar
