/*
 * Converts an hourly NASA POWER CSV into the PVGIS-style raw table. The converter skips forward to
 * the table header, notes which column plays which role, steps over a units line if there is one,
 * and then turns each data line into one output row. The rows are collected in memory and written
 * in one go at the end, so a failed conversion writes no partial table. The small C-string helpers
 * accept null, which lets the converter pass on columns that are absent without checking each one.
 */
#include "solar/NasaPower.h"

#include "platform/AtomicWrite.h"
#include "shell/ModelState.h"
#include "core/Numbers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

// Splits in place: commas become terminators and the results point into the caller's buffer, so
// they live only as long as it does. Quotes do not protect a comma. "a,,b" gives three fields, the
// middle one empty, but a trailing comma adds no empty field. Fields beyond max_out are dropped.
int split_csv_line(char* line, char** out, int max_out)
{
    if (!line || !out || max_out <= 0)
        return 0;
    int count = 0;
    char* p = line;
    while (*p && count < max_out)
    {
        out[count++] = p;
        while (*p && *p != ',')
            ++p;
        if (*p == ',')
            *p++ = '\0';
    }
    for (int k = 0; k < count; ++k)
        trim_inplace(out[k]);
    return count;
}

void trim_inplace(char* s)
{
    if (!s)
        return;
    const auto leading = [](char c) { return c == ' ' || c == '\t' || c == '"' || c == '\''; };
    const auto trailing = [](char c)
    { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"' || c == '\''; };
    char* start = s;
    while (*start && leading(*start))
        ++start;
    size_t length = std::strlen(start);
    while (length > 0 && trailing(start[length - 1]))
        --length;
    // The source and target overlap whenever leading characters were cut, hence memmove. The text
    // only gets shorter, so it stays within its own field and the neighbouring fields are
    // untouched.
    std::memmove(s, start, length);
    s[length] = '\0';
}

int _stricmp_safe(const char* a, const char* b)
{
    if (!a && !b)
        return 0;
    if (!a)
        return -1;
    if (!b)
        return 1;
    // Folds ASCII letters only, so the comparison does not depend on the locale. A null string
    // sorts before any other, and two nulls are equal.
    const auto fold = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c; };
    for (;; ++a, ++b)
    {
        const int ca = fold(static_cast<unsigned char>(*a)), cb = fold(static_cast<unsigned char>(*b));
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

// A character check, not a parse: an optional sign, then only digits and dots. "-999" passes,
// while "1e3", a lone sign and empty text do not.
int is_numeric_token(const char* s)
{
    if (!s || !*s)
        return 0;
    if (*s == '+' || *s == '-')
        ++s;
    if (!*s)
        return 0;
    for (; *s; ++s)
        if (!((*s >= '0' && *s <= '9') || *s == '.'))
            return 0;
    return 1;
}

double atod_safe(const char* s)
{
    if (!s || !*s)
        return 0.0;
    return mx::core::leadingNumber(s, 0.0);
}

bool ConvertNASA_to_PVGIS_RAW(const std::string& nasaRaw, const std::string& outRaw)
{
    return mx::solar::convertNasaToRaw(nasaRaw, outRaw, SunGlobalLogfile);
}

namespace mx::solar
{
namespace
{

constexpr int kLineBuffer = 16384;
constexpr int kMaxFields = 256;

// The values index the column array, and kRoles, kept last, is its size. A new role must go before
// it.
enum Role
{
    kGlobal,
    kDiffuse,
    kDirectNormal,
    kYear,
    kMonth,
    kDay,
    kDate,
    kHourUtc,
    kHourLst,
    kHourHr,
    kHourHour,
    kHourTime,
    kTemperature,
    kWind,
    kRoles
};

int roleOf(const char* name)
{
    static const struct
    {
        const char* name;
        Role role;
    } kNames[] = {{"ALLSKY_SFC_SW_DWN", kGlobal},
                  {"ALLSKY_SFC_SW_DIFF", kDiffuse},
                  {"ALLSKY_SFC_SW_DNI", kDirectNormal},
                  {"YEAR", kYear},
                  {"YR", kYear},
                  {"MO", kMonth},
                  {"MM", kMonth},
                  {"DY", kDay},
                  {"DD", kDay},
                  {"DATE", kDate},
                  {"YYYYMMDD", kDate},
                  {"UTC", kHourUtc},
                  {"LST", kHourLst},
                  {"HR", kHourHr},
                  {"HOUR", kHourHour},
                  {"TIME", kHourTime},
                  {"T2M", kTemperature},
                  {"WS2M", kWind}};
    for (const auto& n : kNames)
        if (_stricmp_safe(name, n.name) == 0)
            return n.role;
    return -1;
}

// The fields point into text of the same object, so a Line must not be copied, and its fields are
// valid only until the next readLine. At over 16 KB it is kept on the heap by the converter.
struct Line
{
    char text[kLineBuffer];
    char* fields[kMaxFields];
    int count = 0;
};

bool readLine(std::FILE* f, Line& line)
{
    if (!std::fgets(line.text, sizeof line.text, f))
        return false;
    // A comment line gets the count -1, which callers skip with count <= 0 and for which field
    // returns null.
    line.count = line.text[0] == '#' ? -1 : split_csv_line(line.text, line.fields, kMaxFields);
    return true;
}

const char* field(const Line& line, const int (&column)[kRoles], Role role)
{
    const int c = column[role];
    // Null covers both a role the header does not name and a line too short to reach its column.
    return c >= 0 && c < line.count ? line.fields[c] : nullptr;
}

// Year, month and day of a data line; false when the line has none.
bool lineDate(const Line& line, const int (&column)[kRoles], int& year, int& month, int& day)
{
    year = month = day = 0;
    const char* date = field(line, column, kDate);
    if (date && *date)
    {
        // Only the digits are kept, so "2020-07-15" and "20200715" both give 2020, 7 and 15.
        // Digits after the eighth are ignored. With fewer than eight, all parts stay 0 and the
        // line is rejected; the separate year, month and day columns are used only when the date
        // field is absent or empty.
        char digits[16];
        int n = 0;
        for (const char* p = date; *p && n < 15; ++p)
            if (*p >= '0' && *p <= '9')
                digits[n++] = *p;
        if (n >= 8)
        {
            year = (digits[0] - '0') * 1000 + (digits[1] - '0') * 100 + (digits[2] - '0') * 10 +
                   (digits[3] - '0');
            month = (digits[4] - '0') * 10 + (digits[5] - '0');
            day = (digits[6] - '0') * 10 + (digits[7] - '0');
        }
    }
    else
    {
        const char *y = field(line, column, kYear), *m = field(line, column, kMonth),
                   *d = field(line, column, kDay);
        year = y ? std::atoi(y) : 0;
        month = m ? std::atoi(m) : 0;
        day = d ? std::atoi(d) : 0;
    }
    // The year is not required; the converter puts in a default for 0.
    return month > 0 && day > 0;
}

bool lineHour(const Line& line, const int (&column)[kRoles], int& hour)
{
    // The order is the priority: UTC wins over LST when a line has both. The first field present
    // decides alone, so an hour outside 0 to 23 rejects the line without trying the next column.
    for (Role role : {kHourUtc, kHourLst, kHourHr, kHourHour, kHourTime})
        if (const char* text = field(line, column, role))
        {
            hour = std::atoi(text); // "13:30" reads as 13, the number before the colon
            return hour >= 0 && hour <= 23;
        }
    return false;
}

// Reads up to the table header and records its columns; false at the end of the input.
bool findHeader(std::FILE* in, Line& line, int (&column)[kRoles])
{
    // Clears the columns first, so a role the header lacks stays at -1 and reads as null later.
    std::fill(std::begin(column), std::end(column), -1);
    while (readLine(in, line))
    {
        if (line.count <= 0)
            continue;
        std::string text;
        // Splitting has overwritten the commas, so the line is joined again for isNasaHeader,
        // which does its own split.
        for (int k = 0; k < line.count; ++k)
            text += std::string(k ? "," : "") + line.fields[k];
        if (!isNasaHeader(text))
            continue;
        for (int k = 0; k < line.count; ++k)
            if (const int role = roleOf(line.fields[k]); role >= 0)
                column[role] = k; // a later field of the same role wins
        return true;
    }
    return false;
}

} // namespace

bool isNasaHeader(const std::string& text)
{
    // The split writes into its buffer and needs a terminator, so it works on a copy. Both the
    // global and the diffuse column must be named, because the beam is computed as their
    // difference.
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back('\0');
    char* fields[kMaxFields];
    const int count = split_csv_line(copy.data(), fields, kMaxFields);
    bool global = false, diffuse = false;
    for (int k = 0; k < count; ++k)
    {
        global = global || _stricmp_safe(fields[k], "ALLSKY_SFC_SW_DWN") == 0;
        diffuse = diffuse || _stricmp_safe(fields[k], "ALLSKY_SFC_SW_DIFF") == 0;
    }
    return global && diffuse;
}

bool convertNasaToRaw(const std::string& nasaRaw, const std::string& outRaw, std::FILE* log)
{
    // Binary mode keeps ftell and fseek exact byte offsets; the carriage returns this leaves at
    // line ends are removed by the field trimming.
    std::FILE* in = std::fopen(nasaRaw.c_str(), "rb");
    if (!in)
    {
        if (log)
            std::fputs("NASA: cannot open raw\n", log);
        return false;
    }
    auto line = std::make_unique<Line>();
    int column[kRoles];
    const bool header = findHeader(in, *line, column);
    // The line after the header may be a units line (text under the irradiance columns).
    const long afterHeader = header ? std::ftell(in) : -1;
    if (!header || !readLine(in, *line))
    {
        std::fclose(in);
        return false;
    }
    const char *global = field(*line, column, kGlobal), *diffuse = field(*line, column, kDiffuse);
    const bool unitsLine = (global && !is_numeric_token(global)) || (diffuse && !is_numeric_token(diffuse));
    // Without a units line, the line just read is already data, so the file goes back to it;
    // otherwise the first hour would be lost.
    if (!unitsLine)
        std::fseek(in, afterHeader, SEEK_SET);

    std::string out = "time,Gb(i),Gd(i),Gr(i),H_sun,T2m,WS10m,Int\n";
    long rows = 0;
    char buf[256];
    while (readLine(in, *line))
    {
        if (line->count <= 0)
            continue;
        int year = 0, month = 0, day = 0, hour = 0;
        if (!lineDate(*line, column, year, month, day) || !lineHour(*line, column, hour))
            continue;
        // An absent column yields null and so 0. A missing value of -999 becomes 0 for irradiance
        // and wind by the clamps below, and 25 degrees for temperature.
        double g = atod_safe(field(*line, column, kGlobal)), d = atod_safe(field(*line, column, kDiffuse));
        double t = atod_safe(field(*line, column, kTemperature)), w = atod_safe(field(*line, column, kWind));
        g = g < 0 ? 0 : g;
        d = d < 0 ? 0 : d;
        t = (t < -90 || t > 70) ? 25 : t; // -999 marks a missing value
        w = w < 0 ? 0 : w;
        // The horizontal beam is what remains of the global after the diffuse: 500 and 180 give
        // 320. Where the diffuse exceeds the global, the beam is 0, not negative.
        const double beam = g - d < 0 ? 0 : g - d;
        // The time is written as date, colon and hour, such as 20200715:13. The default year 2020
        // is a leap year, so 29 February stays a valid date.
        std::snprintf(buf, sizeof buf, "%04d%02d%02d:%02d,%.3f,%.3f,%.3f,%.3f,%.2f,%.2f,0\n",
                      year == 0 ? 2020 : year, month, day, hour, beam, d, 0.0, g, t, w);
        out += buf;
        ++rows;
    }
    std::fclose(in);
    if (log)
        std::fprintf(log, "NASA?PVGIS-RAW rows written: %ld\n", rows);
    // Returning before the write leaves a table from an earlier run untouched when no line was
    // usable.
    if (rows == 0)
        return false;
    std::string error;
    if (!platform::writeAtomically(outRaw, out, error))
    {
        if (log)
            std::fputs("NASA: cannot create PVGIS-RAW\n", log);
        return false;
    }
    return true;
}

} // namespace mx::solar
