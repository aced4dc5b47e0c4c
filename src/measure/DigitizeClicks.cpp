#include "measure/DigitizeClicks.h"

#include "core/FixedText.h"
#include "engine/ov3dx.h"
#include "measure/DigitizeModes.h"
#include "measure/MeasureCommands.h"
#include "measure/MeasureFiles.h"
#include "measure/MeasureRecords.h"
#include "measure/MeasureState.h"
#include "measure/SceneItems.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "core/Geometry.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"
#include "shell/Trace.h"

#include <cmath>
#include <ctime>
#include <vector>

using mx::platform::format;

namespace
{

std::tm localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

void traceLine(const std::string &text)
{
    mx::shell::traceText(text);
}

void selectButtonVisible()
{
    if (ConfiguredForSolar)
        return;
    if (const auto &visible = mx::measure::measureHooks().setSelectMeasuringVisible)
        visible(true);
}

// One drawn segment of the shape as a measure-list item.
void addSegment(const std::string &id, const WAYPOINT &a, const WAYPOINT &b, float width)
{
    MEASURE_DATA item{};
    mx::core::copyToField(item.id, id, mx::core::FieldFit::Cut);
    item.visible_Flag = 1;
    item.lineWidth = width;
    mx::measure::colorToRgb(GlobalColor, item.rgb_Line_Array);
    const double from[3] = {a.X, a.Y, a.Z}, to[3] = {b.X, b.Y, b.Z};
    for (int i = 0; i < 3; ++i)
    {
        item.vertex1[i] = from[i];
        item.vertex2[i] = to[i];
    }
    mx::measure::addMeasureItem(item);
    selectButtonVisible();
}

std::string segmentId()
{
    return DigitizeForMeasuring ? format("AREA_%d", NWPW - 1)
                                : format("POL_%d-%d", GlobalPolygonMumber, NWPW - 1);
}

// Pieces of a clicked stretch: one per started 222 m of plan length (always one for an area).
int pieceCount(const WAYPOINT &p0, const WAYPOINT &p1, bool area)
{
    const float length = area ? 0.0f : static_cast<float>(distance(p0.X, p0.Y, p1.X, p1.Y));
    return static_cast<int>(length / mx::measure::kDeltaStation_m) + 1;
}

// The clicked stretch p0 -> p1 as stations raised by GLOBALZUZ4DIGITIZING, each joined to the
// one before by an item.
void drawClickedSegment(const WAYPOINT &p0, const WAYPOINT &p1)
{
    const int n = pieceCount(p0, p1, DigitizeForMeasuring);
    const float d[3] = {static_cast<float>((p1.X - p0.X) / n), static_cast<float>((p1.Y - p0.Y) / n),
                        static_cast<float>((p1.Z - p0.Z) / n)};
    if (NWPW == 0)
    {
        const std::tm now = localNow();
        GlobalPolygonMumber = now.tm_hour * 3600 + now.tm_min * 60 + now.tm_sec;
        if (!mx::measure::appendWaypoint(WaypointW, NWPW, {p0.X, p0.Y, p0.Z + GLOBALZUZ4DIGITIZING}))
            return;
    }
    const float width = DigitizeForMeasuring ? 2.0f : 4.0f;
    for (int i = 1; i <= n; ++i)
    {
        const WAYPOINT s{p0.X + static_cast<float>(i) * d[0], p0.Y + static_cast<float>(i) * d[1],
                         p0.Z + static_cast<float>(i) * d[2] + GLOBALZUZ4DIGITIZING};
        if (!mx::measure::appendWaypoint(WaypointW, NWPW, s))
            return;
        const std::string id = segmentId();
        addSegment(id, WaypointW[NWPW - 2], s, width);
        traceLine(format(
            "    -> Added measure list item: %s from (%.2lf,%.2lf,%.2lf) to (%.2lf,%.2lf,%.2lf)\n",
            id.c_str(), WaypointW[NWPW - 2].X, WaypointW[NWPW - 2].Y, WaypointW[NWPW - 2].Z, s.X, s.Y, s.Z));
    }
}

// The closed area's size in the status strip and, with a factor, its volume.
void measureArea()
{
    traceLine("    -> Digitize for measuring mode. Calculating area.\n");
    if (NWPW < 1 || !mx::measure::appendWaypoint(WaypointW, NWPW, WaypointW[0]))
        return;
    addSegment(format("AREA_%d", NWPW - 1), WaypointW[NWPW - 2], WaypointW[NWPW - 1], 2.0f);
    std::vector<MyPoint> vertices(static_cast<size_t>(NWPW + 2));
    for (int i = 0; i < NWPW - 1; ++i)
        vertices[static_cast<size_t>(i)] = {WaypointW[i].X, WaypointW[i].Y, WaypointW[i].Z};
    const float area = static_cast<float>(area3D_Polygon(NWPW - 1, vertices.data()));
    const std::string text = format("The 3D  area is %.1f m\xC2\xB2", area);
    SSetTextOv3W(text);
    std::string factorText;
    if (!MyInputQuery(text, "Factor to calculate volume", factorText))
        return;
    const float factor = static_cast<float>(std::strtod(factorText.c_str(), nullptr));
    const float volume = area * factor;
    SSetTextOv3W(text + format("\tThe volume is  %.2f m\xC2\xB3    (With  factor= %.2f)", volume, factor));
    traceLine(
        format("    -> Calculated area: %.1f m^2, Volume: %.2f m^3 (factor: %.2f)\n", area, volume, factor));
}

// The last stretch draped on the model: stations on the surface, the last one at the click.
void drawDrapedSegment(const WAYPOINT &p0, const WAYPOINT &p1)
{
    const int n = pieceCount(p0, p1, false);
    const float d[3] = {static_cast<float>((p1.X - p0.X) / n), static_cast<float>((p1.Y - p0.Y) / n),
                        static_cast<float>((p1.Z - p0.Z) / n)};
    for (int i = 1; i <= n; ++i)
    {
        const float k = static_cast<float>(i);
        WAYPOINT s{p0.X + k * d[0], p0.Y + k * d[1], p0.Z + k * d[2]};
        if (i < n)
            s.Z = GetZFromXY(s.X + OC(0), s.Y + OC(1)) - OC(2);
        if (!mx::measure::appendWaypoint(WaypointW, NWPW, s))
            return;
        const WAYPOINT &before = WaypointW[NWPW - 2];
        const double plan = distance(before.X, before.Y, s.X, s.Y);
        if (plan > 0.001)
        {
            const std::string id = format("POL_%d-%d", GlobalPolygonMumber, NWPW - 1);
            addSegment(id, before, s, 4.0f);
            traceLine(format("      -> Added segment to measure list: %s | dist: %.4lf\n", id.c_str(), plan));
        }
    }
}

// Two clicked vertices of a polygon: a circle of 36 segments around the first through the second.
void drawCircle()
{
    traceLine("    -> Digitize circle mode. Creating circle with 36 divisions.\n");
    mx::measure::clearMeasurements();
    const WAYPOINT c = WaypointS[0];
    const float r = static_cast<float>(distance(c.X, c.Y, WaypointS[1].X, WaypointS[1].Y));
    auto onSurface = [&c, r](float angle)
    {
        WAYPOINT p{c.X + static_cast<float>(r * std::cos(angle)),
                   c.Y + static_cast<float>(r * std::sin(angle)), 0};
        const double z = GetZFromXY(p.X + OC(0), p.Y + OC(1)) - OC(2);
        p.Z = z < -9990.0 ? 0.1 : z;
        return p;
    };
    const float step = static_cast<float>(2.0 * M_PI / 36.0);
    for (int i = 0; i < 36; ++i)
    {
        const WAYPOINT a = onSurface(step * static_cast<float>(i)),
                       b = onSurface(step * static_cast<float>(i + 1));
        addSegment(format("POL_%d-%d", GlobalPolygonMumber, i), a, b, 4.0f);
    }
}

// Closes, drapes and saves a line or polygon; false when the shape was refused or not saved.
void finishShape()
{
    const bool polygon = DIGITIZELINEORPOLYGON == 2;
    if (polygon)
    {
        traceLine(format("    -> Digitize Polygon mode. Polygon type: %s\n", IsFacade ? "Facade" : "Normal"));
        if (static_cast<int>(BlockDepth * 10.0) == 1 && NWPS < 3)
        {
            ShowMessage("At least 3 point needed");
            traceLine("    -> Error: Not enough points for a roof polygon. Returning.\n");
            return;
        }
        if (!mx::measure::appendWaypoint(WaypointS, NWPS, WaypointS[0]))
            return;
    }
    if (NWPS >= 2)
        drawDrapedSegment(WaypointS[NWPS - 2], WaypointS[NWPS - 1]);
    if (polygon && NWPS == 3)
        drawCircle();
    std::string file = mx::measure::digitizedShapeFile(MEASUREMENTSFOLDER, IsLine);
    traceLine(format("    -> Saving measurement. File: %s\n", file.c_str()));
    const bool roofFile = polygon && static_cast<int>(BlockDepth * 10.1) == 1;
    if (!roofFile)
    {
        Ov3d_WriteFlag(295, 1);
        if (GLOBALZUZ4DIGITIZING == 0.0f &&
            KorvelSaveFile(file, "", IsLine ? "Line file (*.LIN)|*.lin" : "Polygon file (*.POL)|*.pol",
                           IsLine ? "Open the Line  file (output)" : "Open the polygon  file (output)",
                           1) == 0)
        {
            Ov3d_WriteFlag(295, 0);
            DeletePolygonFromView(GlobalPolygonMumber);
            traceLine("    -> Save canceled. Deleted polygon from view and returning.\n");
            return;
        }
        Ov3d_WriteFlag(295, 0);
    }
    ExportMeasureData(file, true);
    traceLine("    -> Exported measure data to file. Returning.\n");
}

} // namespace

