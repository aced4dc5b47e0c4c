/*
 * Turns three roof points and the template GlobalPanel into stored modules. CreatePanelGeometry
 * packs the program's globals into a request, and layoutRows measures the roof, settles the row
 * gap, corrects the baseline of a tiled roof and derives the roof frame. planRows then decides the
 * rows, and placeRow builds the corners of each module, appends it to the store and has
 * completeRecord fill what the record lacks. Much of the state is global: GlobalPanel,
 * GlobalPanelGroup, the panels array and NumPanelsCreated are read and changed on the way, so the
 * order of the steps matters.
 */
#include "panels/RowLayout.h"

#include "core/FixedText.h"
#include "core/PanelStore.h"
#include "core/VectorMath.h"
#include "panels/PanelNames.h"
#include "panels/PanelRecords.h"
#include "panels/PanelsState.h"
#include "panels/RowPlan.h"
#include "panels/RowSpacing.h"
#include "platform/TextUtil.h"
#include "shell/KorvelMessages.h"

#include <algorithm>
#include <cmath>

namespace mx::panels
{

namespace
{

constexpr double kEpsZ_m = 1e-9;
// On a nearly level tiled roof, a height difference up to this value is left alone by
// levelBaseline; placeRow still levels each row to kEpsZ_m.
constexpr double kBaselineTolerance_m = 0.01;
constexpr double kPiSingle = 3.1415927;

using mx::core::Vector3;

void logLine(std::FILE* log, const std::string& line)
{
    if (log)
        std::fprintf(log, "%s\n", line.c_str());
}

// Levels by raising the lower end to the higher one, never by lowering, and does nothing within
// the tolerance. The third point is not touched, so the roof plane can turn slightly.
void levelBaseline(Vector3 (&pa)[3], double tolerance)
{
    if (std::fabs(pa[0].z - pa[1].z) > tolerance)
        pa[0].z = pa[1].z = std::max(pa[0].z, pa[1].z);
}

// Turns the baseline within the roof plane to the horizontal.
void fixSkew(Vector3 (&pa)[3], std::vector<std::string>& notices)
{
    const Vector3 raw = cross(pa[1] - pa[0], pa[2] - pa[0]);
    const bool planar = length(raw) > 1e-4;
    const Vector3 n = planar ? raw * (1.0 / length(raw)) : Vector3{};
    // Horizontal and perpendicular to the normal n, so it lies in the roof plane. It vanishes on a
    // flat roof, where the plane has no single horizontal direction; that case, a vertical plane
    // and three points in a line only copy the height of the first point.
    const Vector3 h{-n.y, n.x, 0};
    if (planar && std::fabs(n.z) > 1e-4 && length(h) > 1e-4)
    {
        const Vector3 dir = h * (1.0 / length(h));
        const double d = length(pa[1] - pa[0]);
        // The horizontal line runs both ways from pa[0], giving two candidates at the old baseline
        // length. The one nearer to the old second point in plan is taken, so the baseline keeps
        // the direction in which it was clicked.
        const Vector3 a{pa[0].x + d * dir.x, pa[0].y + d * dir.y, pa[0].z};
        const Vector3 b{pa[0].x - d * dir.x, pa[0].y - d * dir.y, pa[0].z};
        auto plan = [&](Vector3 c) { return std::hypot(c.x - pa[1].x, c.y - pa[1].y); };
        pa[1] = plan(a) <= plan(b) ? a : b;
    }
    else
        pa[1].z = pa[0].z;
    if (std::fabs(pa[0].z - pa[1].z) > kBaselineTolerance_m)
    {
        levelBaseline(pa, 0);
        notices.push_back("Baseline Z mismatch after rotation — forced equality.");
    }
}

// Tiled roofs: a skewed baseline is corrected (asking what to fix), a nearly level one levelled,
// and the three points raised by the row gap. False when the question was closed.
bool correctTiledRoof(Vector3 (&pa)[3], const LayoutRequest& request, std::vector<std::string>& notices)
{
    const Vector3 in[3] = {pa[0], pa[1], pa[2]};
    const double dist = std::hypot(in[1].x - in[0].x, in[1].y - in[0].y);
    const double dz = std::fabs(in[1].z - in[0].z);
    // Rise per metre of plan length. A baseline of 4 m that rises 0.05 m gives 0.0125, or 1.25 cm
    // per metre, which is above the limit of 1 and asks the question. Two points at the same plan
    // position count as level.
    const double slope = dist > 0 ? dz / dist : 0;
    if (slope * 100 > 1.0)
    {
        const double skew = std::atan(slope) * 180.0 / kPiSingle;
        const std::string caption =
            platform::format("Skew: %.2f°  Height diff: %.1fcm  Tilt/m: %.2fcm", skew, dz * 100, slope * 100);
        // Without a callback the choice is 0, which ends the layout as cancelled.
        const int choice = request.askSkew ? request.askSkew(caption) : 0;
        if (choice == 1)
            fixSkew(pa, notices);
        else if (choice == 2)
        {
            // Both baseline points to the higher one; the third keeps its height above the baseline.
            const double top = std::max(pa[0].z, pa[1].z);
            // Must run before pa[0].z is overwritten, since it needs the old height. With heights
            // 3.00, 3.10 and 5.00 the baseline goes to 3.10 and the third point to 5.10.
            pa[2].z += top - pa[0].z;
            pa[0].z = pa[1].z = top;
        }
        else if (choice == 3)
            std::copy(in, in + 3, pa);
        else
            return false;
        levelBaseline(pa, kEpsZ_m);
    }
    else
        levelBaseline(pa, kBaselineTolerance_m);
    // All three points rise by the same amount, so tilt, directions and depth are unchanged.
    for (Vector3& p : pa)
        p.z += kRowGap_m;
    return true;
}

// Axes of the roof plane: lineDirection runs along the baseline, rowDirection at right angles to
// it up to the third point. Row offsets are measured along rowDirection.
struct RoofFrame
{
    Vector3 lineDirection, rowDirection;
    double depth_m = 0;
};

RoofFrame roofFrame(const Vector3 (&pa)[3])
{
    RoofFrame f;
    f.lineDirection = mx::core::normalized(pa[1] - pa[0], pa[1] - pa[0], 1e-4);
    const Vector3 roofNormal = mx::core::normalized(cross(f.lineDirection, pa[2] - pa[0]), {0, 0, 1}, 1e-4);
    // Normal times line gives the part of pa[2] - pa[0] that is perpendicular to the baseline, so
    // it points to the third point's side whichever way the baseline was clicked.
    f.rowDirection =
        mx::core::normalized(cross(roofNormal, f.lineDirection), cross(roofNormal, f.lineDirection), 1e-4);
    // The baseline points contribute about zero, so the depth is the third point's distance from
    // the baseline within the plane. For a baseline along x and a third point at (1, 4, 3) from
    // its start, rowDirection is (0, 0.8, 0.6) and the depth 5.
    for (const Vector3& p : pa)
        f.depth_m = std::max(f.depth_m, std::fabs(dot(p - pa[0], f.rowDirection)));
    return f;
}

// The vector from a module's lower edge to its upper edge: the in-roof vector a turned about the
// row line by the relative tilt, in the sense that gives the wanted elevation (whichever way the
// baseline was clicked).
Vector3 stepVector(Vector3 a, Vector3 k, double tiltRel_deg, double wantedTilt_deg)
{
    const double theta = tiltRel_deg * kPiSingle / 180.0;
    // Rodrigues' rotation of a about the unit axis k; only the sine term changes sign with the
    // sense of rotation.
    auto rotate = [&](double sinTheta)
    { return a * std::cos(theta) + cross(k, a) * sinTheta + k * (dot(k, a) * (1 - std::cos(theta))); };
    const Vector3 up = rotate(std::sin(theta)), down = rotate(-std::sin(theta));
    auto elevation = [](Vector3 v)
    {
        const double n = length(v);
        // Rounding can push the ratio just past 1, where asin would return NaN, hence the clamp.
        return n > 0 ? std::asin(std::clamp(v.z / n, -1.0, 1.0)) * 180.0 / kPiSingle : 0.0;
    };
    // tiltRel_deg has no sign, so both senses are tried. On a 15° roof with 5° wanted, the
    // relative tilt of 10° gives 25° or 5°, and the second wins.
    return std::fabs(elevation(up) - wantedTilt_deg) <= std::fabs(elevation(down) - wantedTilt_deg) ? up
                                                                                                    : down;
}

// Fields the new record still lacks, from the template and the layout's arguments.
void completeRecord(PANEL& p, const LayoutRequest& request)
{
    const PANEL& t = GlobalPanel;
    double tilt = 0, azimuth = 0;
    CalculateOrientation(p, tilt, azimuth);
    p.DTilt = tilt;
    p.DAzimuth = azimuth;
    // Zero counts as unset: a value already in the record is kept, and the template supplies the
    // rest.
    auto fill = [](auto& field, auto value)
    {
        if (field == 0)
            field = value;
    };
    fill(p.Length, t.Length);
    fill(p.Width, t.Width);
    // The record holds millimetres and the request metres as float. Rounding matters: 0.02f times
    // 1000 is just below 20 and would be cut to 19.
    fill(p.Thickness,
         t.Thickness != 0 ? t.Thickness : static_cast<int>(std::lround(request.thickness_m * 1000.0)));
    fill(p.Gapmm, t.Gapmm != 0 ? t.Gapmm : static_cast<int>(std::lround(request.gap_m * 1000.0)));
    fill(p.DTilt, t.DTilt);
    fill(p.DAzimuth, t.DAzimuth);
    fill(p.Lift, t.Lift);
    fill(p.RoofType, t.RoofType);
    fill(p.Opacity, t.Opacity);
    fill(p.Cleaningfactor, t.Cleaningfactor);
    fill(p.Efficiency, t.Efficiency);
    fill(p.PanelPowerratingKW, t.PanelPowerratingKW);
    fill(p.Weight_kg, t.Weight_kg);
    fill(p.MaxPowerNOCT_W, t.MaxPowerNOCT_W);
    fill(p.TempCoeff_Pmax_PercentPercent, t.TempCoeff_Pmax_PercentPercent);
    fill(p.NOCT_C, t.NOCT_C);
    fill(p.BifacialFactor_Percent, t.BifacialFactor_Percent);
    fill(p.AnnualDegradation, t.AnnualDegradation);
    fill(p.EPSG, t.EPSG);
    // Tested as a pair, so a site exactly on the equator or the prime meridian keeps its own
    // coordinates.
    if (p.CenterLat == 0 && p.CenterLon == 0)
    {
        p.CenterLat = t.CenterLat;
        p.CenterLon = t.CenterLon;
    }
    if (p.ModuleType[0] == 0)
        core::copyToField(p.ModuleType, core::fieldText(t.ModuleType), core::FieldFit::Cut);
    // Unlike the fields above this one is overwritten: the template's count goes first, then the
    // request's.
    p.Repeat = t.Repeat != 0 ? t.Repeat : request.repeat;
    const Vector3 ll = mx::core::toVector(p.Corners[0]);
    // Corners 0, 1 and 3 are lower left, upper left and lower right, so a module is landscape when
    // its lower edge is longer than its side. Equal sides count as portrait.
    p.Landscape =
        length(ll - mx::core::toVector(p.Corners[3])) > length(ll - mx::core::toVector(p.Corners[1]));
    // CenterPoint stays the mean of the stored (lifted) corners.
}

// What all rows share. pa holds the points after the tiled-roof correction and drives the
// placement; input holds them as they came and is what the store receives as the roof. Lm and Wm
// are in metres.
struct Geometry
{
    Vector3 pa[3];
    Vector3 input[3];
    RoofFrame frame;
    double tiltRel_deg = 0, Lm = 0, Wm = 0;
};

// Places one row's modules; false when the placement must stop (store full or a record refused).
bool placeRow(const PlannedRow& row, int r, const Geometry& g, const LayoutRequest& request,
              LayoutResult& out)
{
    Vector3 b0 = g.pa[0] + g.frame.rowDirection * row.offset_m,
            b1 = g.pa[1] + g.frame.rowDirection * row.offset_m;
    if (row.raised)
    {
        // Height of the lower portrait row's upper edge above the roof: a 2 m module at 30°
        // relative tilt lifts the upper row by 1 m.
        const double raise = g.Lm * std::sin(g.tiltRel_deg * kPiSingle / 180.0);
        b0.z += raise;
        b1.z += raise;
    }
    // Only tiled roofs had their baseline corrected earlier, so this is where the rows of other
    // roofs become horizontal.
    if (std::fabs(b0.z - b1.z) > kEpsZ_m)
        b0.z = b1.z = std::max(b0.z, b1.z);
    const Vector3 line = mx::core::normalized(b1 - b0, {1, 0, 0}, 1e-4);
    const double width = row.landscape ? g.Lm : g.Wm;
    const double depthPerp = row.landscape ? g.Wm : g.Lm;
    const Vector3 step = stepVector(g.frame.rowDirection * depthPerp, line, g.tiltRel_deg, request.tilt_deg);
    // Angle of the row line counter-clockwise from the x axis, brought into 0 to 360: a line
    // towards negative y gives 270.
    double rowAzimuth = std::atan2(line.y, line.x) * 180.0 / kPiSingle;
    if (rowAzimuth < 0)
        rowAzimuth += 360.0;

    // Each row gets its own group, ten apart, wrapped past 999: from 995 the next row's 1005
    // becomes 6.
    int group = GlobalPanelGroup + 10 * r;
    if (group > 999)
        group -= 999;
    // Both globals are changed only for the duration of the placement. The loop is left by break,
    // not return, so that the template's orientation is put back below.
    const int savedGroup = GlobalPanelGroup;
    const bool savedLandscape = GlobalPanel.Landscape;
    GlobalPanel.Landscape = row.landscape;
    bool goOn = true;
    double firstUpperZ = 0;
    const TGIS_Point3D roofInput[3] = {mx::core::toPoint3D(g.input[0]), mx::core::toPoint3D(g.input[1]),
                                       mx::core::toPoint3D(g.input[2])};
    const TGIS_Point3D crossDir = mx::core::toPoint3D(g.input[2] - g.input[0]);
    for (int j = 0; j < row.panelCount && goOn; ++j)
    {
        if (NumPanelsCreated >= MAX_PANELS)
        {
            out.notices.push_back("The panel store is full (" + std::to_string(MAX_PANELS) +
                                  " panels): " + std::to_string(out.placed) + " of " +
                                  std::to_string(out.plannedModules) + " modules were placed.");
            goOn = false;
            break;
        }
        // Each start is computed from b0 rather than from the previous module, so rounding errors
        // do not add up. With 1 m wide modules and a 0.02 m gap, module 2 starts 2.04 m along the
        // row, plus the shift.
        const Vector3 start = b0 + line * (j * (width + request.gap_m) + row.shift_m);
        Vector3 ll = start, lr = start + line * width, ul = start + step, ur = lr + step;
        if (j == 0)
            firstUpperZ = ul.z;
        else if (std::fabs(ul.z - firstUpperZ) > kEpsZ_m)
            ul.z = ur.z = firstUpperZ;
        // Corners run counter-clockwise seen from above whichever way the baseline was clicked.
        if (cross(lr - ll, ul - ll).z < 0)
        {
            // Swapping left and right turns (lr - ll) x (ul - ll) upward without moving the
            // module.
            std::swap(ll, lr);
            std::swap(ul, ur);
        }
        const TGIS_Point3D corners[4] = {mx::core::toPoint3D(ll), mx::core::toPoint3D(ul),
                                         mx::core::toPoint3D(ur), mx::core::toPoint3D(lr)};
        GlobalPanelGroup = group;
        const std::string name = GetNewPanelname();
        PANEL stored{};
        std::string error;
        const bool added =
            AddPanelToGlobalArray(corners, 4, name, request.thickness_m > 0, request.thickness_m,
                                  GlobalPanel.Color1, GlobalPanel.Color2, GlobalPanel.Opacity,
                                  request.tilt_deg, rowAzimuth, roofInput, &crossDir, stored, error);
        GlobalPanelGroup = savedGroup;
        if (!added)
        {
            out.notices.push_back(error);
            goOn = false;
            break;
        }
        // The new record is taken as the last in the store, so nothing may be added between the
        // call above and this line.
        PANEL& record = ::panels[NumPanelsCreated - 1];
        completeRecord(record, request);
        out.corners.insert(out.corners.end(), corners, corners + 4);
        // Only the first module of the whole layout, not of each row, is copied into the template.
        if (out.placed == 0)
        {
            std::copy(record.Corners, record.Corners + 4, GlobalPanel.Corners);
            GlobalPanel.CenterPoint = record.CenterPoint;
        }
        ++out.placed;
        logLine(request.log, "  row " + std::to_string(r) + " module " + std::to_string(j) + ": " + name);
    }
    GlobalPanel.Landscape = savedLandscape;
    return goOn;
}

} // namespace

LayoutResult layoutRows(const LayoutRequest& request)
{
    LayoutResult out;
    GlobalPanel.DTilt = 0;
    if (request.roof.size() < 3)
    {
        out.error = "At least 3 points needed to create geometry";
        return out;
    }
    PANEL& t = GlobalPanel;
    if (t.Thickness == 0)
        t.Thickness = static_cast<int>(std::lround(request.thickness_m * 1000.0));
    if (t.Gapmm == 0)
        t.Gapmm = static_cast<int>(std::lround(request.gap_m * 1000.0));
    if (t.Repeat == 0)
        t.Repeat = request.repeat;
    // The size check above has to come first, since three points are read here without a further
    // test.
    for (int k = 0; k < 3; ++k)
        t.PP[k] = request.roof[static_cast<size_t>(k)];

    double roofTilt = 0, roofAzimuth = 0;
    CalculateOrientation(request.roof.data(), roofTilt, roofAzimuth);
    t.DTilt = roofTilt;
    t.DAzimuth = roofAzimuth;
    Geometry g;
    // Taken from the points before any baseline correction. The sign is dropped; stepVector finds
    // the sense again.
    g.tiltRel_deg = std::fabs(request.tilt_deg - roofTilt);
    // From here the template carries the dialog's tilt, which RowSpacing4Panel and completeRecord
    // read. It has to be set before the gap is computed.
    t.DTilt = request.dialogTilt_deg;
    g.Lm = t.Length / 1000.0;
    g.Wm = t.Width / 1000.0;

    double gapPP = request.rowsGap_m;
    // Without a given gap, the spacing that accepts about 15% energy loss is used. This runs
    // through a whole year of sun positions.
    if (request.rowsGap_m <= 0)
        gapPP = RowSpacing4Panel(t).spacing85;
    logLine(request.log, "CreatePanelGeometry: roof tilt " + platform::format("%.2f", roofTilt) +
                             " azimuth " + platform::format("%.2f", roofAzimuth) + " module tilt " +
                             platform::format("%.2f", request.tilt_deg) + " row gap " +
                             platform::format("%.3f", gapPP));

    for (int k = 0; k < 3; ++k)
        g.pa[k] = g.input[k] = mx::core::toVector(request.roof[static_cast<size_t>(k)]);
    // Only roof type 0 is corrected, and only it can raise the question. The frame below must be
    // taken from the corrected points.
    if (t.RoofType == 0 && !correctTiledRoof(g.pa, request, out.notices))
    {
        out.error = "The layout was cancelled";
        out.cancelled = true;
        return out;
    }
    g.frame = roofFrame(g.pa);

    RowPlanInput in;
    in.pairing = request.rowPairing;
    in.tilted = roofTilt > kFlatRoofLimit_deg;
    in.templateLandscape = t.Landscape;
    in.depth_m = g.frame.depth_m;
    in.tiltRel_deg = g.tiltRel_deg;
    in.Lm = g.Lm;
    in.Wm = g.Wm;
    in.gapPP_m = gapPP;
    in.gap_m = request.gap_m;
    in.baselineLength_m = length(g.pa[1] - g.pa[0]);
    in.repeat = request.repeat;
    const RowPlan plan = planRows(in);
    out.plannedModules = plan.plannedModules;
    out.verticesPerModule = request.thickness_m > 0 ? 8 : 4;
    out.facesPerModule = request.thickness_m > 0 ? 6 : 1;
    // Must be read before the first row is placed, because placing moves the count on.
    out.firstPanelIndex = NumPanelsCreated;
    logLine(request.log, "  rows " + std::to_string(plan.rows.size()) + ", planned modules " +
                             std::to_string(plan.plannedModules) + ", depth " +
                             platform::format("%.3f", in.depth_m));

    // The first row that stops ends the layout; modules already stored stay there.
    for (size_t r = 0; r < plan.rows.size(); ++r)
        if (!placeRow(plan.rows[r], static_cast<int>(r), g, request, out))
            break;
    if (request.log)
        std::fflush(request.log);
    // Also set when the placement stopped early, so such a layout returns the azimuth and reports
    // through its notices.
    out.result = static_cast<int>(roofAzimuth);
    return out;
}

} // namespace mx::panels

