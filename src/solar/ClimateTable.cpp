/*
 * Indexes the lines of an averaged climate file by month, day and hour, so that a lookup is one
 * array access instead of a search. The constructor does all the parsing and fills two independent
 * indexes, one for irradiance and one for temperature, because each has its own rule for which
 * line counts. The lookups only translate their arguments with slot and read those arrays.
 */
#include "solar/ClimateTable.h"

#include "core/Numbers.h"

#include <cmath>
#include <fstream>
#include <limits>

namespace mx::solar
{
namespace
{

// Month and day index directly from 1, hence 13 and 32; the highest slot in use is 9983 of 9984.
constexpr int kSlots = 13 * 32 * 24;

// "%d-%d,%d:%d,%lf,%lf,%lf": month, day, hour, minute and the three irradiance values.
bool parseIrradianceLine(std::string_view line, int& month, int& day, int& hour, IrradianceComponents& c)
{
    // For "06-21,12:00,500,120,10" v[4] to v[6] hold 500, 120 and 10; v[3], the minute, is read
    // but not used.
    double v[7];
    if (core::scanPattern(line, "%d-%d,%d:%d,%lf,%lf,%lf", v, 7) < 7)
        return false;
    month = static_cast<int>(v[0]);
    day = static_cast<int>(v[1]);
    hour = static_cast<int>(v[2]);
    c = {v[4], v[5], v[6]};
    return true;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The key "MM-DD,HH:00" at the start of a line, as the month, day and hour it names.
bool lineKey(std::string_view line, int& month, int& day, int& hour)
{
    if (line.size() < 11 || !isDigit(line[0]) || !isDigit(line[1]) || line[2] != '-' || !isDigit(line[3]) ||
        !isDigit(line[4]) || line[5] != ',' || !isDigit(line[6]) || !isDigit(line[7]) || line[8] != ':' ||
        line[9] != '0' || line[10] != '0')
        return false;
    month = (line[0] - '0') * 10 + (line[1] - '0');
    day = (line[3] - '0') * 10 + (line[4] - '0');
    hour = (line[6] - '0') * 10 + (line[7] - '0');
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23;
}

// The number of the sixth comma-separated field; NaN when there is none or it does not read.
double sixthField(std::string_view line)
{
    // Skipping five commas passes the day, the hour and the three irradiance values.
    size_t start = 0;
    for (int field = 0; field < 5; ++field)
    {
        start = line.find(',', start);
        if (start == std::string_view::npos)
            return std::numeric_limits<double>::quiet_NaN();
        ++start;
    }
    const size_t end = line.find(',', start);
    const double value =
        mx::core::leadingNumber(line.substr(start, end == std::string_view::npos ? end : end - start),
                                std::numeric_limits<double>::quiet_NaN());
    return value;
}

} // namespace

int ClimateTable::slot(int month, int day, int hour)
{
    // Irradiance lines are read without range checks, so this test keeps a month such as 13 out of
    // the arrays.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23)
        return -1;
    return (month * 32 + day) * 24 + hour;
}

ClimateTable::ClimateTable(std::vector<std::string> lines)
    : m_lines(std::move(lines)), m_irradianceLine(kSlots, -1),
      m_temperature(kSlots, std::numeric_limits<double>::quiet_NaN())
{
    for (std::string& line : m_lines)
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
    // From here on m_lines is used, since the parameter was moved from.
    m_hasTemperature = !m_lines.empty() && m_lines[0].find("AvgTemperature") != std::string::npos;
    std::vector<bool> temperatureSeen(kSlots, false);
    for (size_t i = 1; i < m_lines.size(); ++i)
    {
        const std::string_view line = m_lines[i];
        int month = 0, day = 0, hour = 0;
        IrradianceComponents c;
        if (parseIrradianceLine(line, month, day, hour, c))
        {
            const int s = slot(month, day, hour);
            // The first line that reads wins; one that does not read leaves the slot open for a
            // later line.
            if (s >= 0 && m_irradianceLine[s] < 0)
            {
                m_irradianceLine[s] = static_cast<int>(m_irradiance.size());
                m_irradiance.push_back(c);
            }
        }
        if (lineKey(line, month, day, hour))
        {
            // lineKey has checked the ranges, so s cannot be -1.
            const int s = slot(month, day, hour);
            if (!temperatureSeen[s]) // only the first line of a key is examined
            {
                // Set even when the field does not read: the slot then stays NaN and a later line
                // with the same key cannot fill it.
                temperatureSeen[s] = true;
                m_temperature[s] = sixthField(line);
            }
        }
    }
}

std::optional<ClimateTable> ClimateTable::load(const std::string& path, std::string& error)
{
    // Binary mode may leave a CR at the line ends, which the constructor removes. An empty file
    // still gives a table, but one whose usable() is false.
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = "Cannot read the climate file " + path;
        return std::nullopt;
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return ClimateTable(std::move(lines));
}

std::optional<IrradianceComponents> ClimateTable::irradiance(int month, int day, int hour) const
{
    const int s = slot(month, day, hour);
    if (s < 0 || m_irradianceLine[s] < 0)
        return std::nullopt;
    return m_irradiance[m_irradianceLine[s]];
}

double ClimateTable::temperature(int month, int day, int hour, double fallback) const
{
    const int s = slot(month, day, hour);
    // NaN compares unequal even to itself, so isnan is needed to find an unfilled slot.
    if (s < 0 || std::isnan(m_temperature[s]))
        return fallback;
    return m_temperature[s];
}

} // namespace mx::solar
