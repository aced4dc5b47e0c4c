/*
 * Carries picked billboards to a new place and creates new ones at a clicked point. A move reads
 * the picked billboard from the engine, turns the target into a horizontal shift, and applies that
 * shift to it alone or to each member of its group before writing the data back. Heights come from
 * the surface under the new place, not from the target. Placing works out the anchor from the
 * label choice and the camera direction, then hands both points to MakeBillboard.
 */
#include "measure/BillboardClicks.h"

#include "engine/ov3dx.h"
#include "core/Numbers.h"
#include "measure/MeasureState.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "core/Geometry.h"
#include "shell/KorvelMessages.h"
#include "shell/ClickRouter.h"
#include "shell/ShellState.h"
#include "view/ViewState.h"
#include "view/Billboards.h"

#include <cmath>
#include <cstdio>
#include <ctime>

int GlobalSelectedIdx = -1;
int GlobalMeasureOrBilboard = 0;
// Horizontal shift of the latest move. A move writes just the first two elements, because each
// billboard takes its height from the surface.
double GlobalMoveBillboard[3] = {0, 0, 0};

namespace mx::measure
{

namespace
{

void trace(const std::string& line)
{
    if (fp_prt)
        std::fputs(line.c_str(), fp_prt);
}

// Shifts a billboard horizontally and sets it on the surface, its anchor kept as high above it.
void shiftOntoSurface(BILLBOARD_DATA& b, double dx, double dy)
{
    // Taken before the height changes. With position 10 and anchor 12 the lift is 2, so a surface
    // at 15 puts the anchor at 17.
    const auto lift = static_cast<float>(b.pivot[2] - b.position[2]);
    b.position[0] += dx;
    b.position[1] += dy;
    b.pivot[0] += dx;
    b.pivot[1] += dy;
    const double z = GetZFromXYLocal(b.position[0], b.position[1]);
    // Heights up to 9 above the no-surface marker count as no surface. The horizontal shift has
    // already been made and stays.
    if (z <= kNoSurfaceZ + 9.0)
        return; // no surface there: the billboard keeps its height
    b.position[2] = static_cast<float>(z);
    b.pivot[2] = static_cast<float>(z) + lift;
}

void traceCount(const char* when, const BILLBOARD_DATA& b)
{
    trace(mx::platform::format("%s Count %d Position %lf %lf %.2lf  Clock %lf\n", when, COUNT, b.position[0],
                               b.position[1], b.position[2], static_cast<double>(std::clock())));
}

} // namespace

float pivotFromText(const std::string& text)
{
    // Text that does not parse gives an empty result, which becomes 0, so the caller cannot tell
    // it from a typed 0.
    const auto value = mx::core::parseNumber(mx::platform::trim(text));
    return value ? static_cast<float>(*value) : 0.0f;
}

std::string StripID(const std::string& id)
{
    // Without a "|", find returns npos and substr keeps the whole id, so such a billboard forms a
    // group with those of the same id. "A|3" gives "A".
    return id.substr(0, id.find('|'));
}

int moveBillboards(int selectedIndex, int moveMode, const double target[3])
{
    trace(mx::platform::format("  -> Entering MOVEBILLBOARD block. MOVEBILLBOARD: %d\n", moveMode));
    BILLBOARD_DATA picked;
    // Each successful or failed read is followed by delete[] on imagePtr, so every exit path below
    // has to release it once.
    if (!Get_Billboard_Data(selectedIndex, picked))
    {
        delete[] picked.imagePtr;
        return 0;
    }
    const std::string group = StripID(picked.id);
    // The shift is measured from the picked billboard before anything moves. Group members all use
    // it, which keeps their horizontal spacing: from 10 to 25 is +15 for each.
    GlobalMoveBillboard[0] = target[0] - picked.position[0];
    GlobalMoveBillboard[1] = target[1] - picked.position[1];
    int moved = 0;
    trace(mx::platform::format(
        "  -> Billboard before move | Pos: %.2lf,%.2lf,%.2lf | Pivot: %.2lf,%.2lf,%.2lf\n",
        picked.position[0], picked.position[1], picked.position[2], picked.pivot[0], picked.pivot[1],
        picked.pivot[2]));
    if (moveMode == 1)
    {
        shiftOntoSurface(picked, GlobalMoveBillboard[0], GlobalMoveBillboard[1]);
        trace(mx::platform::format(
            "  -> Billboard after move | Pos: %.2lf,%.2lf,%.2lf | Pivot: %.2lf,%.2lf,%.2lf\n",
            picked.position[0], picked.position[1], picked.position[2], picked.pivot[0], picked.pivot[1],
            picked.pivot[2]));
        COUNT += 10;
        traceCount("Before", picked);
        // For a target of 0 the shift is exactly -p, and p - p is exactly 0, so comparing with
        // zero needs no tolerance.
        if (std::abs(picked.position[0]) + std::abs(picked.position[1]) != 0)
        {
            moved = Replace_Billboard_Data(selectedIndex, picked) ? 1 : 0;
            COUNT += 10;
            traceCount("After", picked);
            if (fp_prt)
                std::fflush(fp_prt);
        }
        delete[] picked.imagePtr;
        return moved;
    }
    // The group pass needs just the group name and the shift. It reads the picked billboard again
    // under its own index and moves it with the others.
    delete[] picked.imagePtr;
    trace("  -> MOVEBILLBOARD is not 1. Iterating through all billboards.\n");
    const int n = Ov3d_Measure_Billboard_Get_Count();
    for (int i = 0; i < n; ++i)
    {
        BILLBOARD_DATA b;
        // The read comes first in the test, so an id is compared only after a successful read.
        // Group names match regardless of case.
        if (!Get_Billboard_Data(i, b) || !mx::platform::equalsNoCase(StripID(b.id), group))
        {
            delete[] b.imagePtr;
            continue;
        }
        shiftOntoSurface(b, GlobalMoveBillboard[0], GlobalMoveBillboard[1]);
        moved += Replace_Billboard_Data(i, b) ? 1 : 0;
        trace(mx::platform::format("    -> Updated Billboard %d | Pos: %.2lf, %.2lf, %.2lf\n", i,
                                   b.position[0], b.position[1], b.position[2]));
        delete[] b.imagePtr;
    }
    return moved;
}

void placeBillboardAt(const double point[3], const LabelChoice& choice, bool icon)
{
    if (icon)
        ICONNAME = choice.iconName;
    IsBillboardStatic = choice.isStatic;
    float offset = 0.25f, lift = choice.pivot_m;
    if (ICONNAME.find("SPHERE") != std::string::npos)
    {
        offset = 0.01f;
        lift = 0;
    }
    double position[3] = {point[0], point[1], point[2]};
    // Only the anchor is raised and shifted; position stays on the clicked point. A point at
    // height 10 with a pivot of 1.5 gives an anchor at 11.5.
    double anchor[3] = {point[0], point[1], point[2] + lift};
    double tilt = 0, roll = 0, azimuth = 0;
    Ov3d_GetCameraAngles(&tilt, &roll, &azimuth);
    // Subtracting 180 reverses the camera's azimuth: 30 becomes -150, the same direction as 210.
    DAzim(anchor[0], anchor[1], offset, static_cast<float>(azimuth - 180.0), anchor[0], anchor[1]);
    trace(mx::platform::format("    -> Billboard details: Name: %s, IsIcon: %s, Pivot: %.2f\n",
                               choice.name.c_str(), icon ? "true" : "false", static_cast<double>(lift)));
    MakeBillboard(position, anchor, choice.name, choice.rgb, false, icon);
    mx::shell::clickRouter().setEngineMode(OV3D_FLAG_MESH_LOCATION_MODE, 0);
}

} // namespace mx::measure
