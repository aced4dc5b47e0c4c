/*
 * Builds a layer from a digitized outline and turns it into the product the current mode asks for.
 * The sign of BlockDepth selects the branch: positive fits a roof and creates its model, negative
 * raises a block with walls, and zero saves the layer as a shapefile. IsPolygon and IsFlytrough
 * reshape the layer in between. The roof steps share GlobalPanel and ROOF, which fitRoof sets
 * before writeRoofModel reads them. The small functions at the end hold the calculations that need
 * none of this shared state.
 */
#include "measure/ShapeExport.h"

#include "core/PanelStore.h"
#include "engine/ov3dx.h"
#include "gis/VectorLayer.h"
#include "measure/MeasureState.h"
#include "measure/MeasureUi.h"
#include "measure/PolygonGeometry.h"
#include "measure/RoofCollada.h"
#include "measure/RoofPlanes.h"
#include "photos/PhotosState.h"
#include "photos/VectorLayers.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "core/Geometry.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/Trace.h"
#include "view/ViewState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

using mx::gis::FieldType;
using mx::gis::FieldValue;
using mx::gis::GisPoint3;
using mx::platform::format;

namespace
{

constexpr float kRoofLift_m = 0.2f;
// TColor keeps blue in its high byte and red in the low one, so 0xFF0000 is blue here, unlike in
// web notation.
constexpr TColor kBlue = 0xFF0000, kDarkBlue = 0x800000, kGreen = 0x00FF00;

GisPoint3 gisPoint(const TGIS_Point3D& p)
{
    return {p.X, p.Y, p.Z, p.M};
}

// Shoelace sum over the closed ring; the modulo joins the last point to the first, and fabs makes
// the direction irrelevant. A 4 by 3 rectangle sums to 24 and yields 12. Z is ignored, so a sloped
// roof gives its footprint.
double planArea(const std::vector<TGIS_Point3D>& p)
{
    double twice = 0;
    for (size_t i = 0; i < p.size(); ++i)
        twice += p[i].X * p[(i + 1) % p.size()].Y - p[(i + 1) % p.size()].X * p[i].Y;
    return std::fabs(twice) / 2.0;
}

mx::gis::VectorShape shapeOf(const std::vector<TGIS_Point3D>& points, TColor color, double maxAllowedZ)
{
    mx::gis::VectorShape shape;
    shape.parts.emplace_back();
    for (const auto& p : points)
        shape.parts.back().push_back(gisPoint(p));
    // The order must match layer.fields, Color and then MaxAllowedZ; thickenPolygon relies on it
    // when it overwrites values[1].
    shape.values = {FieldValue::of(color), FieldValue::of(maxAllowedZ)};
    return shape;
}

// Returns false so that callers can report and leave in one statement. Cancelled dialogs return a
// plain false instead and show no message.
bool refuse(const std::string& text)
{
    MyMessageBox(text, "Digitizing", MB_OK | MB_ICONWARNING);
    return false;
}

// Panel roof: the template takes the three clicked points, the dialog proposes tilt and roof
// type, and after OK the template gets the panels' style and the panels per row.
bool preparePanelRoof(const std::vector<TGIS_Point3D>& p)
{
    // Needs three points, which holds because the caller refuses fewer and ROOF 2 excludes more.
    // PP keeps the points as clicked, since this runs before the plane is fitted and lifted;
    // writeRoofModel later lays out the panels from PP.
    for (int i = 0; i < 3; ++i)
        GlobalPanel.PP[i] = {p[i].X, p[i].Y, p[i].Z, 0};
    // The first corner serves as the reference point, not the middle of the roof.
    GlobalPanel.CenterPoint = GlobalPanel.PP[0];
    GPSEastNorth2LatLon(GlobalPanel.CenterPoint.X, GlobalPanel.CenterPoint.Y, GlobalPanel.CenterLat,
                        GlobalPanel.CenterLon);
    double tilt = 0, azimuth = 0;
    CalculateOrientation(p.data(), tilt, azimuth);
    GlobalPanel.DTilt = tilt;
    GlobalPanel.DAzimuth = azimuth;
    if (!mx::measure::measureUi().showSolarPanelsDialog(mx::measure::solarPanelsProposal(tilt)))
        return false;
    GlobalPanel.Gapmm = 20;
    GlobalPanel.Opacity = 100;
    GlobalPanel.Color1 = GlobalPanel.Color2 = kDarkBlue;
    // The row runs along the first clicked edge, measured in plan, so the order of the clicks
    // decides its direction. Landscape panels lie with their length along that edge.
    GlobalPanel.Repeat = mx::measure::panelsPerRow(
        distance(p[0].X, p[0].Y, p[1].X, p[1].Y),
        GlobalPanel.Landscape ? GlobalPanel.Length : GlobalPanel.Width, GlobalPanel.Gapmm);
    return true;
}

// Roof modes: the outline replaced by its fitted plane, lifted 0.2 m. False when no plane fits.
bool fitRoof(std::vector<TGIS_Point3D>& p)
{
    // Three points mean a panel roof (2), four or more a plain roof surface (1). It has to be set
    // before FlatPlane, which checks the fit only for 1.
    ROOF = p.size() < 4 ? 2 : 1;
    if (ROOF == 2)
    {
        if (!preparePanelRoof(p))
            return false;
    }
    else
    {
        GlobalPanel.Opacity = 20;
        GlobalPanel.Color1 = GlobalPanel.Color2 = kGreen;
        GlobalPanel.Repeat = 1;
        GlobalPanel.Thickness = 0;
    }
    PLANE plane;
    std::string error;
    // An outline with too many points is refused as a whole, not shortened.
    if (!setPlanePoints(plane, p.data(), static_cast<int>(p.size()), error))
        return refuse(error);
    const PLANE fitted = FlatPlane(&plane, kRoofLift_m);
    // No points means that the outline is collinear or the user cancelled, so the export ends
    // without a message of its own.
    if (fitted.Npoints == 0)
        return false;
    mx::shell::traceText(format("\nInpoints %d outpoints %d Area %.2f\n", static_cast<int>(p.size()),
                                fitted.Npoints, fitted.Area));
    // Since p is a reference passed down from CreateSHPfileFromPoints, the caller's own points are
    // replaced by the fitted ones too.
    p.assign(fitted.P, fitted.P + fitted.Npoints);
    const int n = fitted.Npoints;
    for (int i = 0; i < n; ++i)
    {
        const TGIS_Point3D& a = p[i];
        const TGIS_Point3D& b = p[(i + 1) % n];
        mx::shell::traceText(format("%d %d %.2lf %.2lf %.2lf  Size: %.2f\n", i, (i + 1) % n, a.X, a.Y, a.Z,
                                    distance(a.X, a.Y, a.Z, b.X, b.Y, b.Z)));
    }
    return true;
}

// "Polygon with thickness": the outline grown by the buffer, simplified and laid at the crop
// height. False when the prompt is cancelled or nothing is left of the buffer.
bool thickenPolygon(mx::gis::VectorLayer& layer, float maxZZ)
{
    // The cast drops the fraction: a highest Z of 12.7 proposes 12.
    const double proposedCrop = static_cast<int>(maxZZ);
    std::string answer = format("%d 10.", static_cast<int>(maxZZ));
    if (!MyInputQuery(format("The highest polygon Z is %.2f", maxZZ),
                      "Please specify the Z to crop above it, and the buffer (in meters).", answer))
        return false;
    // A missing number keeps its proposal.
    double crop = proposedCrop, buffer = 10.0;
    char* end = nullptr;
    // strtod leaves end at the start when it finds no number, which is how a missing value is told
    // from a zero. "15 4" gives crop 15 and buffer 4, "15" keeps the buffer of 10, and text
    // without a leading number keeps both proposals.
    const double first = std::strtod(answer.c_str(), &end);
    if (end != answer.c_str())
    {
        crop = first;
        const char* rest = end;
        const double second = std::strtod(rest, &end);
        if (end != rest)
            buffer = second;
    }
    mx::gis::VectorShape& main = layer.shapes.front();
    // Must precede the copy of main.values below, so the new shape carries the crop height as its
    // MaxAllowedZ.
    main.values[1] = FieldValue::of(crop);
    std::string error;
    const auto grown = mx::gis::bufferRing(main.parts.front(), buffer, error);
    // The tolerance is half the buffer, so 10 m allows 5 m. An empty buffer result skips the
    // simplification and goes straight to the message.
    const auto simple = grown.empty() ? grown : mx::gis::simplifyRing(grown, buffer / 2.0, error);
    if (simple.empty())
        return refuse("The polygon could not be buffered by " + format("%.2f", buffer) + " m.\n" + error);
    mx::gis::VectorShape thick;
    thick.values = main.values;
    thick.parts.emplace_back();
    for (auto p : simple)
    {
        p.z = crop;
        thick.parts.back().push_back(p);
    }
    layer.shapes.front() = thick;
    return true;
}

// Fly-through: the smoothed path as camera points with their station along the way.
void flytroughPoints(mx::gis::VectorLayer& layer)
{
    // These nine columns follow Color and MaxAllowedZ. The eleven values given to each camera
    // point below must keep exactly this order.
    for (const char* name : {"Sta", "DeltaH", "Pitch", "SKEW", "FOV", "Traversed", "POIX", "POIY", "POIZ"})
        layer.fields.push_back({name, FieldType::Real, 20, 0});
    // The path is copied out before the shapes are cleared. It comes from the layer, not from the
    // digitized points, so an outline changed by thickenPolygon is followed in its changed form.
    std::vector<TGIS_Point3D> path;
    for (const auto& p : layer.shapes.front().parts.front())
        path.push_back({p.x, p.y, p.z, p.m});
    layer.shapes.clear();
    layer.type = mx::gis::ShapeType::Point;
    double station = 0;
    TGIS_Point3D previous;
    const std::vector<TGIS_Point3D> smooth = mx::measure::smoothPath(path, 3);
    for (size_t i = 0; i < smooth.size(); ++i)
    {
        TGIS_Point3D p = smooth[i];
        p.Z += FlytroughAlt;
        // The station adds up plan distances, so climbs do not lengthen it; the first point stays
        // at 0.
        if (i > 0)
            station += distance(previous.X, previous.Y, p.X, p.Y);
        previous = p;
        mx::gis::VectorShape point;
        point.parts = {{gisPoint(p)}};
        point.values = {FieldValue::of(kBlue),
                        FieldValue::of(99999.0),
                        FieldValue::of(station),
                        FieldValue::of(0.0),
                        FieldValue::of(-45.0),
                        FieldValue::of(0.0),
                        FieldValue::of(roaming_FieldOfView),
                        FieldValue::of(0.0),
                        FieldValue::of(0.0),
                        FieldValue::of(0.0),
                        FieldValue::of(-9999.0)};
        layer.shapes.push_back(point);
    }
}

// Adds one upright four-point wall per edge, the last one leading back to the first point. Tops
// take the raised height of p, and bottoms the lowest Z of the original outline.
void blockWalls(mx::gis::VectorLayer& layer, const std::vector<TGIS_Point3D>& p, double minZ)
{
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i)
    {
        TGIS_Point3D a = p[i], b = p[(i + 1) % n], c = b, d = a;
        c.Z = d.Z = minZ;
        layer.shapes.push_back(shapeOf({a, b, c, d}, kBlue, 99999.0));
    }
}

