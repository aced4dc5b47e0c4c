#pragma once
// The explaining parts of the HTML analysis report: the executive summary in Hebrew or Greek
// (every non-ASCII character as a numeric character reference, so the block is plain ASCII),
// the seasonal note, the environmental page, the efficiency page and the page on the method.

#include "core/PanelStruct.h"
#include "solar/ReportFigures.h"

#include <string>
#include <vector>

namespace mx::solar
{

// The summary language of a country, without regard to letter case: "he" for Israel, "el" for
// Greece and Cyprus, "" for any other (and for an empty country).
std::string summaryLanguage(const std::string& country);

// UTF-8 text with every non-ASCII character as "&#N;".
std::string numericReferences(const std::string& utf8);

struct SeasonalFigures
{
    double springAvg = 0, summerAvg = 0; // kWh per panel and month
    bool show = false;                   // spring beats summer by more than 2 kWh
};
// From the rows with at least 25 fields.
SeasonalFigures seasonalFigures(const std::vector<SummaryRow>& rows);

struct EnvironmentalFigures
{
    double co2Saved_kg = 0;
    int treesEquivalent = 0;
    double carMiles = 0;
};
EnvironmentalFigures environmentalFigures(double totalAnnual_kWh);

void WriteHebrewExecutiveSummary(std::string& out, const ReportFigures& f, const ReportContext& c);
void WriteGreekExecutiveSummary(std::string& out, const ReportFigures& f, const ReportContext& c);
void WriteEnvironmentalAndEfficiencySection(std::string& out, double totalAnnual,
                                            const std::vector<SummaryRow>& rows);
void WriteScienceSection(std::string& out);

} // namespace mx::solar

// "GroundMount" below 1.0 m centre height, else "TiledRoof" above 15° tilt, else "WhiteRoof".
std::string DeterminePanelType(const PANEL& panel);
