/*
 * Turns clicks into a measured area, a line or a polygon, drawn as measure-list segments.
 * WaypointS (NWPS) holds the clicked vertices and WaypointW (NWPW) the denser stations drawn
 * between them. Each left or right click adds a vertex and draws the segment from the one before
 * it. A finishing click disarms digitizing, then either closes the outline and reports area and
 * volume, or drapes the last segment on the surface and exports the shape. Both lists share the
 * append routine, whose false result means that the point was not stored.
 */
#include "measure/DigitizeClicks.h"

#include "engine/ov3dx.h"
#include "measure/DigitizeModes.h"
#include "measure/MeasureCommands.h"
#include "measure/MeasureFiles.h"
#include "measure/MeasureState.h"
#include "measure/MeasureUi.h"
#include "view/SceneItems.h"
#include "models/ModelOpen.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "core/Geometry.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "view/ViewState.h"
#include "shell/StatusTexts.h"
#include "view/DigitizeGeometry.h"

#include <charconv>
#include <cstdio>
#include <ctime>
#include <vector>

using mx::platform::format;

namespace mx::measure
{

namespace
{

constexpr int kFlagLookAt = 295;

// Without an open trace file the line is dropped.
void trace(const std::string& line)
{
    if (fp_prt)
        std::fputs(line.c_str(), fp_prt);
}

void showSelectButton()
{
    if (ConfiguredForSolar)
        return;
    measureUi().setSelectMeasuringVisible(true);
}

// The colour is read from GlobalColor at each call, so a colour change in the middle of a shape
// affects only later segments.
void addSegment(const std::string& name, const WAYPOINT& a, const WAYPOINT& b, float width)
{
    MEASURE_DATA item{};
    float rgb[3];
    mx::view::colorToRgb(GlobalColor, rgb);
    double v1[3] = {a.X, a.Y, a.Z}, v2[3] = {b.X, b.Y, b.Z}, zero1[3] = {}, zero2[3] = {};
    Ov3d_MeasureList_Add_Item(name.c_str(), 1, 0, 0, width, rgb, v1, v2, zero1, zero2);
    (void)item;
}

// finishArea passes the same 2.0 for its closing edge; change the two together, or the outline
// gets uneven widths.
float widthOfShape()
{
    return DigitizeForMeasuring ? 2.0f : 4.0f;
}

// The surface under a local plan position, local z; none where the model has no surface.
std::optional<double> surfaceUnder(double x, double y)
{
    // Stored points are relative to the origin OC, while this look-up takes full coordinates. With
    // OC(0) = 1000, a local x of 5 is looked up at 1005, and the height found is reduced by OC(2)
    // on return.
    const double z = GetZFromXY(x + OC(0), y + OC(1));
    if (z <= kNoSurfaceZ + 9.0)
        return std::nullopt;
    return z - OC(2);
}

// Draws the clicked segment p0 -> p1 raised by the digitizing lift. False, with nothing drawn,
// when its stations would pass the point list's limit.
bool drawSegment(const WAYPOINT& p0, const WAYPOINT& p1)
{
    const auto stations = mx::view::segmentStations(p0, p1, DigitizeForMeasuring, GLOBALZUZ4DIGITIZING);
    // The first segment also stores its start point. Five stations on an empty list therefore need
    // six places, later just five. Testing the total beforehand avoids a half-drawn segment.
    const int first = NWPW == 0 ? 1 : 0;
    if (NWPW + first + static_cast<int>(stations.size()) > MAX_WAYPOINTS)
    {
        ShowMessage(format("A shape holds at most %d points. Rightclick to finish it.", MAX_WAYPOINTS));
        return false;
    }
    if (NWPW == 0)
    {
        // The number is drawn once per shape, with its first segment. All later names reuse it,
        // and a cancelled save deletes the shape by it.
        GlobalPolygonMumber = mx::view::polygonNumbers().next(mx::view::secondsOfDayNow());
        WAYPOINT start = p0;
        // The stations come already raised, but the start point is the raw click and has to be
        // lifted here to join them.
        start.Z += GLOBALZUZ4DIGITIZING;
        appendWaypoint(WaypointW, NWPW, start);
    }
    for (const WAYPOINT& s : stations)
    {
        appendWaypoint(WaypointW, NWPW, s);
        // NWPW has already grown, so the new station is at NWPW - 1 and its predecessor at NWPW -
        // 2. The first segment, drawn with two points stored, gets index 1.
        const std::string name = segmentName(DigitizeForMeasuring, GlobalPolygonMumber, NWPW - 1);
        const WAYPOINT& from = WaypointW[NWPW - 2];
        addSegment(name, from, s, widthOfShape());
        trace(format("    -> Added measure list item: %s from (%.2lf,%.2lf,%.2lf) to (%.2lf,%.2lf,%.2lf)\n",
                     name.c_str(), from.X, from.Y, from.Z, s.X, s.Y, s.Z));
        showSelectButton();
    }
    return true;
}

void finishArea()
{
    trace("    -> Digitize for measuring mode. Calculating area.\n");
    // The empty test must come first, because the append reads WaypointW[0]. The copy of the first
    // point closes the outline.
    if (NWPW < 1 || !appendWaypoint(WaypointW, NWPW, WaypointW[0]))
        return;
    addSegment(segmentName(true, GlobalPolygonMumber, NWPW - 1), WaypointW[NWPW - 2], WaypointW[NWPW - 1],
               2.0f);
    showSelectButton();
    // Leaves out the closing copy: a triangle has NWPW = 4 and n = 3. The buffer is longer than
    // the n corners filled here, and fewer than three corners give an area of 0.
    const int n = NWPW - 1;
    std::vector<MyPoint> points(static_cast<size_t>(NWPW + 2));
    for (int i = 0; i < n; ++i)
        points[static_cast<size_t>(i)] = {WaypointW[i].X, WaypointW[i].Y, WaypointW[i].Z};
    const auto area = static_cast<float>(n >= 3 ? area3D_Polygon(n, points.data()) : 0.0);
    const std::string text = format("The 3D  area is %.1f m\xC2\xB2", static_cast<double>(area));
    SSetTextOv3W(text);
    std::string answer;
    // Cancelling the factor leaves the area text in place without a volume.
    if (!MyInputQuery(text, "Factor to calculate volume", answer))
        return;
    double factorValue = 0;
    const char* begin = answer.data();
    // from_chars does not skip leading blanks, so they are stepped over here. It ignores the
    // locale and stops at the first character that does not fit: "1,5" reads as 1. Text without a
    // number leaves the factor, and so the volume, at 0. An area of 12.5 with factor 2 gives
    // 25.00.
    while (begin < answer.data() + answer.size() && *begin == ' ')
        ++begin;
    std::from_chars(begin, answer.data() + answer.size(), factorValue);
    const auto factor = static_cast<float>(factorValue);
    const float volume = area * factor;
    SSetTextOv3W(text + format("\tThe volume is  %.2f m\xC2\xB3    (With  factor= %.2f)",
                               static_cast<double>(volume), static_cast<double>(factor)));
    trace(format("    -> Calculated area: %.1f m^2, Volume: %.2f m^3 (factor: %.2f)\n",
                 static_cast<double>(area), static_cast<double>(volume), static_cast<double>(factor)));
}

void drawDrapedClosing()
{
    // For a polygon this pair is the last clicked vertex and the closing copy, so the caller must
    // append that copy first. For a line it is the last two clicked vertices.
    const WAYPOINT p0 = WaypointS[NWPS - 2], p1 = WaypointS[NWPS - 1];
    for (const WAYPOINT& s : mx::view::drapedStations(p0, p1, surfaceUnder))
    {
        if (!appendWaypoint(WaypointW, NWPW, s))
            return;
        const WAYPOINT& previous = WaypointW[NWPW - 2];
        const double gap = distance(previous.X, previous.Y, s.X, s.Y);
        // The gap is measured in plan only. A station directly above or below the previous one is
        // stored but gets no segment, and since the index follows NWPW, segment numbers can skip.
        if (gap <= 0.001)
            continue;
        const std::string name = segmentName(false, GlobalPolygonMumber, NWPW - 1);
        addSegment(name, previous, s, 4.0f);
        trace(format("      -> Added segment to measure list: %s | dist: %.4lf\n", name.c_str(), gap));
        showSelectButton();
    }
}

void drawCircle()
{
    trace("    -> Digitize circle mode. Creating circle with 36 divisions.\n");
    // Clears before adding, so that the straight segments drawn for the two clicks do not remain
    // with the circle and the new ones are not wiped.
    clearMeasurements();
    const auto segments = mx::view::circleSegments(WaypointS[0], WaypointS[1], surfaceUnder);
    for (size_t i = 0; i < segments.size(); ++i)
    {
        const auto& [a, b] = segments[i];
        addSegment(segmentName(false, GlobalPolygonMumber, static_cast<int>(i)), a, b, 4.0f);
        trace(format("      -> Added circle segment %d: (%.2lf,%.2lf,%.2lf) to (%.2lf,%.2lf,%.2lf)\n",
                     static_cast<int>(i), a.X, a.Y, a.Z, b.X, b.Y, b.Z));
    }
}

bool isRoof(double factor)
{
    // Truncation makes this a range test: factor 10.0 accepts depths from 0.1 to just under 0.2. A
    // depth of 0.15 gives 1.5, cut to 1, while 0.25 gives 2.
    return static_cast<int>(BlockDepth * factor) == 1;
}

// Closes, drapes, saves and exports a line or polygon. False when the shape was refused or the
// save was cancelled.
void finishLineOrPolygon()
{
    const bool polygon = DIGITIZELINEORPOLYGON == 2;
    if (polygon)
    {
        trace(format("    -> Digitize Polygon mode. Polygon type: %s\n", IsFacade ? "Facade" : "Normal"));
        // Only a roof insists on three vertices. Other polygons may have two, which later become a
        // circle.
        if (isRoof(10.0) && NWPS < 3)
        {
            ShowMessage("At least 3 point needed");
            trace("    -> Error: Not enough points for a roof polygon. Returning.\n");
            return;
        }
        // Every polygon is closed, a roof too: the measurement export takes a polygon's corners
        // from the starts of its segments, so an unclosed roof would lose its last corner (and
        // three vertices would be taken for two clicked ones and the closing copy: a circle).
        if (!appendWaypoint(WaypointS, NWPS, WaypointS[0]))
            return;
    }
    if (NWPS >= 2)
        drawDrapedClosing();
    // Two clicked vertices and the closing copy make a circle.
    if (polygon && NWPS == 3)
        drawCircle();

    const bool roofFile = polygon && isRoof(10.1);
    std::string file = shapeFileName(MEASUREMENTSFOLDER, IsLine, std::time(nullptr));
    trace(format("    -> Saving measurement. File: %s\n", file.c_str()));
    // A roof goes straight to the time-stamped name without a dialog.
    if (!roofFile)
    {
        Ov3d_WriteFlag(kFlagLookAt, 1);
        // The dialog opens only when the digitizing lift is exactly 0; otherwise the && stops
        // before it and the stamped name is used.
        if (GLOBALZUZ4DIGITIZING == 0.0f &&
            !KorvelSaveFile(file, "", IsLine ? "Line file (*.LIN)|*.lin" : "Polygon file (*.POL)|*.pol",
                            IsLine ? "Open the Line  file (output)" : "Open the polygon  file (output)", 1))
        {
            // The flag is raised around the dialog and has to be lowered on this early exit as
            // well as on the normal path.
            Ov3d_WriteFlag(kFlagLookAt, 0);
            DeletePolygonFromView(GlobalPolygonMumber);
            trace("    -> Save canceled. Deleted polygon from view and returning.\n");
            return;
        }
        Ov3d_WriteFlag(kFlagLookAt, 0);
    }
    ExportMeasureData(file, true);
    trace("    -> Exported measure data to file. Returning.\n");
}

} // namespace

std::string segmentName(bool measuringArea, int polygonNumber, int index)
{
    // Area names leave out the polygon number: index 3 gives "AREA_3", or "POL_7-3" for polygon 7.
    return measuringArea ? format("AREA_%d", index) : format("POL_%d-%d", polygonNumber, index);
}

std::string shapeFileName(const std::string& folder, bool line, std::time_t when)
{
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d_%H%M%S", &local);
    // The folder is joined as it stands, so it must end with a separator. The stamp resolves to
    // one second, and two shapes finished within the same second get the same name.
    return folder + stamp + (line ? ".LIN" : ".POL");
}

DigitizeStep digitizeClick(DigitizeButton button, const double local[3])
{
    trace("  -> Digitize mode is active. Handling waypoint logic.\n");
    DigitizeStep step;
    // A middle click adds no vertex. It falls through to the finish test, which it can pass only
    // for a facade that already has four vertices.
    if (button != DigitizeButton::Middle)
    {
        if (!appendWaypoint(WaypointS, NWPS, {local[0], local[1], local[2]}))
        {
            step.endClick = true;
            return step;
        }
        trace(format("  -> New waypoint added. Total waypoints: %d\n", NWPS));
        // This return precedes the finish test, so a right click that sets the first vertex starts
        // a shape instead of ending one.
        if (NWPS < 2)
        {
            trace("  -> Not enough waypoints to create a measure item. Returning.\n");
            step.endClick = true;
            return step;
        }
        if (!drawSegment(WaypointS[NWPS - 2], WaypointS[NWPS - 1]))
        {
            --NWPS; // the refused vertex is not part of the shape
            step.endClick = true;
            return step;
        }
    }
    // A right click first adds its own vertex, then finishes. A facade finishes by itself at the
    // fourth vertex, whichever button set it.
    const bool finish = button == DigitizeButton::Right || (IsFacade && NWPS >= 4);
    if (!finish)
        return step;
    trace("  -> Digitize process finished.\n");
    // Disarming and setting the step flags come before the finishing routines, which can return
    // early on a refused shape or a cancelled dialog. The click ends digitizing in those cases
    // too.
    setDigiArmed(false);
    step.finished = step.endClick = step.eatPress = true;
    if (!billboardMode())
    {
        LabelForHelpCaption = RegularHelp;
        measureUi().showHelp(LabelForHelpCaption);
    }
    if (DigitizeForMeasuring)
        finishArea();
    else
        finishLineOrPolygon();
    return step;
}

} // namespace mx::measure
