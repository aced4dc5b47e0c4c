/*
 * Geometry for roof and panel polygons, plus two small helpers that look into image files.
 * ExpandPolygon3D moves the corners outward with the help of the normal and reports the areas
 * before and after, ApplyTiltToPanel turns a panel about its first edge, and
 * IsPointInsideConvexPolygon tests a point in plan view. No state is kept between calls. Polygons
 * are open rings: the last point joins the first without being repeated.
 */
#include "measure/PolygonGeometry.h"

#include "core/VectorMath.h"
#include "shell/KorvelFiles.h"

#include <QImageReader>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{

constexpr double kPi = 3.14159265358979323846;
constexpr double kOffset_m = 3.0;

using mx::core::Vector3;

Vector3 sub(const TGIS_Point3D& a, const TGIS_Point3D& b)
{
    return mx::core::toVector(a) - mx::core::toVector(b);
}

} // namespace

double Calculate3DPolygonArea(const TGIS_Point3D* points, int count)
{
    // Fewer than three points enclose nothing; this also keeps a count of 0 out of the divisions
    // below.
    if (count < 3)
        return 0.0;
    TGIS_Point3D c;
    for (int i = 0; i < count; ++i)
    {
        c.X += points[i].X;
        c.Y += points[i].Y;
        c.Z += points[i].Z;
    }
    c.X /= count;
    c.Y /= count;
    c.Z /= count;
    double area = 0.0;
    // Sums the triangles between the mean point and the edges, which works in any plane: a 2 by 2
    // square gives four triangles of 1, so 4. All of them count as positive, so the mean point
    // must see every edge, as it does in a convex polygon.
    for (int i = 0; i < count; ++i)
        area += length(cross(sub(points[i], c), sub(points[(i + 1) % count], c))) / 2.0;
    return area;
}

void Calculate3DPolygonNormal(const TGIS_Point3D* points, int count, double& nx, double& ny, double& nz)
{
    // Set before the check, so too few points give a zero vector rather than leftover values.
    nx = ny = nz = 0.0;
    if (count < 3)
        return;
    std::vector<Vector3> polygon;
    for (int i = 0; i < count; ++i)
        polygon.push_back(mx::core::toVector(points[i]));
    const Vector3 n = mx::core::polygonNormal(polygon);
    nx = n.x;
    ny = n.y;
    nz = n.z;
}

