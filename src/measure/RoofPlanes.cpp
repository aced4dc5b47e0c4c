/*
 * Fits planes to clicked or imported outlines and joins two of them into a closed-off volume
 * written as an OBJ file. FlatPlane fits Z = a x + b y + c, may ask the user about flat or tiled
 * roofs when ROOF is 1, and rebuilds the outline as horizontal, tiled or best-fit. combinePlanes
 * reads two shapefiles, fits both, and lets CreateVolumeByProjection drop walls from the smaller
 * outline to heights taken from the larger. The user's choices travel through the shared
 * useHorizontalPlane and TilesSlopeDegrees, which FlatPlane resets on entry. A plane with Npoints
 * 0 is the sign of a failed or cancelled fit.
 */
#include "measure/RoofPlanes.h"

#include "core/PanelStore.h"
#include "engine/ov3dx.h"
#include "gis/VectorLayer.h"
#include "measure/MeasureState.h"
#include "measure/PolygonGeometry.h"
#include "platform/AtomicWrite.h"
#include "platform/TextUtil.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>

using mx::platform::format;

namespace
{

constexpr double kPi = 3.14159265358979323846;

// The trace file of one plane fit, rewritten at every call; writes nothing while not open.
class PlaneTrace
{
public:
    // For a model /jobs/house.obj the trace is /jobs/house_Flatpanel.log. Without a model name, or
    // when the file cannot be opened, m_file stays null and the fit runs untraced.
    PlaneTrace()
    {
        if (GlobalModelFileName.empty())
            return;
        m_file = KORVELfopen(
            std::filesystem::path(GlobalModelFileName).replace_extension().string() + "_Flatpanel.log", "w");
        // Unbuffered, so each line has left the program before the next step runs and survives a
        // crash in the middle of a fit.
        if (m_file)
            std::setvbuf(m_file, nullptr, _IONBF, 0);
    }
    ~PlaneTrace()
    {
        if (m_file)
            std::fclose(m_file);
    }
    // The object owns its file; a copy would close the same handle a second time.
    PlaneTrace(const PlaneTrace&) = delete;
    PlaneTrace& operator=(const PlaneTrace&) = delete;
    template <class... Args> void operator()(const char* fmt, Args... args)
    {
        // A line without values is written as it stands (no format string to read).
        if (!m_file)
            return;
        if constexpr (sizeof...(Args) == 0)
            std::fputs(fmt, m_file);
        else
            std::fprintf(m_file, fmt, args...);
    }

private:
    std::FILE* m_file = nullptr;
};

// Z = a x + b y + c with its upward unit normal.
struct FittedPlane
{
    double a = 0, b = 0, c = 0;
    // Stays unit length with a positive Z part, because fitPlane divides (-a, -b, 1) by its own
    // length.
    double n[3] = {0, 0, 1};
};

// Least squares on the vertical distance, over the first m points. The corners (0,0,0), (2,0,1),
// (2,2,1), (0,2,0) give sums xx 4, yy 4, xy 0, xz 2, yz 0, hence a = 0.5, b = 0, c = 0. On failure
// plane keeps its previous values.
bool fitPlane(const PLANE& p, int m, FittedPlane& plane, PlaneTrace& trace)
{
    if (m < 3)
    {
        trace("Error: Singular matrix (points are collinear). Aborting plane fit.\n");
        return false;
    }
    // Sums are taken about the centroid: with large project coordinates, raw squares would swamp
    // the small differences that decide the slope.
    double cx = 0, cy = 0, cz = 0;
    for (int i = 0; i < m; ++i)
    {
        cx += p.P[i].X;
        cy += p.P[i].Y;
        cz += p.P[i].Z;
    }
    cx /= m;
    cy /= m;
    cz /= m;
    trace("Centroid: (%.3f, %.3f, %.3f)\n", cx, cy, cz);
    double xx = 0, xy = 0, xz = 0, yy = 0, yz = 0;
    for (int i = 0; i < m; ++i)
    {
        const double dx = p.P[i].X - cx, dy = p.P[i].Y - cy, dz = p.P[i].Z - cz;
        xx += dx * dx;
        xy += dx * dy;
        xz += dx * dz;
        yy += dy * dy;
        yz += dy * dz;
    }
    const double det = xx * yy - xy * xy;
    // The determinant vanishes when the points form a line in plan. That includes a vertical wall,
    // which has no equation of the form Z = a x + b y + c.
    if (std::fabs(det) < 1e-10)
    {
        trace("Error: Singular matrix (points are collinear). Aborting plane fit.\n");
        return false;
    }
    plane.a = (yy * xz - xy * yz) / det;
    plane.b = (xx * yz - xy * xz) / det;
    // The least-squares plane passes through the centroid, which fixes c once a and b are known.
    plane.c = cz - plane.a * cx - plane.b * cy;
    const double l = std::sqrt(plane.a * plane.a + plane.b * plane.b + 1.0);
    plane.n[0] = -plane.a / l;
    plane.n[1] = -plane.b / l;
    plane.n[2] = 1.0 / l;
    trace("Best-fit plane equation: Z = %.3fx + %.3fy + %.3f\n", plane.a, plane.b, plane.c);
    trace("Best-fit normal vector: (%.3f, %.3f, %.3f)\n", plane.n[0], plane.n[1], plane.n[2]);
    return true;
}

// The leading decimal number of a typed answer; 0 when it starts with none.
double leadingNumber(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

// Width [px] of the texture of the model's first engine layer; 0 when unknown.
int firstTextureWidth()
{
    // With no layer there is no valid layerName[0] to ask about.
    if (NL < 1)
        return 0;
    char name[256] = "";
    Ov3d_GetTextureName(layerName[0], name);
    int width = 0, height = 0;
    return name[0] && GetJpgSize(name, width, height) ? width : 0;
}

// The roof-polygon checks: how far the clicks lie off the plane, the flat-roof question and the
// tiled-slope question. False when the user cancels.
bool checkRoofPolygon(const PLANE& p, int m, const FittedPlane& plane, PLANE& result, PlaneTrace& trace)
{
    const float z0 = static_cast<float>(p.P[0].Z);
    // The two measures differ in kind: flatness adds up over the outline, while coplanarity is the
    // single worst vertical distance from the fitted plane. A corner 0.3 m above an otherwise good
    // plane therefore exceeds the 0.2 limit below.
    double flatness = 0, coplanarity = 0;
    for (int i = 0; i < m; ++i)
    {
        flatness += std::fabs(p.P[i].Z - std::fabs(z0));
        coplanarity =
            std::max(coplanarity, std::fabs(p.P[i].Z - (plane.a * p.P[i].X + plane.b * p.P[i].Y + plane.c)));
    }
    trace("Coplanarity (max distance from best-fit plane): %.3f m\n", coplanarity);
    trace("Flatness( total distance from first Z): %.3f m\n", flatness);
    if (coplanarity > 0.2)
    {
        // The height offered is that of the last point, the same one horizontalPlane later uses.
        // No keeps the fitted plane; Cancel makes FlatPlane return an empty plane.
        const int answer =
            MyMessageBox("Use flat roof?", format("Force flat roof at %.2lf ASL", p.P[p.Npoints - 1].Z),
                         MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
            return false;
        if (answer == IDYES)
        {
            useHorizontalPlane = true;
            trace("User chose/forced horizontal plane. Flag set.\n");
        }
    }
    if (flatness < 0.1)
    {
        // A level outline of four corners over a roof photographed from above is likely tiled:
        // the photo cannot show the slope, so the user gives it.
        const int width = firstTextureWidth();
        std::string answer;
        // An unknown width of 0 skips the question. An answer that starts with no number reads as
        // slope 0, which leaves the best-fit case in force.
        if (m == 4 && width > 0 && width < 4200 &&
            MyInputQuery("Probably tiles roof", "Please define the slope in degrees", answer))
            TilesSlopeDegrees = static_cast<float>(leadingNumber(answer));
    }
    result.coplanarity = static_cast<float>(coplanarity);
    return true;
}

// Moves the point at right angles to the plane, so X and Y shift too on a slope. With normal
// (-0.447, 0, 0.894) a lift of 0.1 moves X by -0.045 and Z by 0.089; lift 0 changes nothing.
void liftAlongNormal(TGIS_Point3D& point, const FittedPlane& plane, float lift)
{
    point.X += static_cast<float>(plane.n[0] * lift);
    point.Y += static_cast<float>(plane.n[1] * lift);
    point.Z += static_cast<float>(plane.n[2] * lift);
}

void horizontalPlane(const PLANE& p, int m, float lift, PLANE& result, PlaneTrace& trace)
{
    // The horizontal choice overrides a tile slope, so later readers of the shared value do not
    // see both.
    TilesSlopeDegrees = 0;
    const double base = p.P[p.Npoints - 1].Z;
    const float height = static_cast<float>(base + lift);
    trace("\n--- CASE: Forced horizontal plane. Dropping last vertex. ---\n");
    trace("Base Z value (last vertex): %.3f; Final Z (base + lift): %.3f\n", base, base + lift);
    // A closing duplicate goes; every distinct corner stays.
    result.Npoints = m;
    for (int i = 0; i < m; ++i)
    {
        result.P[i] = p.P[i];
        result.P[i].Z = height;
    }
}

// Keeps the first edge at P0's height and raises the other points by their plan distance to its
// left times the tangent of the slope. With P0 (0,0), P1 (10,0) and 30 degrees, the point (4,5)
// rises 5 * 0.577 = 2.89 m before the lift. Points right of the edge sink.
void tiledPlane(const PLANE& p, const FittedPlane& plane, float lift, PLANE& result, PlaneTrace& trace)
{
    // A side effect beyond the result: the shared panel's colour changes whenever this case is
    // taken.
    GlobalPanel.Color1 = 0x0000FF;
    const TGIS_Point3D& p0 = p.P[0];
    const double rx = p.P[1].X - p0.X, ry = p.P[1].Y - p0.Y, rl = std::sqrt(rx * rx + ry * ry);
    // Unit vector to the left of P0->P1 in plan. When both points coincide in plan it is zero, so
    // the outline becomes level at P0's height.
    const double vx = rl > 0 ? -ry / rl : 0, vy = rl > 0 ? rx / rl : 0;
    const double tanSlope = std::tan(TilesSlopeDegrees * kPi / 180.0);
    trace("\n--- CASE: Using Tiled sloped plane with %.2f degree slope. ---\n", TilesSlopeDegrees);
    trace("Base Z value: %.3f\n", p0.Z);
    trace("Reference line: P[0](%.3f,%.3f) -> P[1](%.3f,%.3f)\n", p0.X, p0.Y, p.P[1].X, p.P[1].Y);
    result.Npoints = p.Npoints;
    for (int i = 0; i < p.Npoints; ++i)
    {
        result.P[i] = p.P[i];
        result.P[i].Z =
            static_cast<float>(p0.Z + ((p.P[i].X - p0.X) * vx + (p.P[i].Y - p0.Y) * vy) * tanSlope);
        liftAlongNormal(result.P[i], plane, lift);
    }
}

// Keeps each point's plan position and replaces only its height before lifting. A closing
// duplicate is carried along, so a closed input stays closed.
void bestFitPlane(const PLANE& p, const FittedPlane& plane, float lift, PLANE& result, PlaneTrace& trace)
{
    trace("\n--- CASE: Using best-fit tilted plane. All points included. ---\n");
    result.Npoints = p.Npoints;
    for (int i = 0; i < p.Npoints; ++i)
    {
        result.P[i] = p.P[i];
        result.P[i].Z = static_cast<float>(plane.a * p.P[i].X + plane.b * p.P[i].Y + plane.c);
        liftAlongNormal(result.P[i], plane, lift);
        trace("  Result P[%d] new position: (%.3f, %.3f, %.3f)\n", i, result.P[i].X, result.P[i].Y,
              result.P[i].Z);
    }
}

// Shoelace plan area of n points, cyclic.
double shoelace(const TGIS_Point3D* points, int n)
{
    double twice = 0;
    for (int i = 0; i < n; ++i)
    {
        const TGIS_Point3D& a = points[i];
        const TGIS_Point3D& b = points[(i + 1) % n];
        twice += a.X * b.Y - b.X * a.Y;
    }
    // The sign only tells the winding, so both directions return the same area.
    return std::fabs(twice) / 2.0;
}

} // namespace

// Checks the count before copying, so a refused outline leaves plane untouched. On success, slots
// beyond count keep their old contents and Npoints marks where the valid ones end.
bool setPlanePoints(PLANE& plane, const TGIS_Point3D* points, int count, std::string& error)
{
    if (count < 0 || count > MAX_PLANE_POINTS)
    {
        error = format("A plane holds at most %d points; this outline has %d.", MAX_PLANE_POINTS, count);
        return false;
    }
    for (int i = 0; i < count; ++i)
        plane.P[i] = points[i];
    plane.Npoints = count;
    return true;
}

// The order matters: fit first, then the questions that need the fitted plane, then one of three
// rebuilds. Coplanarity is filled in only when ROOF is 1, as the checks compute it. The flags
// remain set after the return, describing the case chosen until the next call.
PLANE FlatPlane(const PLANE* p, float lift)
{
    // Cleared on each call, otherwise an answer given for an earlier roof would decide this one.
    useHorizontalPlane = false;
    TilesSlopeDegrees = 0;
    PLANE result;
    PlaneTrace trace;
    trace("\n--- Entering FlatPlane Function ---\n");
    trace("Initial ROOF value: %d\n", ROOF);
    trace("Lift requested: %.3f\n", lift);
    const int n = p ? std::clamp(p->Npoints, 0, MAX_PLANE_POINTS) : 0;
    trace("Number of input vertices: %d\n", n);
    if (n < 1)
        return result;
    // The fit leaves out a closing duplicate, since counting the first corner twice would pull the
    // plane towards it.
    const bool closed = n > 1 && std::hypot(p->P[0].X - p->P[n - 1].X, p->P[0].Y - p->P[n - 1].Y,
                                            p->P[0].Z - p->P[n - 1].Z) < 1e-6;
    const int m = closed ? n - 1 : n;
    trace("Is polygon closed: %s, points to process: %d\n", closed ? "Yes" : "No", m);
    trace("Input Points (before any change):\n");
    for (int i = 0; i < n; ++i)
        trace("  P[%d]: (%.3f, %.3f, %.3f)\n", i, p->P[i].X, p->P[i].Y, p->P[i].Z);

    FittedPlane plane;
    if (!fitPlane(*p, m, plane, trace))
        return result;
    if (ROOF == 1 && !checkRoofPolygon(*p, m, plane, result, trace))
        return PLANE{};
    const char* which = "(best-fit)";
    // Tested before the tile slope, so a forced horizontal plane wins if both were chosen.
    if (useHorizontalPlane)
    {
        horizontalPlane(*p, m, lift, result, trace);
        which = "(forced horizontal)";
    }
    else if (TilesSlopeDegrees != 0.0f)
    {
        tiledPlane(*p, plane, lift, result, trace);
        which = "(tiled slope)";
    }
    else
        bestFitPlane(*p, plane, lift, result, trace);
    result.Area = static_cast<float>(shoelace(result.P, result.Npoints));
    trace("Calculated Area: %.3f m^2\n", result.Area);
    trace("--- Exiting FlatPlane Function %s ---\n", which);
    return result;
}

// Closure is judged in plan only, so a last point above or below the first still counts as
// closing. Null or fewer than 3 points gives 0.
double CalculatePlaneArea(const PLANE* plane)
{
    if (!plane || plane->Npoints < 3)
        return 0.0;
    int n = std::min(plane->Npoints, MAX_PLANE_POINTS);
    if (std::hypot(plane->P[0].X - plane->P[n - 1].X, plane->P[0].Y - plane->P[n - 1].Y) < 1e-6)
        --n;
    return shoelace(plane->P, n);
}

// Takes the height of the nearest vertex in plan rather than interpolating on the plane: (1,1,9)
// against vertices (0,0,3) and (4,4,5) has squared distances 2 and 18 and becomes (1,1,3). The
// first vertex wins a tie; a null or empty plane returns the point unchanged.
TGIS_Point3D ProjectPoint(const PLANE* plane, const TGIS_Point3D& point)
{
    TGIS_Point3D result = point;
    double best = std::numeric_limits<double>::infinity();
    const int n = plane ? std::min(plane->Npoints, MAX_PLANE_POINTS) : 0;
    for (int i = 0; i < n; ++i)
    {
        const double dx = plane->P[i].X - point.X, dy = plane->P[i].Y - point.Y, d = dx * dx + dy * dy;
        if (d < best)
        {
            best = d;
            result.Z = plane->P[i].Z;
        }
    }
    return result;
}

// Both pointers must be valid. The smaller outline becomes Top whatever its height, and each wall
// goes straight down or up from one of its edges, so wall bases follow the small outline and not
// the edge of the large one.
VOLUME CreateVolumeByProjection(const PLANE* large, const PLANE* small)
{
    VOLUME volume;
    volume.Top = *small;
    volume.Bottom = *large;
    const int s = std::min(small->Npoints, MAX_PLANE_POINTS);
    if (s <= 1)
        return volume;
    const bool closed =
        std::hypot(small->P[0].X - small->P[s - 1].X, small->P[0].Y - small->P[s - 1].Y) < 1e-6;
    // One wall per distinct edge: a closed square stored as 5 points gets 4 walls, the last
    // running from P[3] back to P[0].
    volume.NumWalls = closed ? s - 1 : s;
    for (int i = 0; i < volume.NumWalls; ++i)
    {
        const int j = (closed && i == volume.NumWalls - 1) ? 0 : (i + 1) % s;
        PLANE wall;
        wall.Npoints = 4;
        // The corners go along the top edge and return along the base, so the four points trace
        // the wall's outline without crossing.
        wall.P[0] = small->P[i];
        wall.P[1] = small->P[j];
        wall.P[2] = ProjectPoint(large, small->P[j]);
        wall.P[3] = ProjectPoint(large, small->P[i]);
        volume.Walls.push_back(wall);
    }
    return volume;
}

VOLUME CreateVolumeAndExport(const PLANE* p1, const PLANE* p2, const std::string& path, bool& written,
                             std::string& error)
{
    const PLANE f1 = FlatPlane(p1, 0.0f);
    // The second fit runs only if the first succeeded, so a user who cancelled is not asked again.
    const PLANE f2 = f1.Npoints > 0 ? FlatPlane(p2, 0.0f) : PLANE{};
    if (f1.Npoints == 0 || f2.Npoints == 0)
    {
        written = false;
        error = "No plane fits the points (they lie in a line, or the fit was cancelled).";
        return VOLUME{};
    }
    // Plan areas are compared after fitting. When they are equal, the first plane takes the
    // smaller role and becomes Top.
    const bool secondIsSmaller = CalculatePlaneArea(&f2) < CalculatePlaneArea(&f1);
    VOLUME volume = secondIsSmaller ? CreateVolumeByProjection(&f1, &f2) : CreateVolumeByProjection(&f2, &f1);
    // The volume is returned even when writing fails, so callers must look at written.
    written = ExportToOBJ(&volume, path, error);
    return volume;
}

bool ExportToOBJ(const VOLUME* volume, const std::string& path, std::string& error)
{
    if (!volume)
    {
        error = "no volume to write";
        return false;
    }
    const int t = volume->Top.Npoints, b = volume->Bottom.Npoints;
    std::string text = format("# OBJ file created by TGIS volume exporter\n# Top plane: %d points\n"
                              "# Bottom plane: %d points\n# Number of walls: %d\n\n",
                              t, b, volume->NumWalls);
    // Vertices go out as top, bottom, then walls, and the faces below rely on exactly this order.
    // Walls repeat their corners instead of sharing those of the two outlines.
    auto vertices = [&text](const PLANE& plane)
    {
        for (int i = 0; i < plane.Npoints; ++i)
            text += format("v %f %f %f\n", plane.P[i].X, plane.P[i].Y, plane.P[i].Z);
    };
    vertices(volume->Top);
    vertices(volume->Bottom);
    for (const PLANE& wall : volume->Walls)
        vertices(wall);
    text += "\nf";
    for (int i = 1; i <= t; ++i)
        text += format(" %d", i);
    text += "\nf";
    // The bottom is listed backwards so that it faces away from the top. With 4 points each, the
    // top face is 1 2 3 4, the bottom face 8 7 6 5, and the first wall uses 9 to 12.
    for (int i = b - 1; i >= 0; --i)
        text += format(" %d", t + i + 1);
    text += "\n";
    int first = t + b;
    for (const PLANE& wall : volume->Walls)
    {
        text += "f";
        for (int j = 0; j < wall.Npoints; ++j)
            text += format(" %d", first + j + 1);
        text += "\n";
        first += wall.Npoints;
    }
    return mx::platform::writeAtomically(path, text, error);
}

// Releases the walls only; Top and Bottom keep their points. Null is accepted, and a second call
// does no harm.
void FreeVolume(VOLUME* volume)
{
    if (!volume)
        return;
    volume->Walls.clear();
    volume->Walls.shrink_to_fit();
    volume->NumWalls = 0;
}

namespace mx::measure
{

namespace
{

// The first polygon of a shapefile as a plane (its ring without the closing duplicate).
bool readFirstPolygon(const std::string& file, PLANE& plane, std::string& error)
{
    mx::gis::VectorLayer layer;
    std::string reason;
    if (!mx::gis::readVectorLayer(file, layer, nullptr, reason))
    {
        error = "Can not read " + file + "\n" + reason;
        return false;
    }
    if (layer.type != mx::gis::ShapeType::Polygon || layer.shapes.empty() || layer.shapes[0].parts.empty())
    {
        error = file + "\nholds no polygon.";
        return false;
    }
    // Only the first part of the first shape is used, copied so that removing the duplicate leaves
    // the layer as read.
    std::vector<mx::gis::GisPoint3> ring = layer.shapes[0].parts[0];
    // Exact comparison, heights included: a ring whose ends differ slightly keeps its last point,
    // and FlatPlane's tolerance deals with it later.
    if (ring.size() > 1 && ring.front().x == ring.back().x && ring.front().y == ring.back().y &&
        ring.front().z == ring.back().z)
        ring.pop_back();
    std::vector<TGIS_Point3D> points;
    for (const auto& p : ring)
        points.push_back({p.x, p.y, p.z, p.m});
    if (!setPlanePoints(plane, points.data(), static_cast<int>(points.size()), error))
    {
        error = file + "\n" + error;
        return false;
    }
    return true;
}

} // namespace

// Uses the first two names and ignores further ones. The result lands beside the first file:
// /a/north.shp and /b/south.shp give /a/north_south.obj. outputPath is set before the fit, so it
// names the target even when false is returned.
bool combinePlanes(const std::vector<std::string>& shapefiles, std::string& outputPath, std::string& error)
{
    if (shapefiles.size() < 2)
    {
        error = "Please select two shapefiles to combine.";
        return false;
    }
    PLANE planes[2];
    for (int i = 0; i < 2; ++i)
        if (!readFirstPolygon(shapefiles[i], planes[i], error))
            return false;
    const std::filesystem::path first(shapefiles[0]), second(shapefiles[1]);
    outputPath =
        (first.parent_path() / (first.stem().string() + "_" + second.stem().string() + ".obj")).string();
    bool written = false;
    VOLUME volume = CreateVolumeAndExport(&planes[0], &planes[1], outputPath, written, error);
    FreeVolume(&volume);
    if (!written)
        error = "Can not write " + outputPath + "\n" + error;
    return written;
}

} // namespace mx::measure
