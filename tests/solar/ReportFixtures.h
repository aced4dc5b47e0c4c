/*
 * Builds summary CSV text from a struct whose defaults make a complete row, so a test sets only
 * the values it checks. summaryLine formats one row, summaryLines puts the header in front, and
 * summaryText ends every line with a newline for writing to a file.
 */
#pragma once
// Summary CSV lines for the report tests, in the layout the report run writes.

#include "platform/TextUtil.h"
#include "solar/PanelScore.h"

#include <string>
#include <vector>

namespace solartest
{

struct SummaryLine
{
    std::string id = "1/1";
    double tilt = 20, azimuth = 180;
    double power_W = 400;
    std::string moduleType = "M400";
    // These add up to 780, the default annual; a test that sets annual alone leaves the months as
    // they are.
    double monthly[12] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    double annual = 780;
    double shadingPercent = 7;
    int shadedHours = 100, directSunHours = 4000;
    std::string roof = "Tiled Roof";
};

inline std::string summaryLine(const SummaryLine& l)
{
    std::string s = mx::platform::format("%s,500000.00,5800000.00,101.00,%.1f,%.1f,%.3f,%s,20.0,",
                                         l.id.c_str(), l.tilt, l.azimuth, l.power_W, l.moduleType.c_str());
    for (double m : l.monthly)
        s += mx::platform::format("%.1f,", m);
    // Field 23, the loss in kWh, is 1 % of annual, whatever shadingPercent says.
    s += mx::platform::format("%.1f,%.1f,%.1f,%d,%d,%s", l.annual, l.shadingPercent, l.annual * 0.01,
                              l.shadedHours, l.directSunHours, l.roof.c_str());
    return s;
}

inline std::vector<std::string> summaryLines(const std::vector<SummaryLine>& rows)
{
    std::vector<std::string> lines{mx::solar::kSummaryHeader};
    for (const SummaryLine& r : rows)
        lines.push_back(summaryLine(r));
    return lines;
}

inline std::string summaryText(const std::vector<SummaryLine>& rows)
{
    std::string text;
    for (const std::string& l : summaryLines(rows))
        text += l + "\n";
    return text;
}

} // namespace solartest