std::vector<TGIS_Point3D> ExpandPolygon3D(const TGIS_Point3D* points, int count, float offset,
                                          std::FILE* trace)
{
    // Starts as a copy, which is also the answer for fewer than three points; a negative count
    // gives an empty list.
    std::vector<TGIS_Point3D> out(points, points + std::max(0, count));
    if (trace)
        std::fprintf(
            trace, "\n=== ExpandPolygon3D Started ===\nInput points: %d, perpendicular offset: %.2f meters\n",
            count, offset);
    if (count < 3)
    {
        if (trace)
            std::fprintf(trace, "WARNING: Polygon has < 3 points, returning unchanged\n");
        return out;
    }
    Vector3 n;
    // Listing the points in the opposite order flips both the edges and this normal, so their
    // cross product still points outward.
    Calculate3DPolygonNormal(points, count, n.x, n.y, n.z);
    const double inputArea = Calculate3DPolygonArea(points, count);
    if (trace)
        std::fprintf(trace, "Input 3D area: %.6f sq meters\nPolygon normal: (%.6f, %.6f, %.6f)\n", inputArea,
                     n.x, n.y, n.z);
    for (int i = 0; i < count; ++i)
    {
        // Adding count before the remainder keeps the index of the corner before the first from
        // going negative.
        const int prev = (i - 1 + count) % count, next = (i + 1) % count;
        // With the Newell normal following the winding, edge x normal points outward.
        const Vector3 p1 = mx::core::normalized(cross(sub(points[i], points[prev]), n));
        const Vector3 p2 = mx::core::normalized(cross(sub(points[next], points[i]), n));
        const Vector3 a = mx::core::normalized((p1 + p2) * 0.5);
        // Rounding can push the dot product of two unit vectors slightly past 1, where acos would
        // return NaN; the clamp prevents that.
        const double theta = std::acos(std::clamp(dot(p1, p2), -1.0, 1.0));
        const double s = std::sin(theta / 2.0);
        const double d = s > 0.01 ? kOffset_m / s : kOffset_m;
        TGIS_Point3D moved;
        moved.X = points[i].X + d * a.x;
        moved.Y = points[i].Y + d * a.y;
        moved.Z = points[i].Z + d * a.z;
        // The result goes to out while the loop reads points, so the next corner still sees its
        // neighbours where they were.
        out[i] = moved;
        if (trace)
            std::fprintf(trace,
                         "  [%d] Offset: %.6f meters at angle %.2f deg\n      Original: (%.6f,%.6f,%.6f)\n"
                         "      Expanded: (%.6f,%.6f,%.6f)\n",
                         i, d, theta * 180.0 / kPi, points[i].X, points[i].Y, points[i].Z, moved.X, moved.Y,
                         moved.Z);
    }
    if (trace)
    {
        std::fprintf(trace,
                     "\n3D AREA SUMMARY:\n  Input area:  %.6f sq meters\n  Output area: %.6f sq meters\n"
                     "=== ExpandPolygon3D Completed ===\n\n",
                     inputArea, Calculate3DPolygonArea(out.data(), count));
        // Flushed so that the finished report is in the file even if the program stops later.
        std::fflush(trace);
    }
    return out;
}

void ApplyTiltToPanel(std::vector<TGIS_Point3D>& points, double tilt, int index, std::FILE* trace)
{
    if (trace)
        std::fprintf(trace, "Applying %.2f degree tilt to panel %d\n", tilt, index + 1);
    // Without two points there is no edge to turn about; the points stay as they are.
    if (points.size() < 2)
        return;
    // Kept because points 0 and 1 are overwritten before the others are measured against them, and
    // because the trace compares old with new.
    const std::vector<TGIS_Point3D> original = points;
    // The hinge is made level, 5 cm above the higher of its two ends.
    const float h = static_cast<float>(std::max(points[0].Z, points[1].Z) + 0.05);
    TGIS_Point3D b0 = points[0], b1 = points[1];
    b0.Z = b1.Z = h;
    double ux = b1.X - b0.X, uy = b1.Y - b0.Y;
    const double ul = std::sqrt(ux * ux + uy * uy);
    if (ul > 0.0001)
    {
        ux /= ul;
        uy /= ul;
    }
    // v is u turned a quarter to the left in plan: a hinge along (1, 0) gives v = (0, 1). Together
    // they measure a point along the hinge and away from it.
    const double vx = -uy, vy = ux;
    points[0] = b0;
    points[1] = b1;
    // Lay every further point flat at the hinge height, keeping its plan position.
    for (size_t i = 2; i < points.size(); ++i)
    {
        const double wx = original[i].X - original[0].X, wy = original[i].Y - original[0].Y;
        const float a = static_cast<float>(wx * ux + wy * uy);
        const float b = static_cast<float>(wx * vx + wy * vy);
        points[i].X = b0.X + a * ux + b * vx;
        points[i].Y = b0.Y + a * uy + b * vy;
        points[i].Z = h;
    }
    const float t = static_cast<float>(tilt * kPi / 180.0);
    const float cosT = std::cos(t), sinT = std::sin(t);
    // The hinge points 0 and 1 stay put. The others keep their distance a along the hinge, while
    // the distance b away from it shrinks by the cosine and turns into height by the sine: 2 m out
    // at 30 degrees becomes 1.73 m in plan and 1.00 m above the hinge. Points to the right of the
    // hinge direction have a negative b and go down, so the order of the first two points decides
    // which way the panel rises.
    for (size_t i = 2; i < points.size(); ++i)
    {
        const double wx = points[i].X - b0.X, wy = points[i].Y - b0.Y;
        const float b = static_cast<float>(wx * vx + wy * vy);
        const double a = wx * ux + wy * uy;
        points[i].X = b0.X + a * ux + b * cosT * vx;
        points[i].Y = b0.Y + a * uy + b * cosT * vy;
        points[i].Z = h + b * sinT;
    }
    if (trace)
    {
        std::fprintf(trace, "After tilt application:\n");
        for (size_t i = 0; i < points.size(); ++i)
            std::fprintf(
                trace,
                "Point %d: Original (%.4f, %.4f, %.4f) -> Tilted (%.4f, %.4f, %.4f), Z change: %.4f m\n",
                static_cast<int>(i), original[i].X, original[i].Y, original[i].Z, points[i].X, points[i].Y,
                points[i].Z, points[i].Z - original[i].Z);
    }
}

