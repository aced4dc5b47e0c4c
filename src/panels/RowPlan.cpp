/*
 * Decides how many rows of modules a roof takes, how each lies and how far it is from the
 * baseline, and works out a panel's tilt and azimuth from its corners. planRows shortens the
 * module sides to their projection on the roof, picks one packing scheme by pairing mode and roof
 * tilt, and finally shifts landscape rows of the double-row mode. The schemes work on plain
 * distances and append to the plan they are given. CalculateOrientation is independent of the
 * planning and needs only three corners.
 */
#include "panels/RowPlan.h"

#include <algorithm>
#include <cmath>

namespace mx::panels
{

namespace
{

// Slack in the fit tests, so that a row which fills the depth exactly is not lost to rounding.
constexpr double kFit_m = 1e-6;

int landscapeFit(const RowPlanInput& in)
{
    // n modules need n lengths and n - 1 gaps, so one gap is added to the baseline before
    // dividing. For 10 m, 2 m modules and a 0.02 m gap, 10.02 / 2.02 gives 4. The result is at
    // least 1 and at most the requested repeat.
    const int fit = static_cast<int>(std::floor((in.baselineLength_m + in.gap_m) / (in.Lm + in.gap_m)));
    return std::min(in.repeat, std::max(1, fit));
}

// Mode 0 and the flat-roof fall-back: one row as the template lies.
void singleRow(const RowPlanInput& in, RowPlan& plan)
{
    // The values are offset, landscape, raised, panel count and shift, in the order of PlannedRow.
    plan.rows.push_back({0, in.templateLandscape, false, in.repeat, 0});
    plan.plannedModules = in.repeat;
}

void tightPacking(const RowPlanInput& in, double projPortrait, double projLandscape, RowPlan& plan)
{
    // Modules follow the roof closely here, so no shadow gap is kept. At depth 5 with projections
    // 1.9 and 1.0, two portrait rows leave 1.2, enough for a landscape row at 2 * 1.92 = 3.84.
    const int portraitRows =
        projPortrait <= 1e-6 ? 0 : static_cast<int>(std::floor(in.depth_m / projPortrait));
    const bool tail = in.depth_m - portraitRows * projPortrait + kFit_m >= projLandscape;
    for (int r = 0; r < portraitRows; ++r)
        plan.rows.push_back({r * (projPortrait + kRowGap_m), false, false, in.repeat, 0});
    if (tail)
        plan.rows.push_back({portraitRows * (projPortrait + kRowGap_m), true, false, landscapeFit(in), 0});
    // A roof too shallow for either orientation still gets one portrait row, and the planned count
    // below falls back to match it.
    if (plan.rows.empty())
        plan.rows.push_back({0, false, false, in.repeat, 0});
    plan.plannedModules =
        portraitRows * in.repeat + (tail ? computeSecondRowCap(in.repeat, in.Wm, in.Lm, in.gap_m) : 0);
    if (plan.plannedModules < 1)
        plan.plannedModules = in.repeat;
}

void doubleRows(const RowPlanInput& in, double projPortrait, double projLandscape, RowPlan& plan)
{
    const double pairFootprint = 2 * projPortrait;
    const double inter = 2 * in.gapPP_m;
    int fullPairs = 0;
    // The last pair needs no gap behind it, so one gap is added to the depth. With projection 1.5,
    // gapPP_m 1 and depth 12, a pair takes 3, the gap between pairs is 2, and 14 / 5 gives two
    // pairs. The lower bound of 1 covers a pair that fits only thanks to kFit_m.
    if (in.depth_m + kFit_m >= pairFootprint)
        fullPairs = std::max(1, static_cast<int>(std::floor((in.depth_m + inter) / (pairFootprint + inter))));
    const double used = fullPairs > 0 ? fullPairs * pairFootprint + (fullPairs - 1) * inter : 0;
    // Depth left after the last pair and the gap behind it: 12 - 8 - 2 = 2 in the same example.
    // That is too little for portrait plus a landscape projection of 0.9, so one portrait row
    // follows at 2 * 5.02 = 10.04.
    const double available = in.depth_m - used - (fullPairs > 0 ? inter : 0);
    const double pairStep = pairFootprint + 2 * in.gapPP_m + kRowGap_m;
    const int cap = computeSecondRowCap(in.repeat, in.Wm, in.Lm, in.gap_m);
    for (int k = 0; k < fullPairs; ++k)
    {
        plan.rows.push_back({k * pairStep, false, false, in.repeat, 0});
        plan.rows.push_back({k * pairStep + projPortrait + kRowGap_m, false, true, in.repeat, 0});
    }
    const double tailOffset = fullPairs * pairStep;
    plan.plannedModules = fullPairs * 2 * in.repeat;
    if (available + kFit_m >= projPortrait + projLandscape)
    {
        plan.rows.push_back({tailOffset, false, false, in.repeat, 0});
        plan.rows.push_back({tailOffset + projPortrait + kRowGap_m, true, true, cap, 0});
        plan.plannedModules += in.repeat + cap;
    }
    else if (available + kFit_m >= projPortrait || available + kFit_m >= projLandscape)
    {
        const bool landscape = available + kFit_m < projPortrait;
        // A single landscape tail above other rows holds what fits along the portrait row below.
        const int count = landscape && !plan.rows.empty() ? cap : in.repeat;
        plan.rows.push_back({tailOffset, landscape, false, count, 0});
        plan.plannedModules += in.repeat;
    }
}

void singleRows(const RowPlanInput& in, double projPortrait, double projLandscape, RowPlan& plan)
{
    const double step = projPortrait + in.gapPP_m;
    // Depth 7, projection 1.5 and gap 1 give 8 / 2.5, so three rows. There is at least one row
    // even on a roof that is too shallow, and the guard avoids dividing by a step near zero.
    int rows = step <= 1e-6 ? 1 : std::max(1, static_cast<int>(std::floor((in.depth_m + in.gapPP_m) / step)));
    const double remaining = in.depth_m - (rows * projPortrait + (rows - 1) * in.gapPP_m);
    const bool tail = remaining + kFit_m >= projLandscape;
    for (int r = 0; r < rows; ++r)
        plan.rows.push_back({r * (step + kRowGap_m), false, false, in.repeat, 0});
    const int tailCount = tail ? landscapeFit(in) : 0;
    if (tail)
        plan.rows.push_back({rows * (step + kRowGap_m), true, false, tailCount, 0});
    plan.plannedModules = rows * in.repeat + tailCount;
}

} // namespace

int computeSecondRowCap(int firstRowRepeat, double Wm, double Lm, double gap_m)
{
    const double portraitRow = firstRowRepeat <= 0 ? 0 : (firstRowRepeat - 1) * (Wm + gap_m) + Wm;
    // The first module needs its length only, each further one also a gap. Ten portrait modules of
    // 1 m with 0.02 m gaps are 10.18 m long; 8.18 / 2.02 gives 4, plus the first makes 5 landscape
    // modules of 2 m.
    const int fit = static_cast<int>(std::floor((portraitRow - Lm) / (Lm + gap_m))) + 1;
    // The inner max keeps the bounds in order when firstRowRepeat is zero or negative.
    return std::clamp(fit, 1, std::max(1, firstRowRepeat));
}

RowPlan planRows(const RowPlanInput& in)
{
    RowPlan plan;
    const double c = std::cos(in.tiltRel_deg * 3.1415927 / 180.0);
    const double projPortrait = in.Lm * c, projLandscape = in.Wm * c;
    // The order of the tests matters: mode 0 gives a single row on any roof, and a tilted roof is
    // packed tightly whatever other mode is set.
    if (in.pairing == 0)
        singleRow(in, plan);
    else if (in.tilted)
        tightPacking(in, projPortrait, projLandscape, plan);
    else if (in.pairing == 2)
        doubleRows(in, projPortrait, projLandscape, plan);
    else if (in.pairing == 1)
        singleRows(in, projPortrait, projLandscape, plan);
    else
        singleRow(in, plan);

    // Double rows: a landscape row at an odd index ends flush with the portrait row below it.
    if (in.pairing == 2)
        for (size_t r = 1; r < plan.rows.size(); r += 2)
            if (plan.rows[r].landscape)
            {
                // With ten 1 m portrait modules and five 2 m landscape ones, gaps 0.02, the
                // lengths are 10.18 and 10.08 and the shift is 0.10. A longer landscape row is not
                // shifted back.
                const double portraitLength = (in.repeat - 1) * (in.Wm + in.gap_m) + in.Wm;
                const double landscapeLength = (plan.rows[r].panelCount - 1) * (in.Lm + in.gap_m) + in.Lm;
                plan.rows[r].shift_m = std::max(0.0, portraitLength - landscapeLength);
            }
    return plan;
}

} // namespace mx::panels

