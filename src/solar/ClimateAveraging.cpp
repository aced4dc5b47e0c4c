/*
 * Condenses a raw hourly series of several years into one typical year of daylight hours, and
 * separately judges whether such a series is complete. Averaging reads line by line: the header
 * line sets the column positions, later lines add to the sums of their month, day and hour, and
 * the finished sums become the output text. The check makes its own pass with stricter parsing,
 * because averaging replaces unreadable numbers with defaults and would not notice gaps. Both
 * passes share the header reader and the field splitter, and rounding is done in one routine so
 * that sums and output agree.
 */
#include "solar/ClimateAveraging.h"

#include "platform/AtomicWrite.h"
#include "platform/LineReader.h"
#include "platform/Paths.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "core/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

void CreateHourlyIrradianceFromDownloadedCSV(const std::string& inputCsv, const std::string& outputCsv)
{
    // The altitude is the third value of OCENTER. The outcome reaches the user just through the
    // message; the caller gets no result.
    std::string error;
    if (!mx::solar::averageHourlyClimate(inputCsv, outputCsv, OCENTER[2], SunGlobalLogfile, error))
        ShowMessage(error);
}

namespace mx::solar
{
namespace
{

// A raw series of six years holds about 53,000 hourly lines of some 50 characters.
constexpr platform::LineLimits kRawLineLimits{.maxLength = 4096, .maxLines = 200000};

bool isHeaderLine(std::string_view line)
{
    return line.find("time") != std::string_view::npos &&
           (line.find("Gb(i)") != std::string_view::npos || line.find("G(i)") != std::string_view::npos);
}

bool isBlankChar(char c)
{
    // Without the cast, bytes above 127 would be negative where char is signed and would be
    // trimmed as blanks.
    return static_cast<unsigned char>(c) <= ' ';
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlankChar(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlankChar(s.back()))
        s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> splitCommas(std::string_view line)
{
    // N commas give N + 1 fields, so even an empty line yields one empty field and fields[0]
    // exists. The fields are views into the line and must not outlive it.
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true)
    {
        const size_t comma = line.find(',', start);
        fields.push_back(
            line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return fields;
}

// The field at position as a number; fallback when absent or not a number.
double fieldValue(const std::vector<std::string_view>& fields, int position, double fallback)
{
    if (position < 0 || position >= static_cast<int>(fields.size()))
        return fallback;
    const std::string_view f = trimmed(fields[position]);
    double value = 0;
    // from_chars does not accept a leading plus, so it is stepped over.
    const char* begin = f.data() + (!f.empty() && f.front() == '+' ? 1 : 0);
    const auto r = std::from_chars(begin, f.data() + f.size(), value);
    // The number must fill the whole field: "12.5x" parses as far as the x and therefore gives the
    // fallback.
    if (f.empty() || r.ec != std::errc() || r.ptr != f.data() + f.size())
        return fallback;
    return value;
}

// Running sums are held rounded as the file writes them.
double held(double value)
{
    // Going through the text applies the six-digit limit to sums as well: 123456.7 is held as
    // 123457, so large sums lose their decimals.
    const std::string text = sixDigitFixed(value, 2);
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

struct Columns
{
    // -1 marks a column the header does not name; readers test for it before they trust an index.
    int beam = -1, diffuse = -1, reflected = -1, global = -1, sun = -1, temperature = -1, wind = -1;
};

struct Sums
{
    double beam = 0, diffuse = 0, reflected = 0, temperature = 0, wind = 0;
    // One divisor serves all five sums, so a line counts for each of them even where a field fell
    // back to its default.
    int count = 0;
};

void readHeader(std::string_view line, Columns& c, std::FILE* log)
{
    const std::vector<std::string_view> fields = splitCommas(line);
    for (int k = 0; k < static_cast<int>(fields.size()); ++k)
    {
        // Names must match exactly once blanks are trimmed. A name that is not found leaves its
        // old index in place, so a caller that wants a fresh start clears the columns first.
        const std::string_view name = trimmed(fields[k]);
        if (name == "Gb(i)")
            c.beam = k;
        else if (name == "Gd(i)")
            c.diffuse = k;
        else if (name == "Gr(i)")
            c.reflected = k;
        else if (name == "G(i)")
            c.global = k;
        else if (name == "H_sun")
            c.sun = k;
        else if (name == "T2m")
            c.temperature = k;
        else if (name == "WS10m")
            c.wind = k;
    }
    if (!log)
        return;
    // The view is not null-terminated, hence the explicit length.
    std::fprintf(log, "[PVGIS] Header found: %.*s\n", int(line.size()), line.data());
    if (c.global >= 0)
        std::fprintf(log, "[PVGIS] Old format - G(i) at column %d\n", c.global);
    else
        std::fprintf(log, "[PVGIS] New format - Gb(i):%d, Gd(i):%d, Gr(i):%d\n", c.beam, c.diffuse,
                     c.reflected);
    std::fprintf(log, "[PVGIS] H_sun at column %d\n", c.sun);
    if (c.temperature >= 0)
        std::fprintf(log, "[PVGIS] T2m at column %d\n", c.temperature);
    if (c.wind >= 0)
        std::fprintf(log, "[PVGIS] WS10m at column %d\n", c.wind);
}

// Characters first..first+count of the stamp (fewer at its end).
std::string_view part(std::string_view stamp, size_t first, size_t count)
{
    // substr throws when first lies beyond the end, so a short stamp is given an empty part
    // instead.
    return first < stamp.size() ? stamp.substr(first, count) : std::string_view();
}

} // namespace

bool isRawClimateHeader(const std::string& line)
{
    return isHeaderLine(line);
}

std::string sixDigitFixed(double value, int decimals)
{
    // An infinity or NaN has no digits to round, so it is written as zero.
    if (!std::isfinite(value))
        value = 0;
    const bool negative = value < 0;
    // The value's 18 significant digits: 0.d1d2...d18 x 10^power.
    char buf[64];
    // Rounding is done on decimal digits rather than by binary arithmetic. For 1234.567 at 2
    // decimals the digits start 1234567 and power becomes 4, so 6 digits are kept; the seventh, 7,
    // raises 123456 to 123457, and the result is 1234.57.
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 17);
    std::string digits;
    int power = 0;
    for (const char* p = buf; p < r.ptr; ++p)
        if (*p >= '0' && *p <= '9')
            digits.push_back(*p);
        else if (*p == 'e')
        {
            // Skips the plus of an exponent such as e+03, which from_chars would refuse; a minus
            // is parsed as it stands.
            std::from_chars(p + 1 + (p[1] == '+'), r.ptr, power);
            digits.resize(18);
            break;
        }
    // Scientific form has one digit before the point; with the point moved in front of it the
    // exponent is one higher.
    power += 1;
    if (value == 0)
        digits.assign(18, '0'), power = 1;
    // Keep up to the given decimals, and never more than 6 significant digits.
    const int keep = std::min(6, power + decimals);
    // A negative keep means the value lies below the rounding place, as 0.0004 does at 2 decimals
    // (power -3, keep -1); nothing is kept and the text is 0.00.
    std::string kept;
    if (keep >= 0)
    {
        kept = digits.substr(0, keep);
        if (digits[keep] >= '5') // half away from zero
        {
            int k = keep - 1;
            for (; k >= 0 && kept[k] == '9'; --k)
                kept[k] = '0';
            if (k >= 0)
                ++kept[k];
            else
            {
                // The carry ran past the first digit, because the kept digits were all nines or
                // there were none. At 0 decimals 9.5 turns from 9 into 10 and power goes from 1 to
                // 2; at 2 decimals 0.005 keeps no digit and becomes 0.01.
                kept.insert(kept.begin(), '1');
                ++power;
            }
        }
    }
    // Fixed-point text of 0.kept x 10^power with exactly `decimals` decimals.
    std::string integer, fraction;
    // Places beyond the kept digits are filled with zeros: 1234567 keeps 123457 and is written as
    // 1234570.
    for (int position = 0; position < std::max(power, 0); ++position)
        integer.push_back(position < static_cast<int>(kept.size()) ? kept[position] : '0');
    for (int k = 0; k < decimals; ++k)
    {
        const int position = power + k;
        // A negative position is a zero between the point and the first digit: 0.0123 at 3
        // decimals has power -1, so its fraction is 0, 1, 2.
        fraction.push_back(position >= 0 && position < static_cast<int>(kept.size()) ? kept[position] : '0');
    }
    if (integer.empty())
        integer = "0";
    // A value that rounds away loses its sign, so -0.001 at 2 decimals gives 0.00 and not -0.00.
    const bool zero = integer.find_first_not_of('0') == std::string::npos &&
                      fraction.find_first_not_of('0') == std::string::npos;
    std::string text = (negative && !zero) ? "-" : "";
    text += integer;
    if (decimals > 0)
        text += "." + fraction;
    return text;
}

namespace
{

// The running sums of every key, in the order the keys were first met.
struct Series
{
    Columns columns;
    // The map has no order of its own, so this list fixes the order of the output lines. Each key
    // here has an entry in sums.
    std::vector<std::string> keys;
    std::unordered_map<std::string, Sums> sums;
};

// Adds one data line of the raw series; lines without daylight or with fewer than 6 fields add
// nothing.
void addLine(std::string_view line, Series& series)
{
    const Columns& c = series.columns;
    const std::vector<std::string_view> fields = splitCommas(line);
    // Also passes over blank lines and short notes that follow the table.
    if (fields.size() < 6)
        return;
    double beam = fieldValue(fields, c.beam, 0), diffuse = fieldValue(fields, c.diffuse, 0),
           reflected = fieldValue(fields, c.reflected, 0);
    // Without any component column the global irradiance stands in as beam and the other two stay
    // zero, so the total is not lost.
    if (c.global >= 0 && c.beam < 0 && c.diffuse < 0 && c.reflected < 0)
    {
        beam = fieldValue(fields, c.global, 0);
        diffuse = reflected = 0;
    }
    const double sunHeight = fieldValue(fields, c.sun, -1);
    // The defaults 20 and 1 enter the mean when a single field is unreadable; when the whole
    // column is absent they are summed but never written.
    const double temperature = c.temperature >= 0 ? fieldValue(fields, c.temperature, 20) : 20;
    const double wind = c.wind >= 0 ? fieldValue(fields, c.wind, 1) : 1;
    // Written as a negation so that NaN is dropped too. A missing sun height reads as -1 and is
    // dropped as well.
    if (!(sunHeight > 0))
        return;
    const std::string_view stamp = trimmed(fields[0]);
    std::string key;
    // Stamp 20180615:1210 becomes the key "06-15,12:00". Leaving out the year merges the same hour
    // of all years, and the minutes are ignored.
    key.append(part(stamp, 4, 2)).append("-").append(part(stamp, 6, 2)).append(",");
    key.append(part(stamp, 9, 2)).append(":00");
    auto [it, added] = series.sums.try_emplace(key);
    Sums& s = it->second;
    // A key is listed on its first line and not again, or its hour would be written twice.
    if (added)
        series.keys.push_back(key);
    // Rounding after each addition, not once at the end, makes the result depend on the steps;
    // summing first and rounding later can give other last digits.
    s.beam = held(s.beam + beam);
    s.diffuse = held(s.diffuse + diffuse);
    s.reflected = held(s.reflected + reflected);
    s.temperature = held(s.temperature + temperature);
    s.wind = held(s.wind + wind);
    ++s.count;
}

// Reads the raw series line by line (a download is never held whole).
bool readSeries(const std::string& path, std::FILE* log, Series& series, std::string& error)
{
    bool headerSeen = false;
    return platform::readLines(
        path, kRawLineLimits,
        [&](std::string_view raw, size_t)
        {
            const std::string_view line = trimmed(raw);
            // Lines before the first header are ignored, since their columns are unknown.
            if (isHeaderLine(line))
            {
                headerSeen = true;
                readHeader(line, series.columns, log);
            }
            else if (headerSeen)
                addLine(line, series);
            return true;
        },
        error);
}

std::string hourlyFileText(const Series& series, double projectAltitude_m)
{
    const bool haveTemperature = series.columns.temperature >= 0, haveWind = series.columns.wind >= 0;
    std::string out = kHourlyClimateHeader;
    if (haveTemperature)
        out += ",AvgTemperature";
    if (haveWind)
        out += ",AvgWindSpeed";
    out += "\r\n";
    const double altitude = mx::core::singlePrecision(projectAltitude_m);
    for (const std::string& key : series.keys)
    {
        const Sums& s = series.sums.at(key);
        // No division by zero: a key is created by addLine, which counts the line in the same
        // call.
        double temperature = s.temperature / s.count, wind = s.wind / s.count;
        if (altitude > 0)
        {
            // At 800 m a mean of 15.0 degrees becomes 9.8 and a wind of 3.0 becomes 3.48, written
            // 3.5. Irradiance gets no altitude correction, and at or below 0 m nothing changes.
            temperature -= altitude * 0.0065;
            wind *= 1 + altitude * 0.0002;
        }
        out += key + "," + sixDigitFixed(s.beam / s.count, 2) + "," + sixDigitFixed(s.diffuse / s.count, 2) +
               "," + sixDigitFixed(s.reflected / s.count, 2);
        if (haveTemperature)
            out += "," + sixDigitFixed(temperature, 1);
        if (haveWind)
            out += "," + sixDigitFixed(wind, 1);
        out += "\r\n";
    }
    return out;
}

} // namespace

bool averageHourlyClimateText(const std::string& inputCsv, double projectAltitude_m, std::FILE* log,
                              std::string& text, std::string& error)
{
    if (log)
        std::fprintf(log, "[PVGIS] Reading downloaded file: %s\n", inputCsv.c_str());
    if (!platform::isExistingFile(inputCsv))
    {
        error = "PVGIS CSV file not found: " + inputCsv;
        return false;
    }
    Series series;
    // The reader's reason goes to a separate string, as it is a phrase that needs the file's name
    // in front of it.
    std::string why;
    if (!readSeries(inputCsv, log, series, why))
    {
        error = "The climate series " + inputCsv + " " + why;
        return false;
    }
    // text is first touched here, after the whole input was read. If no header was found it holds
    // just the header line, and the call still succeeds.
    text = hourlyFileText(series, projectAltitude_m);
    if (log)
    {
        std::fprintf(log, "[PVGIS] Total daylight UTC entries: %zu\n", series.keys.size());
        std::fprintf(log, "[PVGIS] Temperature data: %s\n", series.columns.temperature >= 0 ? "YES" : "NO");
        std::fprintf(log, "[PVGIS] Wind speed data: %s\n", series.columns.wind >= 0 ? "YES" : "NO");
    }
    return true;
}

bool averageHourlyClimate(const std::string& inputCsv, const std::string& outputCsv, double projectAltitude_m,
                          std::FILE* log, std::string& error)
{
    std::string text;
    if (!averageHourlyClimateText(inputCsv, projectAltitude_m, log, text, error))
        return false;
    if (!platform::writeAtomically(outputCsv, text, error))
        return false;
    if (log)
        std::fprintf(log, "[PVGIS] Output written to: %s\n", outputCsv.c_str());
    return true;
}

namespace
{

bool allDigits(std::string_view text)
{
    // An empty text counts as no digits, which all_of alone would accept.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int twoDigits(std::string_view text, size_t at)
{
    // Expects digits at both places and does not test them; isTimeStamp has to pass first.
    return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1 to 12, as it indexes the table.
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// A time stamp of the raw layout: YYYYMMDD:HH or YYYYMMDD:HHMM.
bool isTimeStamp(std::string_view stamp)
{
    // The length is tested first, so that index 8 and both substr calls stay within the stamp.
    return (stamp.size() == 11 || stamp.size() == 13) && stamp[8] == ':' && allDigits(stamp.substr(0, 8)) &&
           allDigits(stamp.substr(9));
}

// The whole field as a finite number; nullopt for anything else (an empty field, text, "nan",
// a decimal comma that left only part of the number).
std::optional<double> wholeNumber(std::string_view field)
{
    field = trimmed(field);
    double value = 0;
    const char* begin = field.data() + (!field.empty() && field.front() == '+' ? 1 : 0);
    const auto r = std::from_chars(begin, field.data() + field.size(), value);
    // from_chars also reads "nan" and "inf" as numbers, hence the test for a finite value.
    if (field.empty() || r.ec != std::errc() || r.ptr != field.data() + field.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

struct Range
{
    int column;
    const char* name;
    // Both limits are themselves allowed.
    double low, high;
};

} // namespace

bool checkRawClimateSeries(const std::string& path, std::string& why)
{
    Columns c;
    size_t headerFields = 0;
    bool headerSeen = false;
    // Each month gets 31 day slots, whatever its length, so 1 March 05:00 is ((2 * 31) + 0) * 24 +
    // 5 = 1493. The year plays no part: hours from different years fill the same table.
    std::vector<char> hourSeen(12 * 31 * 24, 0);
    std::string problem;
    const bool read = platform::readLines(
        path, kRawLineLimits,
        [&](std::string_view raw, size_t number)
        {
            const std::string_view line = trimmed(raw);
            if (isHeaderLine(line))
            {
                headerSeen = true;
                // Forgets the columns of an earlier header, which would otherwise survive when the
                // new one lacks them.
                c = {};
                readHeader(line, c, nullptr);
                headerFields = splitCommas(line).size();
                return true;
            }
            const std::vector<std::string_view> fields = splitCommas(line);
            // Only a line that starts with a time stamp is data; notes and legends are not.
            if (!headerSeen || !isTimeStamp(trimmed(fields[0])))
                return true;
            // Yields false in every case, so the pass ends at the first bad line and problem
            // describes that one.
            const auto refuse = [&](const std::string& text)
            {
                problem = "line " + std::to_string(number) + " " + text;
                return false;
            };
            // A decimal comma splits a number in two: 8 names with one value "12,5" give 9 fields.
            // Equal counts also make the column indexes below valid for this line.
            if (fields.size() != headerFields)
                return refuse("has " + std::to_string(fields.size()) + " fields where the header names " +
                              std::to_string(headerFields) +
                              " (numbers must be written with a decimal point)");
            const std::string_view stamp = trimmed(fields[0]);
            // stoi cannot throw here, since the stamp has been found to start with eight digits.
            const int year = std::stoi(std::string(stamp.substr(0, 4)));
            const int month = twoDigits(stamp, 4), day = twoDigits(stamp, 6), hour = twoDigits(stamp, 9);
            // The month is judged before daysInMonth is called with it.
            if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23)
                return refuse("has no valid time stamp");
            // H_sun holds the global irradiance in a converted NASA POWER series.
            const Range ranges[] = {{c.beam, "Gb(i)", 0, 2000},      {c.diffuse, "Gd(i)", 0, 2000},
                                    {c.reflected, "Gr(i)", 0, 2000}, {c.global, "G(i)", 0, 2000},
                                    {c.sun, "H_sun", -90, 2000},     {c.temperature, "T2m", -90, 70},
                                    {c.wind, "WS10m", 0, 150}};
            for (const Range& r : ranges)
            {
                if (r.column < 0)
                    continue;
                const std::optional<double> value = wholeNumber(fields[r.column]);
                if (!value)
                    return refuse("has no number in the column " + std::string(r.name));
                if (*value < r.low || *value > r.high)
                    return refuse("has " + std::string(r.name) + " = " +
                                  std::string(trimmed(fields[r.column])) + ", outside " +
                                  sixDigitFixed(r.low, 0) + " to " + sixDigitFixed(r.high, 0));
            }
            hourSeen[((month - 1) * 31 + (day - 1)) * 24 + hour] = 1;
            return true;
        },
        why);
    if (!read)
    {
        // A refused line explains more than the reader can, so its text replaces whatever the
        // reader left in why.
        if (!problem.empty())
            why = problem;
        return false;
    }
    if (!headerSeen)
    {
        why = "holds no hourly table";
        return false;
    }
    // Diffuse and reflected may be absent, as averaging counts them as zero, but without a sun
    // height it would drop every line.
    if ((c.beam < 0 && c.global < 0) || c.sun < 0)
    {
        why = "lacks the irradiance or the sun height column";
        return false;
    }
    // A whole year: every hour of every day of a common year (29 February may be missing).
    int hours = 0;
    // 2023 is a common year, so 29 February and empty slots such as 31 April are not visited: 365
    // * 24 = 8760. Repeated hours count once.
    for (int month = 1; month <= 12; ++month)
        for (int day = 1; day <= daysInMonth(2023, month); ++day)
            for (int hour = 0; hour < 24; ++hour)
                hours += hourSeen[((month - 1) * 31 + (day - 1)) * 24 + hour];
    if (hours < kHoursOfAYear)
    {
        why = "holds " + std::to_string(hours) + " of the " + std::to_string(kHoursOfAYear) +
              " hours of a year";
        return false;
    }
    return true;
}

} // namespace mx::solar
