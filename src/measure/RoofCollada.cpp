/*
 * Turns a roof outline into a small Collada document and loads it into the open scene.
 * CreatePolygonDAE runs two steps in order: writePolygonDAE tilts the outline, drops a closing
 * duplicate, triangulates and joins the effect, geometry and scene texts, then addModelToScene
 * reads the written file back. The text parts refer to one another by fixed ids such as
 * roof_polygon_material, so an id changed in one part must change in the others. Triangulation
 * tests corners on a 2D projection but hands back vertex numbers, so the 3D points go out
 * unprojected. Progress lines share SunGlobalLogfile and are skipped while it is null.
 */
#include "measure/RoofCollada.h"

#include "engine/ov3dx.h"
#include "measure/MeasureState.h"
#include "models/AddModels.h"
#include "measure/PolygonGeometry.h"
#include "platform/AtomicWrite.h"
#include "platform/TextUtil.h"
#include "shell/ModelState.h"

#include <algorithm>
#include <cmath>
#include <ctime>

using mx::platform::format;

namespace
{

// The arguments reach fprintf unchecked against fmt, so a std::string must be passed as c_str()
// and each value must match its specifier.
template <class... Args> void logLine(const char* fmt, Args... args)
{
    // A line without values is written as it stands (no format string to read).
    if (!SunGlobalLogfile)
        return;
    if constexpr (sizeof...(Args) == 0)
        std::fputs(fmt, SunGlobalLogfile);
    else
        std::fprintf(SunGlobalLogfile, fmt, args...);
}

std::string localTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Emission, ambient and diffuse all get the same colour, so the surface keeps its hue whatever the
// lighting. r, g and b are fractions from 0 to 1, while opacity is a percentage: 60 is written as
// 0.60.
std::string effectPart(double r, double g, double b, int opacity)
{
    std::string s = "  <library_effects>\n    <effect id=\"roof_polygon_effect\">\n      <profile_COMMON>\n"
                    "        <technique sid=\"common\">\n          <phong>\n";
    for (const char* element : {"emission", "ambient", "diffuse"})
        s += format("            <%s><color>%.3f %.3f %.3f 1.0</color></%s>\n", element, r, g, b, element);
    s += "            <specular><color>0.1 0.1 0.1 1.0</color></specular>\n";
    s += format("            <transparency><float>%.2f</float></transparency>\n", opacity / 100.0);
    s += "          </phong>\n        </technique>\n      </profile_COMMON>\n    </effect>\n  "
         "</library_effects>\n"
         "  <library_materials>\n    <material id=\"roof_polygon_material\" name=\"roof_polygon_material\">\n"
         "      <instance_effect url=\"#roof_polygon_effect\"/>\n    </material>\n  </library_materials>\n";
    return s;
}

// Takes n apart from p because p may still hold a closing duplicate behind the first n points. The
// indices in tris must stay below n, as only those vertices are written.
std::string geometryPart(const std::vector<TGIS_Point3D>& p, int n, const std::vector<int>& tris)
{
    std::string s =
        "  <library_geometries>\n    <geometry id=\"roof_polygon_geometry\" name=\"roof_polygon_geometry\">\n"
        "      <mesh>\n        <source id=\"roof_polygon_positions\">\n";
    // The array count is in numbers, the accessor count below in points: 4 corners give 12 and 4,
    // with stride 3 linking the two.
    s += format("          <float_array id=\"roof_polygon_positions_array\" count=\"%d\">\n", 3 * n);
    s += "            ";
    for (int i = 0; i < n; ++i)
    {
        s += format("%.6f %.6f %.6f ", p[i].X, p[i].Y, p[i].Z);
        if ((i + 1) % 3 == 0)
            s += "\n            ";
    }
    s += "\n          </float_array>\n          <technique_common>\n";
    s += format("            <accessor source=\"#roof_polygon_positions_array\" count=\"%d\" stride=\"3\">\n",
                n);
    s +=
        "              <param name=\"X\" type=\"float\"/>\n              <param name=\"Y\" type=\"float\"/>\n"
        "              <param name=\"Z\" type=\"float\"/>\n            </accessor>\n          "
        "</technique_common>\n"
        "        </source>\n        <vertices id=\"roof_polygon_vertices\">\n"
        "          <input semantic=\"POSITION\" source=\"#roof_polygon_positions\"/>\n        </vertices>\n";
    // Derived from the index list itself, so the count attribute agrees with the triples written
    // below even if fewer triangles came back than asked for.
    const int count = static_cast<int>(tris.size() / 3);
    s += format("        <triangles material=\"roof_polygon_material\" count=\"%d\">\n", count);
    s += "          <input semantic=\"VERTEX\" source=\"#roof_polygon_vertices\" offset=\"0\"/>\n          "
         "<p>";
    for (int t = 0; t < count; ++t)
    {
        s += format("%d %d %d ", tris[3 * t], tris[3 * t + 1], tris[3 * t + 2]);
        if ((t + 1) % 6 == 0)
            s += "\n            ";
    }
    s += "</p>\n        </triangles>\n      </mesh>\n    </geometry>\n  </library_geometries>\n";
    return s;
}

// Has to come last in the document, since its text closes the COLLADA root element. The
// polygon_info block only records the roof's data; the drawn shape comes from the geometry and
// material referenced after it.
std::string scenePart(int n, float area, double tilt, int opacity, int r, int g, int b,
                      const std::string& time)
{
    std::string s = "  <library_visual_scenes>\n    <visual_scene id=\"scene\" name=\"Roof Polygon Scene\">\n"
                    "      <node id=\"roof_polygon_node\" name=\"roof_polygon\">\n        <extra>\n"
                    "          <technique profile=\"roof_polygon_data\">\n            <polygon_info>\n"
                    "              <type>roof_surface</type>\n";
    s += format("              <vertices>%d</vertices>\n", n);
    s += format("              <area>%.6f</area>\n", area);
    s += format("              <tilt>%.1lf</tilt>\n", tilt);
    s += format("              <opacity>%d</opacity>\n", opacity);
    s += format("              <color r=\"%d\" g=\"%d\" b=\"%d\"/>\n", r, g, b);
    s += "              <export_timestamp>" + time + "</export_timestamp>\n";
    s += "            </polygon_info>\n          </technique>\n        </extra>\n"
         "        <instance_geometry url=\"#roof_polygon_geometry\">\n          <bind_material>\n"
         "            <technique_common>\n"
         "              <instance_material symbol=\"roof_polygon_material\" "
         "target=\"#roof_polygon_material\"/>\n"
         "            </technique_common>\n          </bind_material>\n        </instance_geometry>\n"
         "      </node>\n    </visual_scene>\n  </library_visual_scenes>\n"
         "  <scene>\n    <instance_visual_scene url=\"#scene\"/>\n  </scene>\n</COLLADA>\n";
    return s;
}

} // namespace