bool writeRoofModel(const std::vector<TGIS_Point3D>& p, double area)
{
    GlobalPanel.CenterPoint = GlobalPanel.PP[0];
    GPSEastNorth2LatLon(GlobalPanel.CenterPoint.X, GlobalPanel.CenterPoint.Y, GlobalPanel.CenterLat,
                        GlobalPanel.CenterLon);
    GlobalPanel.EPSG = EPSG;
    if (ROOF == 2)
    {
        // The panel roof is laid out from the three clicked points in GlobalPanel; the fitted
        // outline and the area are used only by the surface model further down.
        mx::measure::PanelRoofRequest request;
        std::copy_n(GlobalPanel.PP, 3, request.roof);
        request.opacity = GlobalPanel.Opacity;
        request.color1 = GlobalPanel.Color1;
        request.color2 = GlobalPanel.Color2;
        request.thickness_mm = GlobalPanel.Thickness;
        request.tilt_deg = GlobalPanel.DTilt;
        request.repeat = GlobalPanel.Repeat;
        request.gap_mm = GlobalPanel.Gapmm;
        mx::measure::measureUi().layOutPanels(request);
        return true;
    }
    if (SunGlobalLogfile)
    {
        std::fprintf(SunGlobalLogfile, "ROOF MODE: Creating polygon COLLADA for roof surface\n");
        std::fprintf(SunGlobalLogfile, "Using flattened polygon with %d vertices, area=%.2f\n",
                     static_cast<int>(p.size()), area);
    }
    Ov3d_MeasureList_Clear();
    Ov3d_Measure_Billboard_Delete_All();
    Ov3d_Sphere_Marker_Delete_All();
    // The export counter separates the models of one run, and roofModelName adds a suffix if the
    // file already exists.
    const std::string name = mx::measure::roofModelName(PANELSFOLDER, PROCESSPID, GlobalPanel.DTilt,
                                                        mx::measure::runCounters().shapeExports);
    const std::vector<TGIS_Point3D> expanded =
        ExpandPolygon3D(p.data(), static_cast<int>(p.size()), 3.0f, nullptr);
    std::string error;
    // The mesh uses the expanded outline, while the area passed along is that of the outline
    // before expansion.
    if (!CreatePolygonDAE(name, expanded.data(), static_cast<int>(expanded.size()), GlobalPanel.Opacity,
                          GlobalPanel.Color1, GlobalPanel.DTilt, static_cast<float>(area), error))
        return refuse(error);
    return true;
}

} // namespace