namespace
{

constexpr double kDegPerRad = 180.0 / 3.14159265358979323846;

// Tilt is the angle between the normal and the vertical, azimuth the normal's plan direction
// clockwise from +Y. A normal of (0, -0.5, 0.866) gives tilt 30 and azimuth 180. Corners without
// an area give zero for both.
void tiltAndAzimuth(double nx, double ny, double nz, double& dtilt, double& dazimuth)
{
    const double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (len <= 1e-7)
    {
        dtilt = dazimuth = 0;
        return;
    }
    nx /= len, ny /= len, nz /= len;
    // A downward normal only means the corners run the other way round, so it is turned up. One
    // that is practically horizontal keeps its direction.
    if (nz < 0 && std::fabs(nz) >= 1e-7)
        nx = -nx, ny = -ny, nz = -nz;
    dtilt = std::acos(std::min(1.0, std::fabs(nz))) * kDegPerRad;
    dazimuth = std::atan2(nx, ny) * kDegPerRad;
}

double normalizedAzimuth(double a)
{
    // One turn is enough, since atan2 stays within -180 to 180; -90 becomes 270.
    if (a >= 360.0)
        a -= 360.0;
    if (a < 0)
        a += 360.0;
    return a;
}

} // namespace

void CalculateOrientation(const PANEL& p, double& dtilt, double& dazimuth)
{
    const TGIS_Point3D &ll = p.Corners[0], &ul = p.Corners[1], &lr = p.Corners[3];
    const double ax = lr.X - ll.X, ay = lr.Y - ll.Y, az = lr.Z - ll.Z;
    const double bx = ul.X - ll.X, by = ul.Y - ll.Y, bz = ul.Z - ll.Z;
    tiltAndAzimuth(ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx, dtilt, dazimuth);
    dazimuth = normalizedAzimuth(dazimuth);
}
