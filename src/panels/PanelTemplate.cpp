/*
 * Turns three digitized roof points into the shared template GlobalPanel and answers the dialog's
 * questions about a template. prepareTemplateForRoof writes GlobalPanel and GlobalRoofTilt; the
 * module count and the caption read only the template passed to them, and tiltAccepted works on
 * its arguments alone.
 */
#include "panels/PanelTemplate.h"

#include "core/PanelStore.h"
#include "panels/PanelsState.h"
#include "panels/RowPlan.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"

#include <algorithm>
#include <cmath>

namespace mx::panels
{

RoofProposal prepareTemplateForRoof(const TGIS_Point3D (&roof)[3])
{
    for (int k = 0; k < 3; ++k)
        GlobalPanel.PP[k] = roof[k];
    GlobalPanel.CenterPoint = roof[0];
    double lat = 0, lon = 0;
    GPSEastNorth2LatLon(roof[0].X, roof[0].Y, lat, lon);
    GlobalPanel.CenterLat = lat;
    GlobalPanel.CenterLon = lon;
    double tilt = 0, azimuth = 0;
    CalculateOrientation(roof, tilt, azimuth);
    GlobalPanel.DTilt = tilt;
    GlobalPanel.DAzimuth = azimuth;
    // The cast drops the fraction: a 22.7 degree roof is kept as 22, while GlobalPanel.DTilt keeps
    // 22.7.
    GlobalRoofTilt = static_cast<int>(tilt);
    return {std::max(8.0, tilt), tilt < 10 ? 1 : 0};
}

int modulesAlongEdge(const PANEL& t)
{
    const double edge = std::hypot(t.PP[1].X - t.PP[0].X, t.PP[1].Y - t.PP[0].Y);
    const int side = t.Landscape ? t.Length : t.Width;
    // Side and gap are in mm, the edge in m: a side of 1000 with a gap of 20 gives 1.02, so a 10 m
    // edge holds 9 modules.
    const double step = (side + t.Gapmm) / 1000.0;
    return step > 0 ? std::max(1, static_cast<int>(edge / step)) : 1;
}

std::string panelsDialogCaption(const PANEL& t)
{
    return platform::format(
        "%d Solar panel(s). Panels azimuth and tilt  %.1lf  %.1lf at: [%.0lf,%.0lf,%.2lf]",
        modulesAlongEdge(t), t.DAzimuth, t.DTilt, t.PP[0].X, t.PP[0].Y, t.PP[0].Z);
}

bool tiltAccepted(int roofTypeIndex, double tilt_deg, int roofTilt_deg, std::string& message)
{
    if (roofTypeIndex == 0 && tilt_deg < roofTilt_deg)
    {
        message = "For redtiled roof tilt has to be at least " + std::to_string(roofTilt_deg);
        return false;
    }
    return true;
}

} // namespace mx::panels