bool CreateSHPfileFromPoints(std::vector<TGIS_Point3D>& points, TColor color, const std::string& path,
                             bool polygon)
{
    // Counted before any check, so a refused or cancelled export uses up a number as well.
    ++mx::measure::runCounters().shapeExports;
    mx::gis::VectorLayer& layer = GenNewLayer(GIS_TMP, "Polygons");
    layer.cs = GlobalCS;
    layer.style = mx::measure::digitizedShapeStyle();
    layer.type = polygon ? mx::gis::ShapeType::Polygon : mx::gis::ShapeType::Line;
    layer.hasM = true;
    layer.fields = {{"Color", FieldType::Integer, 20, 0}, {"MaxAllowedZ", FieldType::Real, 20, 0}};
    double minZ = 99999, maxZ = -99999;
    for (const auto& p : points)
    {
        minZ = std::min(minZ, p.Z);
        maxZ = std::max(maxZ, p.Z);
    }
    const bool roofMode = BlockDepth > 0, blockMode = BlockDepth < 0;
    if (roofMode)
    {
        if (points.size() < 3)
            return refuse("At least 3 point needed");
        if (!fitRoof(points))
            return false;
    }
    // Lifts the whole top to one level above the highest point, while minZ keeps the original low.
    // With heights from 10 to 12 and a BlockDepth of -5, the top lies at 17 and the walls reach
    // down to 10.
    if (blockMode)
        for (auto& p : points)
            p.Z = maxZ + std::fabs(BlockDepth);
    layer.shapes.push_back(shapeOf(points, color, 99999.0));
    float maxZZ = -9999;
    for (const auto& p : points)
        maxZZ = std::max(maxZZ, static_cast<float>(p.Z));
    // Runs after the shape has been added, because it edits the first shape of the layer, and with
    // the highest Z taken after any roof fit or block lift.
    if (IsPolygon == 2 && polygon && !thickenPolygon(layer, maxZZ))
        return false;
    if (IsFlytrough)
        flytroughPoints(layer);
    if (blockMode)
        blockWalls(layer, points, minZ);
    // Only the plain mode writes to path; the shapes of roof and block modes stay in the layer
    // without being saved here.
    if (BlockDepth == 0)
    {
        std::string error;
        if (!SaveLayer(layer, path, error))
            return refuse("Could not write the shapefile\n" + path + "\n" + error);
    }
    if (roofMode && ROOF != 0 && !writeRoofModel(points, planArea(points)))
        return false;
    // Reached only on success. Each earlier return leaves BlockDepth as it was, so the next call
    // runs in the same mode.
    BlockDepth = 0;
    return true;
}

