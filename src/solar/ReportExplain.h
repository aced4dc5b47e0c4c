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
// The modules' yearly degradation as the efficiency page states it: each module type's rate (the
// one its record carries) and what is left of the new output after 25 years at that rate; a
// text without a figure when no module's rate is known.
std::string degradationText(const std::vector<ModuleFacts>& modules);
// What each degree above 25 °C costs, as the seasonal note states it: the modules' own
// temperature coefficients when known, else the common range of 0.4 to 0.5 %.
std::string temperatureLossText(const std::vector<ModuleFacts>& modules);
// The seasonal note, the environmental page and the efficiency page; modules are those the
// analysis used (empty when not known).
void WriteEnvironmentalAndEfficiencySection(std::string& out, double totalAnnual,
                                            const std::vector<SummaryRow>& rows,
                                            const std::vector<ModuleFacts>& modules);
void WriteScienceSection(std::string& out);

} // namespace mx::solar

// "GroundMount" below 1.0 m centre height, else "TiledRoof" above 15° tilt, else "WhiteRoof".
std::string DeterminePanelType(const PANEL& panel);
