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
    const auto blank = [](char c) { return c != '\0' && static_cast<unsigned char>(c) <= ' '; };
    size_t p = 0;
    const size_t n = line.size();
    while (p < n && blank(line[p]))
        ++p;
    while (p < n && line[p] != '\0')
    {
        std::string field;
        if (line[p] == '"')
        {
            // A quoted field; a doubled quote stands for one.
            ++p;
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

// The centre may move this little between runs and keep its results [m]: the shading file
// writes it with millimetres.
constexpr double kReuseTolerance_m = 0.0015;

std::string fileStem(const PANEL& panel)
{
    std::string name =
        platform::fileNameOf(std::string(panel.Filename, strnlen(panel.Filename, sizeof panel.Filename)));
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

std::string numbers(const double* values, int count, const char* fmt)
{
    std::string out;
    for (int k = 0; k < count; ++k)
    {
        if (k)
            out += ';';
        out += platform::format(fmt, values[k]);
    }
    return out;
}

// The key lines: everything but the centre and the results.
std::string keyLines(const PANEL& panel, const std::string& sunKey, const AnalysisOptions& options,
                     const RunIdentity& identity)
{
    const std::string moduleType(panel.ModuleType, strnlen(panel.ModuleType, sizeof panel.ModuleType));
    std::string key = "Shading results 1\n";
    key += platform::format("Tilt=%.3f\nAzimuth=%.3f\n", panel.DTilt, panel.DAzimuth);
    key += "Module=" + moduleType +
           platform::format(";%d;%d;%.6g;%.6g;%.6g;%.6g;%.6g\n", panel.Length, panel.Width, panel.Efficiency,
                            panel.PanelPowerratingKW, panel.NOCT_C, panel.TempCoeff_Pmax_PercentPercent,
                            panel.BifacialFactor_Percent);
    key += platform::format("Variant=%s;%s;%s\n", options.onlyCenter ? "centre" : "five points",
                            options.optimizerType == 0 ? "string inverter" : "optimizer",
                            options.writeRayFile ? "rays" : "no rays");
    key += "Sun=" + sunKey + "\n";
    key += "Climate=" + identity.climate + "\n";
    key += "Scene=" + identity.scene + "\n";
    return key;
}

bool startsWith(const std::string& text, const char* prefix)
{
    return text.rfind(prefix, 0) == 0;
}

std::vector<double> readNumbers(std::string_view text)
{
    std::vector<double> values;
    while (true)
    {
        core::skipBlanks(text);
        const std::optional<double> v = core::scanNumber(text);
        if (!v)
            break;
        values.push_back(*v);
        if (!core::skipCharacter(text, ';') && !core::skipCharacter(text, ','))
            break;
    }
    return values;
}

// Totals of the shading file's lines; false when its first data line does not hold a centre
// near the panel's.
bool totalsFromShadingFile(const std::vector<std::string>& lines, const PANEL& panel, EnergyTotals& t,
                           std::string& log)
{
    if (lines.size() < 2)
        return false;
    const std::vector<std::string> first = ParseCSVLine(lines[1]);
    if (first.size() < 15)
        return false;
    const double cx = mx::core::leadingNumber(first[11], 0), cy = mx::core::leadingNumber(first[12], 0),
                 cz = mx::core::leadingNumber(first[13], 0);
    const double dx = panel.CenterPoint.X - cx, dy = panel.CenterPoint.Y - cy, dz = panel.CenterPoint.Z - cz;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (distance > kReuseTolerance_m)
    {
        log +=
            platform::format("Position changed by %.2fm (tolerance: %.2fm)\n", distance, kReuseTolerance_m);
        return false;
    }
    for (size_t i = 1; i < lines.size(); ++i)
    {
        const std::vector<std::string> f = ParseCSVLine(lines[i]);
        if (f.size() < 15)
        {
            log += platform::format("  WARNING: Line %zu has only %zu fields (need 15+)\n", i, f.size());
            continue;
        }
        const double energy = mx::core::leadingNumber(f[9], 0);
        t.annual = mx::core::leadingNumber(f[10], 0);
        t.directSunHours = static_cast<int>(mx::core::leadingNumber(f[14], 0));
        const bool obstructed = f[6] == "OBSTRUCTED";
        double date[3]; // year, month, day
        const int month = core::scanPattern(f[0], "%d-%d-%d", date, 3) == 3 ? static_cast<int>(date[1]) : 0;
        if (month >= 1 && month <= 12)
        {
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
    return platform::changeExtension(shadingCsvPath, ".key");
}

namespace
{

// "date,time,altitude,azimuth,incidence,IAM" of a shading file line.
void appendLineStart(std::string& out, const SunHours& h, double incidence, double iam)
{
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
            const std::uint32_t from = k > 0 ? starts->ends[k - 1] : 0;
            out.append(starts->text.data() + from, starts->ends[k] - from);
        }
        else
            appendLineStart(out, sun[row.entry], row.incidence, row.iam);
        out += row.shaded ? ",OBSTRUCTED,0.00," : ",CLEAR,N/A,";
        mx::core::appendFixed(out, row.climateIrradiance, 2);
        out += ',';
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

std::string sunPathFingerprint(const std::vector<SunHours>& sun)
{
    std::uint64_t hash = 1469598103934665603ull; // FNV-1a
    const auto mix = [&hash](const void* data, size_t size)
    {
        for (size_t k = 0; k < size; ++k)
        {
            hash ^= static_cast<const unsigned char*>(data)[k];
            hash *= 1099511628211ull;
        }
    };
    for (const SunHours& h : sun)
    {
        mix(h.date, strnlen(h.date, sizeof h.date));
        mix(h.time, strnlen(h.time, sizeof h.time));
        mix(&h.altitude, sizeof h.altitude);
        mix(&h.azimuth, sizeof h.azimuth);
    }
    return platform::format("%zu;%016llx", sun.size(), static_cast<unsigned long long>(hash));
}

std::string climateFileIdentity(const std::string& path)
{
    if (path.empty())
        return "none";
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec)
        return "none";
    const auto time = std::filesystem::last_write_time(path, ec);
    if (ec)
        return "none";
    return path + "|" + std::to_string(size) + "|" + std::to_string(time.time_since_epoch().count());
}

std::string reuseKeyText(const PANEL& panel, const std::string& sunKey, const AnalysisOptions& options,
                         const RunIdentity& identity, const EnergyTotals& totals)
{
    std::string text = keyLines(panel, sunKey, options, identity);
    text += platform::format("Centre=%.6f;%.6f;%.6f\n", panel.CenterPoint.X, panel.CenterPoint.Y,
                             panel.CenterPoint.Z);
    text += platform::format("RawEnergy=%.17g\n", totals.raw);
    text += "MonthlyRaw=" + numbers(totals.monthlyRaw, 12, "%.17g") + "\n";
    text += platform::format("Unshaded=%.17g\n", totals.unshaded);
    return text;
}

bool reuseShadingResults(const std::string& csvPath, const PANEL& panel, const std::string& sunKey,
                         const AnalysisOptions& options, const RunIdentity& identity, EnergyTotals& totals,
                         std::string& log)
{
    const std::vector<std::string> keyFile = platform::readTextLines(shadingKeyPath(csvPath));
    const std::string expected = keyLines(panel, sunKey, options, identity);
    std::string keyPart;
    size_t next = 0;
    for (; next < keyFile.size() && !startsWith(keyFile[next], "Centre="); ++next)
        keyPart += keyFile[next] + "\n";
    if (keyPart != expected || next + 4 > keyFile.size())
    {
        if (!keyFile.empty())
            log += "Shading results were made for another panel setup, climate or scene\n";
        return false;
    }
    const std::vector<double> centre = readNumbers(keyFile[next].substr(7));
    if (centre.size() != 3 || !PointsAreClose(centre[0], centre[1], centre[2], panel.CenterPoint.X,
                                              panel.CenterPoint.Y, panel.CenterPoint.Z, kReuseTolerance_m))
    {
        log += "Position changed since the shading results were made\n";
        return false;
    }
    EnergyTotals t;
    std::vector<double> raw, monthlyRaw, unshaded;
    for (size_t i = next + 1; i < keyFile.size(); ++i)
    {
        const std::string& line = keyFile[i];
        if (startsWith(line, "RawEnergy="))
            raw = readNumbers(line.substr(10));
        else if (startsWith(line, "MonthlyRaw="))
            monthlyRaw = readNumbers(line.substr(11));
        else if (startsWith(line, "Unshaded="))
            unshaded = readNumbers(line.substr(9));
    }
    if (raw.size() != 1 || monthlyRaw.size() != 12 || unshaded.size() != 1)
        return false;
    if (options.writeRayFile && !platform::isExistingFile(platform::changeExtension(csvPath, ".dae")))
        return false;
    if (!totalsFromShadingFile(platform::readTextLines(csvPath), panel, t, log))
        return false;
    t.raw = raw[0];
    for (int m = 0; m < 12; ++m)
        t.monthlyRaw[m] = monthlyRaw[m];
    t.unshaded = unshaded[0];
    totals = t;
    return true;
}

bool PointCache::find(double x, double y, double z, int sunHour, bool& isShaded) const
{
    if (!enabled)
        return false;
    const auto exact = m_entries.find(MakeCacheKey(x, y, z, sunHour));
    if (exact != m_entries.end())
    {
        isShaded = exact->second.isShaded;
        return true;
    }
    int looked = 0;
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
    m_entries[MakeCacheKey(x, y, z, sunHour)] = {x, y, z, sunHour, isShaded};
    if (m_entries.size() > 50000)
    {
        auto end = m_entries.begin();
        std::advance(end, 10000);
        m_entries.erase(m_entries.begin(), end);
    }
}

} // namespace mx::solar