namespace mx::measure
{

mx::gis::LayerStyle digitizedShapeStyle()
{
    mx::gis::LayerStyle style;
    style.filled = false;
    // Colours come from each shape's own Color value, so a layer with this style needs a field of
    // that name.
    style.fillColourField = style.outlineColourField = style.lineColourField = "Color";
    style.outlineWidth = style.lineWidth = -2;
    return style;
}

SolarPanelsProposal solarPanelsProposal(double roofTilt_deg)
{
    SolarPanelsProposal proposal;
    proposal.roofTilt_deg = static_cast<int>(roofTilt_deg);
    proposal.tiltEdit_deg = std::max(roofTilt_deg, 8.0);
    proposal.roofTypeIndex = roofTilt_deg < 10.0 ? 1 : 0;
    return proposal;
}

// A row of n panels has n - 1 gaps, so adding one gap to the edge lets each panel count as side
// plus gap. An edge of 10 m with 1000 mm panels and 20 mm gaps gives 10.02 / 1.02 = 9.8, hence 9.
// An edge too short for one panel still returns 1.
int panelsPerRow(double edge_m, int side_mm, int gap_mm)
{
    const float gap = static_cast<float>(gap_mm) / 1000.0f, side = static_cast<float>(side_mm) / 1000.0f;
    const float perRow = std::floor((static_cast<float>(edge_m) + gap) / (side + gap));
    return std::max(1, static_cast<int>(perRow));
}

// Chaikin corner cutting: each round replaces a segment by its points at one and three quarters,
// and keeps both ends of the path. Inner corners vanish and the number of points doubles, so 3
// points become 24 after three rounds. M is not blended but taken from the nearer end. A path of
// fewer than two points comes back unchanged.
std::vector<TGIS_Point3D> smoothPath(const std::vector<TGIS_Point3D>& path, int level)
{
    std::vector<TGIS_Point3D> current = path;
    for (int l = 0; l < level && current.size() >= 2; ++l)
    {
        std::vector<TGIS_Point3D> next{current.front()};
        for (size_t i = 0; i + 1 < current.size(); ++i)
        {
            const TGIS_Point3D &a = current[i], &b = current[i + 1];
            next.push_back({0.75 * a.X + 0.25 * b.X, 0.75 * a.Y + 0.25 * b.Y, 0.75 * a.Z + 0.25 * b.Z, a.M});
            next.push_back({0.25 * a.X + 0.75 * b.X, 0.25 * a.Y + 0.75 * b.Y, 0.25 * a.Z + 0.75 * b.Z, b.M});
        }
        next.push_back(current.back());
        current = std::move(next);
    }
    return current;
}

// The folder must end with its separator, as the name is simply appended. A tilt of exactly 10 is
// still named flat. If "77_FlatRoof_3.DAE" exists, "77_FlatRoof_3_2.DAE" is tried next, then "_3".
// With the error code, exists returns false on a failed query instead of throwing, which also ends
// the search.
std::string roofModelName(const std::string& folder, int pid, double tilt_deg, int number)
{
    const std::string base = folder + std::to_string(pid) + (tilt_deg > 10 ? "_TiledRoof_" : "_FlatRoof_") +
                             std::to_string(number);
    std::error_code ec;
    std::string name = base + ".DAE";
    for (int k = 2; std::filesystem::exists(name, ec); ++k)
        name = base + "_" + std::to_string(k) + ".DAE";
    return name;
}

} // namespace mx::measure