// Each edge adds its share, so a slightly warped outline still gives a usable direction. The
// length is twice the polygon's area: the unit square (0,0), (1,0), (1,1), (0,1) at Z 0 gives (0,
// 0, 2). The remainder closes the ring from the last point to the first; a count of 0 skips the
// loop and leaves zeros.
void ComputeNormal_Newell(const TGIS_Point3D* points, int count, double& nx, double& ny, double& nz)
{
    nx = ny = nz = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const TGIS_Point3D& a = points[i];
        const TGIS_Point3D& b = points[(i + 1) % count];
        nx += (a.Y - b.Y) * (a.Z + b.Z);
        ny += (a.Z - b.Z) * (a.X + b.X);
        nz += (a.X - b.X) * (a.Y + b.Y);
    }
}

// Dropping the axis with the largest normal component keeps the projection from collapsing to a
// line, as a vertical outline would in plan. A normal of (0, -3, 2) selects (X, Z). The sign of
// the normal is ignored, so the projected ring may run clockwise; TriangulatePolygon2D corrects
// that.
void ProjectTo2D_DominantAxis(const TGIS_Point3D* points, int count, std::vector<double>& U,
                              std::vector<double>& V)
{
    double nx, ny, nz;
    ComputeNormal_Newell(points, count, nx, ny, nz);
    const double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
    U.resize(count);
    V.resize(count);
    for (int i = 0; i < count; ++i)
    {
        if (ax >= ay && ax >= az)
        {
            U[i] = points[i].Y;
            V[i] = points[i].Z;
        }
        else if (ay >= ax && ay >= az)
        {
            U[i] = points[i].X;
            V[i] = points[i].Z;
        }
        else
        {
            U[i] = points[i].X;
            V[i] = points[i].Y;
        }
    }
}

double SignedArea2D(const std::vector<double>& U, const std::vector<double>& V, int count)
{
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const int j = (i + 1) % count;
        sum += U[i] * V[j] - U[j] * V[i];
    }
    return sum / 2.0;
}

