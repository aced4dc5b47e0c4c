#pragma once
// Hourly climate files as the climate download writes them: the header and every hour of a leap
// year, each hour with the same values (beam, diffuse, reflected, temperature, wind).

#include <cstdio>
#include <string>
#include <vector>

namespace mx::test
{

// The header first, then one line per hour, without line ends. hourValues is the text after the
// date and hour of each line.
inline std::vector<std::string> leapYearClimateLines(const char* hourValues = "200.00,100.00,0.00,25.0,2.0")
{
    std::vector<std::string> lines{"MM-DD,HH:MM,AvgBeamInclinedIrradiance,AvgDiffuseInclinedIrradiance,"
                                   "AvgReflectedIrradiance,AvgTemperature,AvgWindSpeed"};
    const int days[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    char line[128];
    for (int m = 1; m <= 12; ++m)
        for (int d = 1; d <= days[m - 1]; ++d)
            for (int h = 0; h < 24; ++h)
            {
                std::snprintf(line, sizeof line, "%02d-%02d,%02d:00,%s", m, d, h, hourValues);
                lines.emplace_back(line);
            }
    return lines;
}

// The same as one text, each line ended by lineEnd.
inline std::string leapYearClimateText(const char* lineEnd,
                                       const char* hourValues = "200.00,100.00,0.00,25.0,2.0")
{
    std::string text;
    for (const std::string& line : leapYearClimateLines(hourValues))
        text += line + lineEnd;
    return text;
}

} // namespace mx::test