bool IsPointInsideConvexPolygon(const TGIS_Point3D& p, const TGIS_Point3D* polygon, int count)
{
    // Fewer than three corners have no inside.
    if (count < 3)
        return false;
    int expected = 0; // 0 not fixed yet, 1 left (positive), -1 right
    for (int i = 0; i < count; ++i)
    {
        const TGIS_Point3D& a = polygon[i];
        const TGIS_Point3D& b = polygon[(i + 1) % count];
        // Positive when p lies left of the edge from a to b, heights ignored: for a (0,0), b (2,0)
        // and p (1,1) it is 2. Inside a convex polygon the sign is the same for all edges,
        // whichever way the corners run.
        const double c = (b.X - a.X) * (p.Y - a.Y) - (b.Y - a.Y) * (p.X - a.X);
        if (expected == 0)
        {
            // A point on the line of an edge gives nearly 0 and settles no side, so the decision
            // waits for a later edge. Points on the border count as inside for the same reason.
            if (std::fabs(c) > 1e-10)
                expected = c > 0 ? 1 : -1;
        }
        else if ((expected > 0 && c < -1e-10) || (expected < 0 && c > 1e-10))
            return false;
    }
    return true;
}

bool GetJpgSize(const std::string& path, int& width, int& height)
{
    QImageReader reader(QString::fromStdString(path));
    const QSize size = reader.size();
    // An unreadable image has no valid size; width and height then keep the caller's values.
    if (!size.isValid())
        return false;
    width = size.width();
    height = size.height();
    return width > 0 && height > 0;
}

std::string GetCorrectFileExtensionFromImageFile(const std::string& path)
{
    std::FILE* f = KORVELfopen(path, "rb");
    if (!f)
        return ".error";
    // Twelve bytes reach as far as the WebP mark at offset 8, the furthest one checked. A shorter
    // file is reported as an error even if its first bytes would match.
    unsigned char b[12];
    const size_t n = std::fread(b, 1, sizeof b, f);
    std::fclose(f);
    if (n < sizeof b)
        return ".error";
    if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
        return ".jpg";
    if (std::memcmp(b, "\x89PNG\r\n\x1A\n", 8) == 0)
        return ".png";
    if (b[0] == 'B' && b[1] == 'M')
        return ".bmp";
    // The shared start of the GIF87a and GIF89a signatures.
    if (std::memcmp(b, "GIF8", 4) == 0)
        return ".gif";
    // TIFF exists in both byte orders. The signatures contain a zero byte, so they are compared by
    // length and not as strings.
    if (std::memcmp(b, "II\x2A\x00", 4) == 0 || std::memcmp(b, "MM\x00\x2A", 4) == 0)
        return ".tif";
    // RIFF is a container used for other formats such as WAV too, so the type at offset 8 has to
    // match as well.
    if (std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "WEBP", 4) == 0)
        return ".webp";
    // Kept apart from ".error": the file could be read, but its start matches none of the
    // signatures.
    return ".unknown";
}