namespace mx::measure
{

std::string digitizedShapeFile(const std::string &folder, bool line)
{
    const std::tm now = localNow();
    return folder +
           format("%04d%02d%02d_%02d%02d%02d", now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour,
                  now.tm_min, now.tm_sec) +
           (line ? ".LIN" : ".POL");
}

DigitizeOutcome digitizeClick(DigitizeButton button, const double point[3])
{
    traceLine("  -> Digitize mode is active. Handling waypoint logic.\n");
    const bool right = button == DigitizeButton::Right;
    if (button != DigitizeButton::Middle)
    {
        const bool added = appendWaypoint(WaypointS, NWPS, {point[0], point[1], point[2]});
        traceLine(format("  -> New waypoint added. Total waypoints: %d\n", NWPS));
        if (NWPS < 2)
        {
            traceLine("  -> Not enough waypoints to create a measure item. Returning.\n");
            return DigitizeOutcome::TooFew;
        }
        if (added)
            drawClickedSegment(WaypointS[NWPS - 2], WaypointS[NWPS - 1]);
    }
    if (!right && !(IsFacade && NWPS >= 4))
        return DigitizeOutcome::Added;

    traceLine("  -> Digitize process finished.\n");
    setDigiArmed(false);
    if (!billboardMode())
    {
        LabelForHelpCaption = RegularHelp;
        if (const auto &show = measureHooks().showHelp)
            show(LabelForHelpCaption);
    }
    if (DigitizeForMeasuring)
        measureArea();
    else
        finishShape();
    return DigitizeOutcome::Finished;
}

} // namespace mx::measure