int CreatePanelGeometry(const TGIS_Point3D* PA_IN, int NP, float Thickness, double Tilt, int Repeat,
                        float Gap, std::vector<TGIS_Point3D>& outPoints, int& totalVertices, int& totalPolys,
                        int& firstPanelIndex, std::FILE* logFile)
{
    mx::panels::LayoutRequest request;
    // A null pointer or no points leave the roof empty, which layoutRows refuses with its own
    // error. At most ten points are copied.
    if (PA_IN && NP > 0)
        request.roof.assign(PA_IN, PA_IN + std::min(NP, 10));
    request.thickness_m = Thickness;
    request.tilt_deg = Tilt;
    request.repeat = std::max(1, Repeat);
    request.gap_m = Gap;
    request.rowPairing = GlobalRowpairing;
    request.rowsGap_m = GlobalRowsGap;
    // Has to be read before layoutRows, which zeroes this field at its start and later writes the
    // saved value back.
    request.dialogTilt_deg = GlobalPanel.DTilt;
    request.log = logFile;
    request.askSkew = [](const std::string& caption)
    { return KorvelMessageBox("Please select what to fix", caption, "Skew,Tilt,None", 9); };
    const mx::panels::LayoutResult result = mx::panels::layoutRows(request);
    // A closed question is the user's own decision, so it returns -999 without a message.
    if (result.result == -999 && !result.cancelled)
        ShowMessage(result.error);
    for (const std::string& notice : result.notices)
        ShowMessage(notice);
    outPoints = result.corners;
    // Totals follow the planned modules: ten planned boxes give 80 vertices and 60 faces, while
    // outPoints holds four corners for each module placed.
    totalVertices = result.verticesPerModule * result.plannedModules;
    totalPolys = result.facesPerModule * result.plannedModules;
    firstPanelIndex = result.firstPanelIndex;
    return result.result;
}
