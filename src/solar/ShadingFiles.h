#pragma once
// The shading file of a panel ("_Shading.CSV": one line per direct-sun hour) and the reuse of
// an earlier run's results. A panel whose centre lies within 2 m of the centre its shading file
// holds (and at most 0.3 m above or below it) takes its results from that file instead of
// casting its rays again, unless its tilt, azimuth or module or the climate file (path, size and
// time) changed since: those are kept in a small companion file ("_Shading.key") beside it.

#include "core/PanelStruct.h"
#include "solar/ShadingCore.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Splits a line the way a string list reads delimited text with "," and non-strict delimiting:
// a field ends at a comma, a blank or a control character; blanks around fields are skipped; a
// field in double quotes may hold commas and blanks; an empty field between two commas, or
// after a final comma, counts.
std::vector<std::string> ParseCSVLine(const std::string& line);

// Text of an in-memory point cache key, "%.2f_%.2f_%.2f_%d".
std::string MakeCacheKey(double x, double y, double z, int sunHour);
// Three-dimensional distance below the tolerance (strictly).
bool PointsAreClose(double x1, double y1, double z1, double x2, double y2, double z2, double tolerance);

namespace mx::solar
{

constexpr const char* kShadingHeader =
    "Date,Local Time,Altitude,Azimuth,Incident_Angle,IAM_Factor,GetObstruction_Result,Obstruction_Distance,"
    "PVGIS_Irradiance,Energy,Total_energy,Panel_X,Panel_Y,Panel_Z,Direct_Sun_Hours,Shading_Points,"
    "Shading_Loss_Percent";

// The panel's files in the shading folder: the name of its Collada file without folder and
// extension + "_Shading.CSV", "_Shading.dae" and "_Shading.key".
std::string shadingCsvPath(const std::string& shadingFolder, const PANEL& panel);
std::string shadingDaePath(const std::string& shadingFolder, const PANEL& panel);
std::string shadingKeyPath(const std::string& shadingCsvPath);

// The shading file's text: the header and one line per row (LF line ends).
std::string shadingFileText(const PANEL& panel, const std::vector<SunHours>& sun,
                            const std::vector<HourRow>& rows);

// The start of the shading file's line of each analysed hour of one tilt and azimuth: date,
// time, altitude, azimuth, incidence angle and IAM factor, the same for every panel of it.
struct ShadingLineStarts
{
    std::vector<int> entries;        // the analysed hours' sun-path entries
    std::string text;                // every start, one after the other
    std::vector<std::uint32_t> ends; // where each start ends in text
};
ShadingLineStarts shadingLineStarts(const std::vector<SunHours>& sun, const AnalysedHours& hours);

// Appends the shading file's text to out (its capacity is reused); starts (may be null) are
// those of the panel's tilt and azimuth and are used when the rows are their hours.
void appendShadingFileText(std::string& out, const PANEL& panel, const std::vector<SunHours>& sun,
                           const std::vector<HourRow>& rows, const ShadingLineStarts* starts);

// What besides the panel decides whether its earlier results may be reused.
struct RunIdentity
{
    std::string climate; // climateFileIdentity() of the climate file, or "none"
};

// How far a panel's centre may lie from the one of its shading file and keep its results [m]:
// in all, and up or down alone.
constexpr double kReuseTolerance_m = 2.0;
constexpr double kReuseHeightTolerance_m = 0.3;
// A reused panel's shading loss is its energy x its shading share x (1 - f) / f.
constexpr double kShadeLossFactor = 0.8;

// "path|size|modification time" of a file; "none" when path is empty or the file is missing.
std::string climateFileIdentity(const std::string& path);

// The companion file's text for a fresh result: the panel's tilt, azimuth and module and the
// climate file it was computed with.
std::string reuseKeyText(const PANEL& panel, const RunIdentity& identity);

// Rebuilds r from the panel's shading file of an earlier run when the file's centre is near
// enough to the panel's and its companion file names this panel's tilt, azimuth and module and
// this run's climate file; false (r untouched) otherwise. The energies, shaded and direct-sun
// hours come from the file's lines; the shading loss is the energy x the shading share x 0.25
// (kShadeLossFactor), not the fresh computation's. log receives the lines of the comprehensive
// log, among them the reason a file is not reused.
bool reuseShadingResults(const std::string& csvPath, const PANEL& panel, const AnalysisOptions& options,
                         const RunIdentity& identity, CombinedPanelResults& r, std::string& log);

// An in-memory cache of single ray results keyed by point and sun hour; lookups also accept a
// point closer than 0.2 m at the same hour among the last 100 entries. Not thread-safe.
struct ShadingPointCache
{
    double x = 0, y = 0, z = 0;
    int sunHourIndex = -1;
    bool isShaded = false;
};

class PointCache
{
public:
    bool find(double x, double y, double z, int sunHour, bool& isShaded) const;
    void store(double x, double y, double z, int sunHour, bool isShaded);
    void clear() { m_entries.clear(); }
    size_t size() const { return m_entries.size(); }
    bool enabled = true;

private:
    std::map<std::string, ShadingPointCache> m_entries;
};

} // namespace mx::solar
