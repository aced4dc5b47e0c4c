/*
 * Turns the analysed panels' results into scores, grade texts and the summary CSV. ratePanel
 * scores one panel from its shading and adds its figures to a SystemRating; rateSystem then turns
 * two of those sums into averages, so it belongs once after the last ratePanel. summaryCsvText
 * builds the table in memory from the same results, and writeSummaryCsv puts it on disk. The
 * functions outside the namespace work only from their arguments and use a finer grade scale than
 * gradeText.
 */
#include "solar/PanelScore.h"

#include "platform/AtomicWrite.h"
#include "platform/TextCodec.h"
#include "platform/TextUtil.h"
#include "solar/Irradiance.h"
#include "core/Numbers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// RoofType 1 is the white roof and every other value counts as tile, the same split the summary
// uses to choose its energy columns.
double GetRoofAlbedo(const PANEL& panel)
{
    return panel.RoofType == 1 ? 0.85 : 0.25;
}

std::string GetRoofDescription(const PANEL& panel)
{
    return panel.RoofType == 1 ? "White flat roof with membrane" : "Red tile roof";
}

double CalculatePerformanceScore(double actualEnergy, double theoreticalEnergy, double shadingLossPercent,
                                 int tilt, int azimuth)
{
    // Guards the division below; without a theoretical yield the score is 0.
    if (theoreticalEnergy <= 0)
        return 0;
    const double ratio = actualEnergy / theoreticalEnergy;
    // Tilt 32 and azimuth 180 cost nothing. Tilt 32 with azimuth 90 gives 1 - 0.4 * 90 / 180 =
    // 0.8; with a ratio of 0.9 and 10% shading the score is 0.9 * 0.8 * 0.9 * 100 = 64.8.
    double orientation = 1 - 0.3 * std::abs(tilt - 32) / 90.0;
    double d = std::abs(azimuth - 180);
    // Takes the shorter way round the circle for an azimuth outside 0 to 360: -90 gives 270, then
    // 90.
    if (d > 180)
        d = 360 - d;
    orientation -= 0.4 * d / 180;
    const double s = std::clamp(ratio * orientation * (1 - shadingLossPercent / 100), 0.0, 1.0);
    return s * 100;
}

std::string CalculateGrade(double score)
{
    // Must stay in descending order, as the first bound reached wins: 87 misses 90, meets 85 and
    // gets "A".
    static const struct
    {
        double from;
        const char* grade;
    } kGrades[] = {{90, "A+"}, {85, "A"},  {80, "A-"}, {75, "B+"}, {70, "B"},
                   {65, "B-"}, {60, "C+"}, {55, "C"},  {50, "C-"}, {40, "D"}};
    for (const auto& g : kGrades)
        if (score >= g.from)
            return g.grade;
    return "F";
}

namespace mx::solar
{

// The column order must match the three format steps in summaryCsvText: nine panel fields, twelve
// months, then six totals.
const char* const kSummaryHeader = "PanelID,X,Y,Z,Tilt_Deg,Azimuth_Deg,PowerRating_W,ModuleType,Efficiency_"
                                   "Percent,Jan_kWh,Feb_kWh,Mar_kWh,Apr_kWh,"
                                   "May_kWh,Jun_kWh,Jul_kWh,Aug_kWh,Sep_kWh,Oct_kWh,Nov_kWh,Dec_kWh,Annual_"
                                   "kWh,ShadingPercent,ShadingLoss_kWh,"
                                   "ShadedHours,Direct_Sun_Hours,RoofType";

std::string gradeText(double score)
{
    if (score >= 90)
        return "A+ EXCELLENT";
    if (score >= 80)
        return "A  VERY GOOD";
    if (score >= 70)
        return "B  GOOD";
    if (score >= 60)
        return "C  ACCEPTABLE";
    return "D  NEEDS IMPROVEMENT";
}

void ratePanel(CombinedPanelResults& r, SystemRating& system)
{
    // An unshaded panel scores 85; 20% shading gives 85 - 10 = 75, a "B  GOOD".
    const double score = std::clamp(85 - 0.5 * r.shading.Shading_Percent, 0.0, 100.0);
    r.overallScore = score;
    r.grade = gradeText(score);
    system.totalEnergyBifacial += r.annualEnergyBifacial;
    system.totalEnergyMonofacial += r.annualEnergyMonofacial;
    system.totalShadingLoss += r.Shadingloss_kWh;
    system.averageShading += r.shading.Shading_Percent;
    system.systemScore += score;
    ++system.analysedPanels;
}

// Energy and loss stay sums. With no analysed panel nothing is divided and the score is graded as
// it stands.
void rateSystem(SystemRating& system)
{
    // Averages over the panels that were analysed: skipped panels have no score to average.
    if (system.analysedPanels > 0)
    {
        system.averageShading /= system.analysedPanels;
        system.systemScore /= system.analysedPanels;
    }
    system.systemGrade = gradeText(system.systemScore);
}

namespace
{

// The energy and the factor multiplied at single precision.
double floatProduct(double energy, float factor)
{
    return mx::core::singlePrecision(mx::core::singlePrecision(energy) * factor);
}

} // namespace

std::string summaryCsvText(const std::vector<CombinedPanelResults>& results, float realFactor)
{
    std::string out = std::string(kSummaryHeader) + "\n";
    for (const CombinedPanelResults& r : results)
    {
        const PANEL& p = r.panel;
        const bool whiteRoof = p.RoofType == 1;
        const double* monthly = whiteRoof ? r.monthlyEnergyBifacial : r.monthlyEnergyMonofacial;
        const double annual = whiteRoof ? r.annualEnergyBifacial : r.annualEnergyMonofacial;
        // The shade's loss counted as the annual energy is: with the same bifacial gain and factor.
        const double gain = whiteRoof && r.annualEnergyMonofacial > 0
                                ? r.annualEnergyBifacial / r.annualEnergyMonofacial
                                : 1.0;
        // strnlen stops at the array's size, so a name that fills it without a terminating zero is
        // not read past its end.
        std::string id(p.Name, strnlen(p.Name, sizeof p.Name));
        if (p.GroupingName)
            id += p.GroupingName;
        const std::string moduleType(p.ModuleType, strnlen(p.ModuleType, sizeof p.ModuleType));
        out += platform::format("%s,%.2f,%.2f,%.2f,%.1lf,%.1lf,%.3f,%s,%.1f,", platform::csvField(id).c_str(),
                                p.CenterPoint.X, p.CenterPoint.Y, p.CenterPoint.Z, p.DTilt, p.DAzimuth,
                                panelPowerKw(p) * 1000, platform::csvField(moduleType).c_str(), p.Efficiency);
        for (int m = 0; m < 12; ++m)
            out += platform::format("%.1f,", floatProduct(monthly[m], realFactor));
        // The percentage is a ratio and takes neither gain nor factor. With 1100 bifacial against
        // 1000 monofacial kWh, a 50 kWh loss is written as 55 at factor 1.
        out += platform::format("%.1f,%.1f,%.1f,%d,%d,%s\n", floatProduct(annual, realFactor),
                                r.ShadingLoss_Percent, floatProduct(r.Shadingloss_kWh * gain, realFactor),
                                p.Shaded_Hours, p.DirectSun_Hours, whiteRoof ? "White Roof" : "Tiled Roof");
    }
    return out;
}

bool writeSummaryCsv(const std::string& path, const std::vector<CombinedPanelResults>& results,
                     float realFactor, std::string& error)
{
    return platform::writeAtomically(path, summaryCsvText(results, realFactor), error);
}

} // namespace mx::solar
