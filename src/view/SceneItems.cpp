/*
 * Converts project coordinates to the engine's by subtracting OC, then hands lines to the measure
 * list and points to MakeBillboard. Both paths take their colour through colorToRgb.
 */
#include "view/SceneItems.h"

#include "core/FixedText.h"
#include "engine/ov3dx.h"
#include "shell/Geodesy.h"
#include "view/Billboards.h"
#include "view/ViewState.h"

#include <cstring>

void AddLineToScene(const std::string& Name, const TGIS_Point3D& P0, const TGIS_Point3D& P1, TColor TC,
                    int width)
{
    MEASURE_DATA data;
    // Zeroes the whole record, so the observer point, which is not set below, reaches the engine
    // as zeros.
    std::memset(&data, 0, sizeof data);
    mx::core::copyToField(data.id, Name, mx::core::FieldFit::Cut);
    data.visible_Flag = 1;
    data.observer_Flag = 0;
    data.obstruction_Flag = 1;
    data.lineWidth = static_cast<float>(width);
    mx::view::colorToRgb(TC, data.rgb_Line_Array);
    const double p0[3] = {P0.X, P0.Y, P0.Z}, p1[3] = {P1.X, P1.Y, P1.Z};
    for (int i = 0; i < 3; ++i)
    {
        // With OC(0) at 1000, an X of 1000.5 becomes 0.5.
        data.vertex1[i] = p0[i] - OC(i);
        data.vertex2[i] = p1[i] - OC(i);
        data.obstruction[i] = data.vertex1[i];
    }
    Ov3d_MeasureList_Add_Item(data.id, data.visible_Flag, data.observer_Flag, data.obstruction_Flag,
                              data.lineWidth, data.rgb_Line_Array, data.vertex1, data.vertex2, data.observer,
                              data.obstruction);
}

void AddPointToScene(const TGIS_Point3D& P, TColor TC, float Pivot, bool IsBillboardIcon)
{
    const double position[3] = {P.X - OC(0), P.Y - OC(1), P.Z - OC(2)};
    // Only the height differs from position, so the picture stands straight above its point.
    const double pivot[3] = {position[0], position[1], position[2] + Pivot};
    float rgb[3];
    mx::view::colorToRgb(TC, rgb);
    MakeBillboard(position, pivot, SelectedName, rgb, false, IsBillboardIcon);
}

namespace mx::view
{

void colorToRgb(TColor color, float rgb[3])
{
    // Red is the lowest byte: 0x00FF8000 gives red 0, green 128 / 255 = 0.502 and blue 1.
    rgb[0] = static_cast<float>(color & 255) / 255.0f;
    rgb[1] = static_cast<float>((color >> 8) & 255) / 255.0f;
    rgb[2] = static_cast<float>((color >> 16) & 255) / 255.0f;
}

} // namespace mx::view
