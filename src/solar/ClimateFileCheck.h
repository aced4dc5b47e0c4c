#pragma once
// The averaged hourly climate file ("PVGIST_H.csv") checked as it is read, before an analysis
// takes its numbers: read line by line with bounded lines, its header one of the layouts the
// averaging writes, every line as many fields as the header with a valid day and hour and a
// plausible number in every field, and every hour of the year with the sun well up at the site
// present. A file re-saved with ";", cut to a month, or holding "nan" is refused with a message
// that names it and says what is wrong, instead of giving a report of wrong figures.

#include "solar/ClimateTable.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mx::solar
{

class SiteSunTable;

// 8784 hours of a leap year and the header, and room for a few repeated lines.
constexpr size_t kMaxHourlyClimateLines = 9000;
// The longest line the averaging writes is about 70 characters.
constexpr size_t kMaxHourlyClimateLineLength = 256;

// The checks, fed line by line.
class HourlyClimateCheck
{
public:
    // Takes the next line (number from 1); false, with why set, when it is refused.
    bool addLine(std::string_view line, size_t number, std::string& why);
    // After the last line: false, with why set, when the file holds no data line or misses
    // hours of the site's year with the sun above the analysis' lowest altitude (more than a
    // hundredth of them).
    bool finish(const SiteSunTable& site, std::string& why) const;
    std::vector<std::string> takeLines() { return std::move(m_lines); }

private:
    size_t m_columns = 0; // of the header; 0 until it was read
    bool m_hasTemperature = false;
    std::vector<std::string> m_lines;
    std::vector<char> m_hourSeen = std::vector<char>(13 * 32 * 24, 0);
};

// Reads and checks the file for the site. nullopt, with error set (the file, what is wrong, and
// the way out), when it cannot be used.
std::optional<ClimateTable> loadHourlyClimateFile(const std::string& path, const SiteSunTable& site,
                                                  std::string& error);

// The same checks on a file's text (the averaged year before it is written); why says what is
// wrong.
bool checkHourlyClimateText(std::string_view text, const SiteSunTable& site, std::string& why);

} // namespace mx::solar