// a, b and c are vertex numbers into U and V, not positions in the ring. Corners on a straight
// line give about 0 and fail the test, so no flat sliver is cut there.
bool IsConvexCornerCCW(int a, int b, int c, const std::vector<double>& U, const std::vector<double>& V)
{
    return (U[b] - U[a]) * (V[c] - V[b]) - (V[b] - V[a]) * (U[c] - U[b]) > 1e-15;
}

// Solves p = a + alpha (c - a) + beta (b - a); gamma is the weight left for a. For a (0,0), b
// (1,0), c (0,1) and p (0.25,0.25) the weights are 0.25, 0.25 and 0.5, so p is inside.
bool PointInTri2D(double px, double py, double ax, double ay, double bx, double by, double cx, double cy)
{
    const double ex = cx - ax, ey = cy - ay, fx = bx - ax, fy = by - ay, gx = px - ax, gy = py - ay;
    const double den = ex * fy - fx * ey;
    // A triangle without area has no such weights; treating it as containing nothing also avoids
    // dividing by zero.
    if (den == 0.0)
        return false;
    const double alpha = (gx * fy - fx * gy) / den;
    const double beta = (ex * gy - gx * ey) / den;
    const double gamma = 1.0 - alpha - beta;
    // The small negative allowance counts points on an edge as inside despite rounding, so a
    // vertex touching a candidate ear blocks it.
    return alpha >= -1e-12 && beta >= -1e-12 && gamma >= -1e-12;
}

// Cuts one ear per pass until three vertices remain, giving n - 3 ears plus the last triangle, n -
// 2 in all: 5 corners make 3 triangles. The cost grows steeply with n, because each candidate
// corner is tested against the whole ring.
int TriangulatePolygon2D(const TGIS_Point3D* points, int n, std::vector<int>& indices, int maxTris,
                         std::FILE* trace)
{
    if (n < 3)
        return 0;
    std::vector<double> U, V;
    ProjectTo2D_DominantAxis(points, n, U, V);
    std::vector<int> ring(n);
    for (int i = 0; i < n; ++i)
        ring[i] = i;
    // The convexity test assumes a counter-clockwise ring. Only the ring of vertex numbers is
    // reversed, so the indices returned still refer to the caller's points.
    if (SignedArea2D(U, V, n) < 0.0)
    {
        std::reverse(ring.begin(), ring.end());
        if (trace)
            std::fprintf(trace, "Triangulate: reversed winding to CCW.\n");
    }
    // Remembers where this call's triangles begin, so a stalled attempt can be undone without
    // touching what the caller already had in indices.
    const size_t start = indices.size();
    int written = 0;
    auto add = [&](int a, int b, int c)
    {
        // Triangles beyond maxTris are dropped silently while clipping goes on, so the returned
        // count may fall short of a full cover.
        if (written >= maxTris)
            return;
        indices.insert(indices.end(), {a, b, c});
        ++written;
    };
    // A backstop only: each pass either removes one vertex or leaves the loop, so it ends well
    // before this limit.
    const long maxPasses = static_cast<long>(n) * n + 100;
    for (long pass = 0; pass < maxPasses && ring.size() > 3; ++pass)
    {
        const int m = static_cast<int>(ring.size());
        int ear = -1;
        for (int i = 0; i < m && ear < 0; ++i)
        {
            // Adding m before the remainder keeps the previous position non-negative when i is 0.
            const int a = ring[(i + m - 1) % m], b = ring[i], c = ring[(i + 1) % m];
            if (!IsConvexCornerCCW(a, b, c, U, V))
                continue;
            bool empty = true;
            for (int k = 0; k < m && empty; ++k)
            {
                const int v = ring[k];
                // Compares vertex numbers, so the ear's own corners are not tested; a different
                // vertex at the same coordinates still is.
                if (v != a && v != b && v != c &&
                    PointInTri2D(U[v], V[v], U[a], V[a], U[b], V[b], U[c], V[c]))
                    empty = false;
            }
            if (empty)
            {
                add(a, b, c);
                ear = i;
            }
        }
        if (ear < 0)
            break;
        ring.erase(ring.begin() + ear);
    }
    if (ring.size() == 3)
    {
        add(ring[0], ring[1], ring[2]);
        return written;
    }
    // Clipping stalled (a self-crossing outline, collinear runs): a fan in the input numbering.
    if (trace)
        std::fprintf(trace, "Triangulate: ear clipping stalled, using triangle fan fallback.\n");
    // Ears cut before the stall are discarded, otherwise the fan would cover the same ground
    // twice. For n = 5 the fan is (0,1,2), (0,2,3), (0,3,4).
    indices.resize(start);
    written = 0;
    for (int t = 1; t <= n - 2; ++t)
        add(0, t, t + 1);
    return written;
}

