/*
 * Writes a panel's hourly shading results as CSV text and reads such a file back so that an
 * unchanged panel need not be computed again. For reuse, the companion key is compared first, then
 * the CSV lines are summed into EnergyTotals, and fillResults turns those into the panel's
 * results. Writer and reader are tied together: the column order of appendShadingFileText is the
 * one totalsFromShadingFile indexes, and keyLines serves both the writing and the checking of the
 * key. PointCache stands apart from the files and keeps single ray results in memory.
 */
#include "solar/ShadingFiles.h"

#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "solar/Irradiance.h"
#include "core/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

std::vector<std::string> ParseCSVLine(const std::string& line)
{
    std::vector<std::string> fields;
    // The cast keeps bytes above 127, as in UTF-8 text, from counting as blanks where char is
    // signed. NUL is left out because it ends the line.
    const auto blank = [](char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; };
    size_t p = 0;
    const size_t n = line.size();
    while (p < n && blank(line[p]))
        ++p;
    // Each pass takes one field and the comma after it. In "a,,b" the second pass starts on a
    // comma, takes nothing and so yields the empty middle field. Without a comma, "a b" still
    // gives two fields.
    while (p < n && line[p] != '\0')
    {
        std::string field;
        if (line[p] == '"')
        {
            // A quoted field; a doubled quote stands for one.
            ++p;
            // A quote that is never closed takes the rest of the line as its field.
            while (p < n)
            {
                if (line[p] == '"')
                {
                    if (p + 1 < n && line[p + 1] == '"')
                    {
                        field.push_back('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                field.push_back(line[p++]);
            }
        }
        else
        {
            const size_t start = p;
            while (p<n&& static_cast<unsigned char>(line[p])> ' ' && line[p] != ',')
                ++p;
            field.assign(line, start, p - start);
        }
        fields.push_back(std::move(field));
        while (p < n && blank(line[p]))
            ++p;
        if (p < n && line[p] == ',')
        {
            // The loop ends with the line and would not see the field after the last comma, so it
            // is added here: "a," gives "a" and an empty field.
            if (p + 1 == n)
                fields.emplace_back(); // a final comma adds an empty field
            do
                ++p;
            while (p < n && blank(line[p]));
        }
    }
    return fields;
}

std::string MakeCacheKey(double x, double y, double z, int sunHour)
{
    // Rounding to centimetres lets nearly equal points share a key: x = 1.001 and x = 1.004 both
    // give "1.00". The hour keeps results of different sun positions apart.
    return mx::platform::format("%.2f_%.2f_%.2f_%d", x, y, z, sunHour);
}

bool PointsAreClose(double x1, double y1, double z1, double x2, double y2, double z2, double tolerance)
{
    const double d = std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2) + (z1 - z2) * (z1 - z2));
    return d < tolerance;
}

namespace mx::solar
{
namespace
{

std::string fileStem(const PANEL& panel)
{
    // Filename is a fixed array; strnlen keeps the read inside it even when no terminator is
    // found.
    std::string name =
        platform::fileNameOf(std::string(panel.Filename, strnlen(panel.Filename, sizeof panel.Filename)));
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

// The key's lines that must match, by name: the panel's orientation and module and the climate
// file. Files of an earlier build carry further lines (variant, sun path, scene, centre and
// totals), which are not compared.
std::vector<std::string> keyLines(const PANEL& panel, const RunIdentity& identity)
{
    const std::string moduleType(panel.ModuleType, strnlen(panel.ModuleType, sizeof panel.ModuleType));
    // Values are compared as this text, so a change below the printed precision does not count:
    // tilts 30.0001 and 30.0004 both give "Tilt=30.000". Changing a format or a name here makes
    // existing key files fail the comparison, and their panels are computed again.
    return {platform::format("Tilt=%.3f", panel.DTilt), platform::format("Azimuth=%.3f", panel.DAzimuth),
            "Module=" + moduleType +
                platform::format(";%d;%d;%.6g;%.6g;%.6g;%.6g;%.6g", panel.Length, panel.Width,
                                 panel.Efficiency, panel.PanelPowerratingKW, panel.NOCT_C,
                                 panel.TempCoeff_Pmax_PercentPercent, panel.BifacialFactor_Percent),
            "Climate=" + identity.climate};
}

// Only this beginning of the title line is compared; the number reuseKeyText puts after it is not.
constexpr const char* kKeyTitle = "Shading results ";

bool keyMatches(const std::vector<std::string>& keyFile, const PANEL& panel, const RunIdentity& identity)
{
    if (keyFile.empty() || keyFile.front().rfind(kKeyTitle, 0) != 0)
        return false;
    for (const std::string& expected : keyLines(panel, identity))
    {
        // The name keeps its "=", for example "Tilt=", so the line is found wherever it stands in
        // the file. The first line of that name then has to match in full.
        const std::string name = expected.substr(0, expected.find('=') + 1);
        const auto held = std::find_if(keyFile.begin(), keyFile.end(),
                                       [&](const std::string& line) { return line.rfind(name, 0) == 0; });
        if (held == keyFile.end() || *held != expected)
            return false;
    }
    return true;
}

// Totals of the shading file's lines; false when the file has no data line of 15 fields or its
// first one holds a centre too far from the panel's.
bool totalsFromShadingFile(const std::vector<std::string>& lines, const PANEL& panel, EnergyTotals& t,
                           std::string& log)
{
    if (lines.size() < 2)
        return false;
    const std::vector<std::string> first = ParseCSVLine(lines[1]);
    if (first.size() < 15)
        return false;
    // Fields 11 to 13 are the panel's centre. The writer repeats it on every line, so the first
    // data line is enough to decide.
    const double cx = mx::core::leadingNumber(first[11], 0), cy = mx::core::leadingNumber(first[12], 0),
                 cz = mx::core::leadingNumber(first[13], 0);
    const double dx = panel.CenterPoint.X - cx, dy = panel.CenterPoint.Y - cy, dz = panel.CenterPoint.Z - cz;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Height has its own, tighter limit: a panel moved 0.5 m sideways keeps its results, one
    // raised by 0.4 m does not, though both are within 2 m.
    if (distance > kReuseTolerance_m || std::abs(dz) > kReuseHeightTolerance_m)
    {
        log +=
            platform::format("Position changed by %.2fm (tolerance: %.2fm)\n", distance, kReuseTolerance_m);
        return false;
    }
    log += platform::format("LoadResultsFromCSV: Processing %zu lines\n", lines.size());
    for (size_t i = 1; i < lines.size(); ++i)
    {
        const std::vector<std::string> f = ParseCSVLine(lines[i]);
        if (f.size() < 15)
        {
            log += platform::format("  WARNING: Line %zu has only %zu fields (need 15+)\n", i, f.size());
            continue;
        }
        const double energy = mx::core::leadingNumber(f[9], 0);
        // The annual energy and the direct-sun hours are overwritten by each line, so the last
        // line with enough fields decides them. The energy of field 9 is instead added up by month
        // below.
        t.annual = mx::core::leadingNumber(f[10], 0);
        t.directSunHours = static_cast<int>(mx::core::leadingNumber(f[14], 0));
        const bool obstructed = f[6] == "OBSTRUCTED";
        double date[3]; // year, month, day
        // All three numbers must be read; otherwise month 0 leads to the warning. Such a line adds
        // nothing to the months or the shaded hours, but its totals above have already been taken.
        const int month = core::scanPattern(f[0], "%d-%d-%d", date, 3) == 3 ? static_cast<int>(date[1]) : 0;
        if (month >= 1 && month <= 12)
        {
            // A line dated 2023-07-14 with energy 0.5 and OBSTRUCTED adds 0.5 to monthlyEnergy[6]
            // and 1 each to monthlyDirect[6], monthlyShaded[6] and shadedHours.
            t.monthlyEnergy[month - 1] += energy;
            t.monthlyDirect[month - 1] += 1;
            t.monthlyShaded[month - 1] += obstructed;
            t.shadedHours += obstructed;
        }
        else
            log += "  WARNING: Failed to parse date '" + f[0] + "' on line " + std::to_string(i) + "\n";
    }
    return true;
}

} // namespace

std::string shadingCsvPath(const std::string& shadingFolder, const PANEL& panel)
{
    return platform::withTrailingSlash(shadingFolder) + fileStem(panel) + "_Shading.CSV";
}

std::string shadingDaePath(const std::string& shadingFolder, const PANEL& panel)
{
    return platform::withTrailingSlash(shadingFolder) + fileStem(panel) + "_Shading.dae";
}

std::string shadingKeyPath(const std::string& shadingCsvPath)
{
    // Derived from the CSV path, so the key always lies beside the file it describes.
    return platform::changeExtension(shadingCsvPath, ".key");
}

namespace
{

// "date,time,altitude,azimuth,incidence,IAM" of a shading file line.
void appendLineStart(std::string& out, const SunHours& h, double incidence, double iam)
{
    // Ends without a comma because the text that follows begins with one. Direct writing and
    // shadingLineStarts both come through here, which keeps their output identical.
    out += h.date;
    out += ',';
    out += h.time;
    out += ',';
    mx::core::appendFixed(out, h.altitude, 2);
    out += ',';
    mx::core::appendFixed(out, h.azimuth, 2);
    out += ',';
    mx::core::appendFixed(out, incidence, 2);
    out += ',';
    mx::core::appendFixed(out, iam, 4);
}

} // namespace

std::string shadingFileText(const PANEL& panel, const std::vector<SunHours>& sun,
                            const std::vector<HourRow>& rows)
{
    std::string out;
    appendShadingFileText(out, panel, sun, rows, nullptr);
    return out;
}

ShadingLineStarts shadingLineStarts(const std::vector<SunHours>& sun, const AnalysedHours& hours)
{
    // The starts are formatted once and can then be copied for each panel of the same tilt and
    // azimuth. With starts of 40 and 42 characters, ends holds 40 and 82, and the second start is
    // the range from 40 to 82. The incidence and iam lists must run parallel to entries.
    ShadingLineStarts starts;
    starts.entries = hours.entries;
    starts.text.reserve(hours.entries.size() * 48);
    starts.ends.reserve(hours.entries.size());
    for (size_t a = 0; a < hours.entries.size(); ++a)
    {
        appendLineStart(starts.text, sun[static_cast<size_t>(hours.entries[a])], hours.incidence[a],
                        hours.iam[a]);
        starts.ends.push_back(static_cast<std::uint32_t>(starts.text.size()));
    }
    return starts;
}

void appendShadingFileText(std::string& out, const PANEL& panel, const std::vector<SunHours>& sun,
                           const std::vector<HourRow>& rows, const ShadingLineStarts* starts)
{
    // The starts fit when they are of the very hours of the rows.
    if (starts && !std::equal(rows.begin(), rows.end(), starts->entries.begin(), starts->entries.end(),
                              [](const HourRow& row, int entry) { return row.entry == entry; }))
        starts = nullptr;
    out.reserve(out.size() + rows.size() * 150 + 256);
    out += kShadingHeader;
    out += '\n';
    std::string centre;
    // The centre is the same on every line, so it is formatted once, each value with its leading
    // comma.
    for (double v : {panel.CenterPoint.X, panel.CenterPoint.Y, panel.CenterPoint.Z})
    {
        centre += ',';
        mx::core::appendFixed(centre, v, 3);
    }
    for (size_t k = 0; k < rows.size(); ++k)
    {
        const HourRow& row = rows[k];
        if (starts)
        {
            // A start begins where the one before it ends; the first begins at 0.
            const std::uint32_t from = k > 0 ? starts->ends[k - 1] : 0;
            out.append(starts->text.data() + from, starts->ends[k] - from);
        }
        else
            appendLineStart(out, sun[row.entry], row.incidence, row.iam);
        // Both forms fill two columns, result and distance, so the later columns keep their
        // places. The reader counts shaded hours by the exact word OBSTRUCTED.
        out += row.shaded ? ",OBSTRUCTED,0.00," : ",CLEAR,N/A,";
        mx::core::appendFixed(out, row.climateIrradiance, 2);
        out += ',';
        // Energy, total, centre and direct-sun hours must stay columns 9, 10, 11 to 13 and 14,
        // counted from 0, since totalsFromShadingFile reads them by position.
        mx::core::appendFixed(out, row.energy, 6);
        out += ',';
        mx::core::appendFixed(out, row.total, 6);
        out += centre;
        out += ',';
        mx::core::appendInteger(out, row.directSunHours);
        out += ',';
        mx::core::appendInteger(out, row.shadedPoints);
        out += '/';
        mx::core::appendInteger(out, row.processedPoints);
        out += ',';
        mx::core::appendFixed(out, row.loss, 1);
        out += '\n';
    }
}

std::string climateFileIdentity(const std::string& path)
{
    if (path.empty())
        return "none";
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // Any failure to read the size or time counts as no file, so the run goes on without an
    // exception.
    if (ec)
        return "none";
    const auto time = std::filesystem::last_write_time(path, ec);
    if (ec)
        return "none";
    // The time is a raw clock count, meant only to be compared for equality. Saving the file again
    // changes it even when the content is the same, and earlier results are then not reused.
    return path + "|" + std::to_string(size) + "|" + std::to_string(time.time_since_epoch().count());
}

std::string reuseKeyText(const PANEL& panel, const RunIdentity& identity)
{
    std::string text = std::string(kKeyTitle) + "2\n";
    for (const std::string& line : keyLines(panel, identity))
        text += line + "\n";
    return text;
}

bool reuseShadingResults(const std::string& csvPath, const PANEL& panel, const AnalysisOptions& options,
                         const RunIdentity& identity, CombinedPanelResults& r, std::string& log)
{
    // The key is checked before the CSV file is read, so a changed panel costs only the small
    // file.
    const std::vector<std::string> keyFile = platform::readTextLines(shadingKeyPath(csvPath));
    if (!keyMatches(keyFile, panel, identity))
    {
        // A key file that is absent or empty is no mismatch worth logging; there is simply nothing
        // to reuse.
        if (!keyFile.empty())
            log += "Shading results were made for another tilt, azimuth, module or climate file\n";
        return false;
    }
    // The sums go into a local first, so that r is still untouched if the file is refused.
    EnergyTotals t;
    if (!totalsFromShadingFile(platform::readTextLines(csvPath), panel, t, log))
        return false;
    t.unshaded = t.annual; // the file does not hold the energy without shade
    fillResults(panel, t, options, r);
    // This must follow fillResults, as the shading share is read from r. With 800 kWh and a share
    // of 10 %, the loss is 800 x 0.1 x 0.2 / 0.8 = 20 kWh.
    const double loss =
        t.annual * r.shading.Shading_Percent / 100 * (1 - kShadeLossFactor) / kShadeLossFactor;
    r.shading.energyLossKwh = r.Shadingloss_kWh = loss;
    // The loss is set against the energy without it: 20 of 820 kWh is about 2.4 %. A panel with no
    // energy gets 0 instead of a division by zero.
    r.ShadingLoss_Percent = t.annual + loss > 0 ? 100 * loss / (t.annual + loss) : 0;
    log +=
        platform::format("LoadResultsFromCSV complete: %.1f kWh, %d shaded hours\n", t.annual, t.shadedHours);
    log += "Monthly energy breakdown:\n";
    static const char* const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int m = 0; m < 12; ++m)
        log += platform::format("  %s: Mono=%.1f kWh, Bifacial=%.1f kWh\n", kMonths[m],
                                r.monthlyEnergyMonofacial[m], r.monthlyEnergyBifacial[m]);
    return true;
}

bool PointCache::find(double x, double y, double z, int sunHour, bool& isShaded) const
{
    if (!enabled)
        return false;
    // The cheap lookup by rounded key comes first; only a miss leads to the scan by distance. When
    // both fail, isShaded keeps the caller's value.
    const auto exact = m_entries.find(MakeCacheKey(x, y, z, sunHour));
    if (exact != m_entries.end())
    {
        isShaded = exact->second.isShaded;
        return true;
    }
    int looked = 0;
    // Entries of other hours count towards the 100 as well, which bounds the cost of a miss
    // however large the cache is.
    for (auto it = m_entries.rbegin(); it != m_entries.rend() && looked < 100; ++it, ++looked)
    {
        const ShadingPointCache& e = it->second;
        if (e.sunHourIndex == sunHour && PointsAreClose(x, y, z, e.x, e.y, e.z, 0.2))
        {
            isShaded = e.isShaded;
            return true;
        }
    }
    return false;
}

void PointCache::store(double x, double y, double z, int sunHour, bool isShaded)
{
    if (!enabled)
        return;
    // A point with the same rounded key replaces the earlier entry. The coordinates are stored
    // unrounded for the distance test in find.
    m_entries[MakeCacheKey(x, y, z, sunHour)] = {x, y, z, sunHour, isShaded};
    // The 50001st entry triggers the removal of the first 10000 in key order, leaving 40001.
    // Removing many at once keeps this from happening on every store.
    if (m_entries.size() > 50000)
    {
        auto end = m_entries.begin();
        std::advance(end, 10000);
        m_entries.erase(m_entries.begin(), end);
    }
}

} // namespace mx::solar
