/*
 * Estimates how far apart rows must stand so that shading costs no more than a chosen share of the
 * yearly energy. RowSpacing4Panel samples the sun hourly over a year, adds up the energy per
 * degree of sun altitude, and setSunAngles reads from that the altitude below which 5 to 25% of it
 * arrives. shadowSpacing turns each altitude into a distance. The remaining functions format the
 * result and show it.
 */
#include "panels/RowSpacing.h"

#include "core/SunPosition.h"
#include "platform/TextUtil.h"
#include "shell/KorvelMessages.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QString>

#include <cmath>

namespace
{

constexpr float kPiSingle = 3.1415927f;
// February has 28 days, matching the fixed year 2025 used below, so a run takes 8760 hourly
// samples.
constexpr int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The sun angle of each level: the altitude at which the cumulative share first reaches it.
void setSunAngles(const double (&bins)[91], double annual, RowSpacingResult& r)
{
    // Levels are the energy given up, so 5 belongs to the 95% angle. If altitudes up to 12° hold
    // 9% and 13° brings the sum to 11%, sunAngle90 becomes 13. The caller must ensure annual is
    // above zero and the angles start at zero.
    float* angles[5] = {&r.sunAngle95, &r.sunAngle90, &r.sunAngle85, &r.sunAngle80, &r.sunAngle75};
    const float levels[5] = {5, 10, 15, 20, 25};
    double sum = 0;
    for (int a = 0; a <= 90; ++a)
    {
        sum += bins[a];
        const float share = static_cast<float>(sum / annual * 100.0);
        for (int k = 0; k < 5; ++k)
            if (share >= levels[k] && *angles[k] == 0)
                *angles[k] = static_cast<float>(a); // 0 counts as unset, so angles end at 1 or more
    }
}

} // namespace

RowSpacingResult RowSpacing4Panel(const PANEL& p)
{
    RowSpacingResult r{};
    const float tilt = static_cast<float>(p.DTilt);
    const float azimuth = static_cast<float>(p.DAzimuth);
    // Millimetres to square metres. Area and efficiency scale all bins alike, so they hardly
    // matter to the angles, but a zero in either leaves no energy and therefore no spacing.
    const float area = static_cast<float>(p.Length) * static_cast<float>(p.Width) / 1000000.0f;
    float efficiency = static_cast<float>(p.Efficiency);
    // Accepts a percentage or a fraction: 21 becomes 0.21, while values up to 1 are taken as they
    // are.
    if (efficiency > 1.0f)
        efficiency /= 100.0f;

    double bins[91] = {};
    float annual = 0;
    int productive = 0;
    for (int month = 1; month <= 12; ++month)
        for (int day = 1; day <= kDaysInMonth[month - 1]; ++day)
            for (int hour = 0; hour < 24; ++hour)
            {
                double altitude = 0, sunAzimuth = 0;
                DoSunPosition(2025, month, day, hour, p.CenterLat, p.CenterLon, &altitude, &sunAzimuth);
                if (altitude <= 0)
                    continue;
                const double incidence = IncidentAngle(tilt, azimuth, altitude, sunAzimuth);
                const double modifier = IAMFactor(incidence);
                // Beyond 90° the sun is behind the module.
                if (incidence > 90)
                    continue;
                const double irradiance = 1000.0 * std::sin(altitude * 3.14159265359 / 180.0) * modifier;
                // Written as a negation so that NaN is skipped too.
                if (!(irradiance > 0))
                    continue;
                const float energy = static_cast<float>(irradiance * area * efficiency / 1000.0);
                annual += energy;
                // Altitudes are rounded to whole degrees, so 12.6 counts in bin 13.
                bins[std::clamp(static_cast<int>(std::lround(altitude)), 0, 90)] += energy;
                // Only a statistic for the result; the spacings do not depend on it.
                if (modifier > 0.3 && altitude > 10 && altitude < 90)
                    ++productive;
            }
    r.AnnualEnergy = annual;
    r.totalProductiveHours = productive;
    // Returns with all angles and spacings zero. Going on would divide by zero in setSunAngles.
    if (annual <= 0)
        return r;
    setSunAngles(bins, annual, r);
    auto spacing = [&p](float angle) { return mx::panels::shadowSpacing(p, angle); };
    r.spacing95 = spacing(r.sunAngle95);
    r.spacing90 = spacing(r.sunAngle90);
    r.spacing85 = spacing(r.sunAngle85);
    r.spacing80 = spacing(r.sunAngle80);
    r.spacing75 = spacing(r.sunAngle75);
    return r;
}

namespace mx::panels
{

float shadowSpacing(const PANEL& p, float sunAngle_deg)
{
    const float lengthM = static_cast<float>(p.Length) / 1000.0f;
    // Height of the module's upper edge over its lower one, at least 0.1 m so that flat modules
    // still get a gap. The long side is used whatever the orientation.
    const float height = std::max(0.1f, lengthM * std::sin(static_cast<float>(p.DTilt) * kPiSingle / 180.0f));
    float deviation = std::fabs(static_cast<float>(p.DAzimuth) - 180.0f);
    // Folds the difference from south into 0 to 180: an azimuth of -10 is 190 away and becomes
    // 170.
    if (deviation > 180.0f)
        deviation = 360.0f - deviation;
    const float correction = std::fabs(std::cos(deviation * kPiSingle / 180.0f));
    // Shadow length, reduced as the module turns from the north-south axis. A 2 m module at 30°
    // facing south with the sun at 20° needs 1 / 0.364, about 2.75 m. The sun angle must be above
    // zero, which setSunAngles provides.
    return height / std::tan(sunAngle_deg * kPiSingle / 180.0f) * correction;
}

std::string rowSpacingComparisonText(const PANEL& panel, const RowSpacingResult& r)
{
    using platform::format;
    std::string text = "CLEAR-SKY ROW SPACING ESTIMATE:\n";
    text += format("Tilt %.0lf° Azimuth %.0lf° Length %.2lfm\n\n", panel.DTilt, panel.DAzimuth,
                   panel.Length / 1000.0);
    text += "Protection Level | Required Spacing | Estimated Energy Loss\n";
    text += "-----------------|------------------|----------------------\n";
    // The percentages are fixed text that mirrors the levels in setSunAngles; both have to change
    // together.
    text += format("      95%%        |      %.2f m      |     ~5%% loss\n", r.spacing95);
    text += format("      90%%        |      %.2f m      |    ~10%% loss\n", r.spacing90);
    text += format("      85%%        |      %.2f m      |    ~15%% loss\n", r.spacing85);
    text += format("      80%%        |      %.2f m      |    ~20%% loss\n", r.spacing80);
    text += format("      75%%        |      %.2f m      |    ~25%% loss\n", r.spacing75);
    text += "\nClear-sky sun-geometry estimate: one year of hourly sun positions at the site; "
            "no terrain, obstacles or weather data";
    return text;
}

} // namespace mx::panels

RowSpacingResult ShowRowSpacingComparison(const PANEL& panel)
{
    const RowSpacingResult result = RowSpacing4Panel(panel);
    const std::string text = mx::panels::rowSpacingComparisonText(panel, result);
    // The text is copied before the message appears, so it can be pasted while the message is
    // still open.
    if (QGuiApplication::clipboard())
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    ShowMessage(text);
    return result;
}
