// Bringing a project point to the centre of the view, measured on the view panel.
#include "engine/ov3dx.h"
#include "shell/Geodesy.h"
#include "shell/ShellState.h"
#include "view/ViewState.h"
#include "shell/forms/Unit1.h"
#include "view/GoToPlace.h"
#include "view/Viewports.h"

void Markez(double X, double Y, double Z)
{
    const QWidget* panel = FormOv3 ? FormOv3->ViewPanel : nullptr;
    const int width = panel ? panel->width() : 0, height = panel ? panel->height() : 0;
    const int x = width / 2, y = (height - 30) / 2;
    int hit = 0;
    double local[3] = {0, 0, 0};
    char layer[256] = "", item[256] = "";
    float rgb[3];
    // Without model under the centre the view point stands in for it.
    if (!Ov3d_Get_Mesh_Location_At_Point(x, y, &hit, local, layer, item, rgb))
        Ov3d_GetCameraViewPoint(&local[0], &local[1], &local[2]);
    const double d[3] = {static_cast<float>(X - (local[0] + OC(0))),
                         static_cast<float>(Y - (local[1] + OC(1))),
                         static_cast<float>(Z - (local[2] + OC(2)))};
    const std::string m = KORVEL_T + "M.vpt", mm = KORVEL_T + "MM.vpt";
    if (!SaveViewport(m))
        return;
    // The moved view point is written with two decimals, the other lines as saved.
    std::string error;
    if (!mx::view::writeShiftedViewport(m, mm, d[0], d[1], d[2], error))
        return;
    RestoreViewport(mm);
}