namespace mx::measure
{

bool writePolygonDAE(const std::string& path, const TGIS_Point3D* points, int count, int opacity,
                     TColor colour, double tilt, float area, std::string& error)
{
    logLine("\n=== CreatePolygonDAE Started ===\n");
    logLine("Output: %s\n", path.c_str());
    logLine("Input vertices (NP): %d\n", count);
    // Works on a copy, since the tilt changes points in place and the caller's outline must stay
    // as it is. A negative count becomes an empty copy and ends in the check for three points.
    std::vector<TGIS_Point3D> p(points, points + std::max(0, count));
    if (tilt > 0)
    {
        logLine("Applying tilt: %d deg\n", static_cast<int>(tilt));
        ApplyTiltToPanel(p, tilt, 0, SunGlobalLogfile);
    }
    int n = static_cast<int>(p.size());
    if (n >= 2)
    {
        // Compared after the tilt, on squared distance: 1e-18 means the ends lie within 1e-9 m of
        // each other. Only n shrinks; the duplicate stays in p, so the code below must use n and
        // not p.size().
        const double dx = p[n - 1].X - p[0].X, dy = p[n - 1].Y - p[0].Y, dz = p[n - 1].Z - p[0].Z;
        if (dx * dx + dy * dy + dz * dz < 1e-18)
        {
            --n;
            logLine("Dropped duplicate closing vertex, new N=%d\n", n);
        }
    }
    if (n < 3)
    {
        logLine("Polygon has <3 unique vertices, aborting DAE write.\n");
        error = "A roof model needs at least 3 distinct points.";
        return false;
    }
    std::vector<int> tris;
    const int triangles = TriangulatePolygon2D(p.data(), n, tris, n - 2, SunGlobalLogfile);
    logLine("Triangles generated: %d\n", triangles);

    // The lowest byte is red: colour 0xFF8040 gives r 64, g 128, b 255.
    const int r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    // Taken once, so the created element and the export timestamp carry the same time.
    const std::string time = localTimeText();
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                       "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
                       "  <asset>\n    <contributor><author>Roof Polygon Export</author></contributor>\n";
    text += "    <created>" + time + "</created>\n";
    text += "    <unit name=\"meter\" meter=\"1.0\"/>\n    <up_axis>Z_UP</up_axis>\n  </asset>\n";
    text += effectPart(r / 255.0, g / 255.0, b / 255.0, opacity);
    text += geometryPart(p, n, tris);
    text += scenePart(n, area, tilt, opacity, r, g, b, time);
    std::string reason;
    if (!mx::platform::writeAtomically(path, text, reason))
    {
        logLine("ERROR: cannot open DAE for writing.\n");
        error = "Could not open for output\n[" + path + "]\n" + reason;
        return false;
    }
    logLine("DAE written with %d triangles.\n", triangles);
    logLine("=== CreatePolygonDAE Completed ===\n");
    if (SunGlobalLogfile)
        std::fflush(SunGlobalLogfile);
    return true;
}

bool addModelToScene(const std::string& path)
{
    mx::models::AddContext context;
    // The scene's centre and offset go along so that the new model gets the same shift as the
    // model already open.
    std::copy_n(OriginalobjectCenter, 3, context.modelCenter.begin());
    std::copy_n(Offset, 3, context.offset.begin());
    context.imported = &TSImportedFiles;
    // The flag stays set while the model is added and must be cleared before the render call
    // below, which then draws the finished scene once.
    Ov3d_WriteFlag(OV3D_FLAG_NO_DRAW, 1);
    const mx::models::AddResult result = mx::models::addModelsToScene({path}, context);
    Ov3d_WriteFlag(OV3D_FLAG_NO_DRAW, 0);
    Ov3d_RenderOpenGLScene();
    return result.filesRead > 0;
}

} // namespace mx::measure

bool CreatePolygonDAE(const std::string& path, const TGIS_Point3D* points, int count, int opacity,
                      TColor colour, double tilt, float area, std::string& error)
{
    if (!mx::measure::writePolygonDAE(path, points, count, opacity, colour, tilt, area, error))
        return false;
    // On failure here the file stays on disk, so the message names its path and the user can still
    // add it by hand.
    if (!mx::measure::addModelToScene(path))
    {
        error = "The roof model " + path + " was written but could not be added to the scene.";
        return false;
    }
    return true;
}
