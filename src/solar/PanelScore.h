#pragma once
// The rating of an analysed panel and of the whole system (a score from 0 to 100 and a grade
// text), the roof albedo and description of a panel, and the summary CSV of a run with one line
// per analysed panel.

#include "core/PanelStruct.h"

#include <string>
#include <vector>

// 0.85 for a white flat roof (RoofType 1), else 0.25.
double GetRoofAlbedo(const PANEL& panel);
// "White flat roof with membrane" for RoofType 1, else "Red tile roof".
std::string GetRoofDescription(const PANEL& panel);

// Score 0..100 from the energy ratio, the orientation (tilt and azimuth [whole deg]) and the
// shading loss [%]; 0 when theoreticalEnergy is not positive.
double CalculatePerformanceScore(double actualEnergy, double theoreticalEnergy, double shadingLossPercent,
                                 int tilt, int azimuth);
// Short grade of a score: "A+" from 90 down to "F" below 40.
std::string CalculateGrade(double score);

namespace mx::solar
{

// The grade text of a score: "A+ EXCELLENT", "A  VERY GOOD", "B  GOOD", "C  ACCEPTABLE" or
// "D  NEEDS IMPROVEMENT".
std::string gradeText(double score);

// The system totals of a run.
struct SystemRating
{
    double totalEnergyBifacial = 0, totalEnergyMonofacial = 0, totalShadingLoss = 0; // kWh
    double averageShading = 0; // % (a sum until rateSystem)
    double systemScore = 0;    // (a sum until rateSystem)
    std::string systemGrade;
    int analysedPanels = 0;
};

// Rates a panel from its shading (85 - half the shaded percentage, within 0..100) and adds it
// to the system totals.
void ratePanel(CombinedPanelResults& r, SystemRating& system);

// Turns the sums into the averages over the analysed panels and grades the system.
void rateSystem(SystemRating& system);

// The summary CSV's header line (27 columns), without its line end.
extern const char* const kSummaryHeader;

// The summary CSV's text: the header and one line per result (LF line ends; a panel id or module
// type quoted as RFC 4180 asks when it holds a comma or a quote). Energies are the bifacial
// series for white flat roofs, else the monofacial one, times realFactor; ShadingLoss_kWh is the
// energy the shade took in the same terms, and ShadingPercent that loss as a share of the energy
// without shade [%] (the shaded hours have columns of their own).
std::string summaryCsvText(const std::vector<CombinedPanelResults>& results, float realFactor);

// Writes the summary CSV at path. False, with error set, when it cannot be written.
bool writeSummaryCsv(const std::string& path, const std::vector<CombinedPanelResults>& results,
                     float realFactor, std::string& error);

} // namespace mx::solar
