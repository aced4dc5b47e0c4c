/*
 * Decides whether an averaged hourly climate text may be used for a site, and turns an accepted
 * file into a ClimateTable. One HourlyClimateCheck is fed the lines in order: the first must be a
 * known header and fixes the field count, each later one is tested against it, marks its hour as
 * seen and is kept. finish then compares the seen hours with the site's sunlit ones, so it belongs
 * after the last accepted line. The file and the in-memory text pass through the same checks. Each
 * reason set by the checks starts with a verb, because loadHourlyClimateFile puts "it " before it.
 */
#include "solar/ClimateFileCheck.h"

#include "platform/LineReader.h"
#include "platform/TextUtil.h"
#include "solar/ClimateAveraging.h"
#include "solar/ShadingCore.h"
#include "solar/SunPath.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace mx::solar
{
namespace
{

// The columns after the key, with the range a mean of that quantity can take.
struct Column
{
    // Copies of a Column share this pointer; addLine compares the addresses to recognise the
    // temperature column.
    const char* name;
    double low, high;
};
const Column kIrradiance[3] = {{"AvgBeamInclinedIrradiance", 0, 2000},
                               {"AvgDiffuseInclinedIrradiance", 0, 2000},
                               {"AvgReflectedIrradiance", 0, 2000}};
const Column kTemperature = {"AvgTemperature", -90, 70};
const Column kWind = {"AvgWindSpeed", 0, 150};

// The views point into line and are valid only as long as its text. Empty fields count: "a,,b"
// gives three fields, "a," two and an empty line one, so a missing or extra comma shows in the
// count.
std::vector<std::string_view> splitCommas(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true)
    {
        const size_t comma = line.find(',', start);
        fields.push_back(line.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (comma == std::string_view::npos)
            return fields;
        start = comma + 1;
    }
}

// The length is tested before any character is read, and value stays unchanged on failure.
bool twoDigits(std::string_view text, size_t at, int& value)
{
    if (at + 2 > text.size() || text[at] < '0' || text[at] > '9' || text[at + 1] < '0' || text[at + 1] > '9')
        return false;
    value = (text[at] - '0') * 10 + (text[at + 1] - '0');
    return true;
}

// Unused months and days leave gaps, so no calendar arithmetic is needed: 06-21 12:00 gives (6 *
// 32 + 21) * 24 + 12 = 5124. The highest, 12-31 23:00, gives 9983, the last entry of m_hourSeen.
// Nothing is bounded here, so the arguments must already be a valid day and hour.
int slotOf(int month, int day, int hour)
{
    return (month * 32 + day) * 24 + hour;
}

// The layout of the header: the key columns, the irradiance, then the optional temperature and
// wind as the averaging writes them. The column list, or empty when the header is another.
std::vector<Column> headerColumns(std::string_view header)
{
    std::vector<Column> columns(std::begin(kIrradiance), std::end(kIrradiance));
    const std::string_view base = kHourlyClimateHeader;
    if (header.substr(0, base.size()) != base)
        return {};
    std::string_view rest = header.substr(base.size());
    // Either column may be absent, but the order is fixed: wind followed by temperature leaves a
    // rest, and the header is refused.
    for (const Column& optional : {kTemperature, kWind})
    {
        const std::string piece = std::string(",") + optional.name;
        if (rest.substr(0, piece.size()) == piece)
        {
            columns.push_back(optional);
            rest.remove_prefix(piece.size());
        }
    }
    if (!rest.empty())
        return {};
    return columns;
}

// The column at index after the key of a header whose optional columns start with the
// temperature or not.
const Column& columnAfterKey(size_t index, bool hasTemperature)
{
    if (index < 3)
        return kIrradiance[index];
    // With a temperature column index 3 is the temperature and 4 the wind; without it index 3 is
    // already the wind.
    return index == 3 && hasTemperature ? kTemperature : kWind;
}

} // namespace

bool HourlyClimateCheck::addLine(std::string_view line, size_t number, std::string& why)
{
    const auto refuse = [&](const std::string& text)
    {
        why = "is wrong at line " + std::to_string(number) + ", which " + text;
        return false;
    };
    const std::vector<Column> columns = m_columns == 0 ? headerColumns(line) : std::vector<Column>{};
    if (m_columns == 0)
    {
        if (columns.empty())
        {
            why = "does not begin with the header \"" + std::string(kHourlyClimateHeader) +
                  "\" (with \",AvgTemperature\" and \",AvgWindSpeed\" after it when the file has them)";
            return false;
        }
        // The 2 stands for the day and hour fields: irradiance alone makes 5 fields, temperature
        // and wind make it 7.
        m_columns = 2 + columns.size();
        // The fourth column may also be the wind, so the count alone does not tell.
        m_hasTemperature = columns.size() > 3 && columns[3].name == kTemperature.name;
        m_lines.emplace_back(line);
        return true;
    }
    const std::vector<std::string_view> fields = splitCommas(line);
    if (fields.size() != m_columns)
        return refuse("has " + std::to_string(fields.size()) +
                      " fields separated by \",\" where the header names " + std::to_string(m_columns));
    int month = 0, day = 0, hour = 0, minute = 0;
    const std::string_view key = fields[0], time = fields[1];
    // February has 29 days because the key carries no year.
    static const int days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month's range is tested before days[month - 1] is read; keep that order, or the index
    // can leave the table.
    if (key.size() != 5 || key[2] != '-' || !twoDigits(key, 0, month) || !twoDigits(key, 3, day) ||
        month < 1 || month > 12 || day < 1 || day > days[month - 1])
        return refuse("does not start with a day \"MM-DD\"");
    if (time.size() != 5 || time[2] != ':' || !twoDigits(time, 0, hour) || !twoDigits(time, 3, minute) ||
        hour > 23 || minute != 0)
        return refuse("has no hour \"HH:00\" in its second field");
    for (size_t k = 2; k < fields.size(); ++k)
    {
        const Column& c = columnAfterKey(k - 2, m_hasTemperature);
        const std::string_view field = fields[k];
        double value = 0;
        // from_chars ignores the locale and takes no leading blank or "+". r.ptr must reach the
        // field's end, so "12.5x" is refused; "nan" and "inf" do read, which is why isfinite is
        // asked too.
        const auto r = std::from_chars(field.data(), field.data() + field.size(), value);
        if (field.empty() || r.ec != std::errc() || r.ptr != field.data() + field.size() ||
            !std::isfinite(value))
            return refuse("has \"" + std::string(field) + "\" in the column " + c.name +
                          ", which is not a number written with \".\"");
        if (value < c.low || value > c.high)
            return refuse("has " + std::string(field) + " in the column " + c.name + ", outside " +
                          platform::format("%g to %g", c.low, c.high));
    }
    // A repeated hour is no error: it marks the same slot again and its line is kept.
    m_hourSeen[slotOf(month, day, hour)] = 1;
    m_lines.emplace_back(line);
    return true;
}

bool HourlyClimateCheck::finish(const SiteSunTable& site, std::string& why) const
{
    if (m_lines.size() < 2)
    {
        why = "holds no hourly line";
        return false;
    }
    int wanted = 0, missing = 0;
    std::string firstMissing;
    for (const SiteSunTable::Hour& h : site.hours())
    {
        if (h.altitude <= kMinimumAltitude_deg)
            continue;
        ++wanted;
        int month = 0, day = 0, hour = 0;
        // The year is skipped, since the file's keys have none: "2020-06-21" gives 6 and 21.
        if (std::sscanf(h.entry.date, "%*4d-%2d-%2d", &month, &day) != 2 ||
            std::sscanf(h.entry.time, "%2d", &hour) != 1)
            continue;
        if (m_hourSeen[slotOf(month, day, hour)])
            continue;
        if (++missing == 1)
            firstMissing = platform::format("%02d-%02d %02d:00", month, day, hour);
    }
    // The services' own sun heights may differ a little from ours near the horizon.
    if (missing * 100 > wanted)
    {
        // Up to one percent may be missing: of 4000 wanted hours 40 give 4000, which passes, and
        // 41 give 4100, which does not.
        why = platform::format("covers only %d of the %d hours of the year with the sun above %.0f degrees "
                               "at the site (the first missing is %s)",
                               wanted - missing, wanted, kMinimumAltitude_deg, firstMissing.c_str());
        return false;
    }
    return true;
}

std::optional<ClimateTable> loadHourlyClimateFile(const std::string& path, const SiteSunTable& site,
                                                  std::string& error)
{
    HourlyClimateCheck check;
    // problem takes the reasons of addLine and why those of the reader, so the two can be told
    // apart below.
    std::string why, problem;
    const bool read = platform::readLines(
        path, {.maxLength = kMaxHourlyClimateLineLength, .maxLines = kMaxHourlyClimateLines},
        [&](std::string_view line, size_t number) { return check.addLine(line, number, problem); }, why);
    if (!read && !problem.empty())
        why = problem;
    else if (!read && why.rfind("line ", 0) == 0)
    {
        // A line past its bound is named "line N is longer than ...": told, as every other fault,
        // as what the file does.
        const std::size_t verb = why.find(' ', 5);
        why = "is wrong at " + why.substr(0, verb) + ", which" + why.substr(verb);
    }
    // finish is reached only after a complete read; otherwise it would replace the reader's reason
    // with one about missing hours.
    if (!read || !check.finish(site, why))
    {
        error = "The climate file " + path + " cannot be used: it " + why +
                ".\nDelete it or replace it with the site's whole year; without it the climate data are "
                "downloaded again.";
        return std::nullopt;
    }
    return ClimateTable(check.takeLines());
}

bool checkHourlyClimateText(std::string_view text, const SiteSunTable& site, std::string& why)
{
    HourlyClimateCheck check;
    size_t number = 0, start = 0;
    // A final newline adds no empty line, but a blank line between hourly lines is passed on and
    // refused for its field count.
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!check.addLine(line, ++number, why))
            return false;
        start = end + 1;
    }
    return check.finish(site, why);
}

} // namespace mx::solar
