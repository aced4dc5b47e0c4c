#include "measure/BillboardClicks.h"

#include "engine/ov3dx.h"
#include "measure/MeasureState.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "core/Geometry.h"
#include "shell/KorvelMessages.h"
#include "shell/ShellState.h"
#include "view/ViewState.h"
#include "view/Billboards.h"

#include <cstdio>

int GlobalSelectedIdx = -1;
int GlobalMeasureOrBilboard = 0;
double GlobalMoveBillboard[3] = {0, 0, 0};

namespace mx::measure
{

namespace
{

void trace(const std::string &line)
{
    if (fp_prt)
        std::fputs(line.c_str(), fp_prt);
}

// Shifts a billboard horizontally and sets it on the surface, its anchor kept as high above it.
void shiftOntoSurface(BILLBOARD_DATA &b, double dx, double dy)
{
    const auto lift = static_cast<float>(b.pivot[2] - b.position[2]);
    b.position[0] += dx;
    b.position[1] += dy;
    b.pivot[0] += dx;
    b.pivot[1] += dy;
    const double z = GetZFromXYLocal(b.position[0], b.position[1]);
    if (z <= kNoSurfaceZ + 9.0)
        return; // no surface there: the billboard keeps its height
    b.position[2] = static_cast<float>(z);
    b.pivot[2] = static_cast<float>(z) + lift;
}

} // namespace

std::string StripID(const std::string &id)
{
    return id.substr(0, id.find('|'));
}

int moveBillboards(int selectedIndex, int moveMode, const double target[3])
{
    trace(mx::platform::format("  -> Entering MOVEBILLBOARD block. MOVEBILLBOARD: %d\n", moveMode));
    BILLBOARD_DATA picked;
    if (!Get_Billboard_Data(selectedIndex, picked))
    {
        delete[] picked.imagePtr;
        return 0;
    }
    const std::string group = StripID(picked.id);
    GlobalMoveBillboard[0] = target[0] - picked.position[0];
    GlobalMoveBillboard[1] = target[1] - picked.position[1];
    int moved = 0;
    if (moveMode == 1)
    {
        shiftOntoSurface(picked, GlobalMoveBillboard[0], GlobalMoveBillboard[1]);
        moved = Replace_Billboard_Data(selectedIndex, picked) ? 1 : 0;
        delete[] picked.imagePtr;
        return moved;
    }
    delete[] picked.imagePtr;
    trace("  -> MOVEBILLBOARD is not 1. Iterating through all billboards.\n");
    const int n = Ov3d_Measure_Billboard_Get_Count();
    for (int i = 0; i < n; ++i)
    {
        BILLBOARD_DATA b;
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

BillboardClickHooks &billboardClickHooks()
{
    static BillboardClickHooks hooks;
    return hooks;
}

bool placeBillboardAt(const double point[3])
{
    const auto &hooks = billboardClickHooks();
    const bool textLabel = !hooks.textLabelMode || hooks.textLabelMode();
    LabelChoice choice;
    if (textLabel)
    {
        trace("    -> Billboard mode: placing billboard.\n");
        choice = hooks.askLabel ? hooks.askLabel() : LabelChoice{};
        if (!choice.ok)
        {
            Ov3d_WriteFlag(OV3D_FLAG_MESH_LOCATION_MODE, 0);
            if (hooks.endBillboardButton)
                hooks.endBillboardButton();
            setBillboardMode(false);
            trace("      -> Modal result not OK. Exiting billboard mode and returning.\n");
            return false;
        }
        if (choice.name.empty())
            choice.name = "Korvel";
        IsBillboardStatic = choice.isStatic;
    }
    else
    {
        trace("    -> Billboard mode: placing icon.\n");
        choice = hooks.chosenSign ? hooks.chosenSign() : LabelChoice{};
        choice.pivot_m = 0;
        IsBillboardStatic = false;
    }
    float offset = 0.25f, lift = choice.pivot_m;
    if (ICONNAME.find("SPHERE") != std::string::npos)
    {
        offset = 0.01f;
        lift = 0;
    }
    double position[3] = {point[0], point[1], point[2]};
    double anchor[3] = {point[0], point[1], point[2] + lift};
    double tilt = 0, roll = 0, azimuth = 0;
    Ov3d_GetCameraAngles(&tilt, &roll, &azimuth);
    DAzim(anchor[0], anchor[1], offset, static_cast<float>(azimuth - 180.0), anchor[0], anchor[1]);
    MakeBillboard(position, anchor, choice.name, choice.rgb, false, !textLabel);
    Ov3d_WriteFlag(OV3D_FLAG_MESH_LOCATION_MODE, 0);
    if (hooks.endBillboardButton)
        hooks.endBillboardButton();
    Ov3d_RenderOpenGLScene();
    trace("    -> Billboard created. Rendering scene and returning.\n");
    return true;
}

} // namespace mx::measure
