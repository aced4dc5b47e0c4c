/*
 * Supplies the geometry behind picking, lifting and snapping panels. The roof under a panel is the
 * plane through its points PP[0] to PP[2], while hit tests use the outline in Corners, seen from
 * above. SnapTile brings these together: it finds the panels under two picked points, chooses a
 * corner and a target, and returns the translation between them without moving anything itself.
 * Its side effects are the snap markers, the GlobalSnapped flags and the log.
 */
#include "panels/PanelGeometry.h"

#include "core/PanelStore.h"
#include "panels/PanelOverlays.h"
#include "panels/PanelsState.h"
#include "core/Geometry.h"
#include "core/VectorMath.h"
#include "shell/ModelState.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{

using mx::core::toPoint3D;
using mx::core::toVector;
using mx::core::Vector3;

// The vector from b to a.
Vector3 sub(const TGIS_Point3D& a, const TGIS_Point3D& b)
{
    return toVector(a) - toVector(b);
}

void log(const char* text)
{
    if (SunGlobalLogfile)
        std::fputs(text, SunGlobalLogfile);
}

// Colours of the snap markers (0x00BBGGRR).
constexpr TColor kMovingCorner = 0x00FFFF; // yellow
constexpr TColor kTargetCorner = 0x00FF00; // green
constexpr TColor kTargetRoof = 0xFF0000;   // blue
constexpr double kSnapMarker_m = 0.2;
// SnapTile treats a roof as flat when its three plane points differ in height by less than this.
constexpr double kFlatRoofVariation_m = 0.05;

} // namespace

namespace mx::panels
{

// Which side the normal points to depends on the order of the PP points; callers that need an
// upward one have to turn it themselves.
TGIS_Point3D roofPlaneNormal(const PANEL& p)
{
    const Vector3 n = cross(sub(p.PP[1], p.PP[0]), sub(p.PP[2], p.PP[0]));
    return toPoint3D(mx::core::normalized(n, n, 0.0001));
}

TGIS_Point3D upwardCornerNormal(const PANEL& p)
{
    // With corners running anticlockwise seen from above, this product points down (y cross x is
    // -z), and ForceUpward turns it over; with clockwise corners it is left as it is.
    TGIS_Point3D n = toPoint3D(mx::core::normalized(
        cross(sub(p.Corners[3], p.Corners[0]), sub(p.Corners[1], p.Corners[0])), {0, 0, 1}, 1e-9));
    ForceUpward(n.X, n.Y, n.Z);
    return n;
}

} // namespace mx::panels

// Works in plan only, so height plays no part. Inactive panels are skipped, and where panels
// overlap the first one in the store wins.
int GetPanelIndexFromCoordinates(double x, double y, double /*z*/)
{
    const double tolerance = GLOBALGAP_DISTANCE;
    for (int i = 0; i < NumPanelsCreated; ++i)
    {
        const PANEL& p = panels[i];
        if (!p.Active)
            continue;
        const TGIS_Point3D& ll = p.Corners[0];
        const double e1x = p.Corners[1].X - ll.X, e1y = p.Corners[1].Y - ll.Y;
        const double e2x = p.Corners[3].X - ll.X, e2y = p.Corners[3].Y - ll.Y;
        const double dx = x - ll.X, dy = y - ll.Y;
        const double L1 = e1x * e1x + e1y * e1y, L2 = e2x * e2x + e2y * e2y;
        // An edge with no length in plan, as on a vertical panel, would lead to a division by zero
        // below.
        if (L1 < 1e-10 || L2 < 1e-10)
            continue;
        // Positions along the two edges from corner 0, each running from 0 to 1 inside the panel.
        // The two projections are independent only if the edges meet at right angles in plan.
        const double s = (dx * e1x + dy * e1y) / L1, u = (dx * e2x + dy * e2y) / L2;
        // The tolerance is a length and has to become a fraction of each edge: 0.02 on a 2 m edge
        // is 0.01, so s may run from -0.01 to 1.01.
        const double t1 = tolerance / std::sqrt(L1), t2 = tolerance / std::sqrt(L2);
        if (s >= -t1 && s <= 1 + t1 && u >= -t2 && u <= 1 + t2)
            return i;
    }
    return -1;
}

TGIS_Point3D FindClosestCorner(const PANEL& p, const TGIS_Point3D& P)
{
    TGIS_Point3D best = p.Corners[0];
    double bestDistance = distancePP(p.Corners[0], P);
    for (int k = 1; k < 4; ++k)
    {
        const double d = distancePP(p.Corners[k], P);
        // On a tie the corner with the higher index is taken.
        if (d <= bestDistance)
        {
            bestDistance = d;
            best = p.Corners[k];
        }
    }
    return best;
}

double distancePP(const TGIS_Point3D& P1, const TGIS_Point3D& P2)
{
    return distance(P1.X, P1.Y, P1.Z, P2.X, P2.Y, P2.Z);
}

double DistancePanelPointFromRoof(const PANEL& p, const TGIS_Point3D& PPQ)
{
    // The absolute value drops the side, so the result does not tell whether the point is above or
    // below the roof.
    return std::fabs(dot(toVector(mx::panels::roofPlaneNormal(p)), sub(PPQ, p.PP[0])));
}

TGIS_Point3D LiftPointAlongPanelNormal(const PANEL& panel, const TGIS_Point3D& point, double lift)
{
    const TGIS_Point3D n = mx::panels::roofPlaneNormal(panel);
    const double s = dot(toVector(n), sub(point, panel.PP[0]));
    // Taking away s * n drops the point onto the plane, and lift then sets its new distance. On a
    // level roof with an upward normal, a point 0.3 above it with a lift of 0.1 ends 0.1 above,
    // not 0.4.
    return {point.X - s * n.X + lift * n.X, point.Y - s * n.Y + lift * n.Y, point.Z - s * n.Z + lift * n.Z,
            0};
}

TGIS_Point3D ProjectPointToRoof(const TGIS_Point3D& point, const PANEL& referencePanel)
{
    const TGIS_Point3D n = mx::panels::roofPlaneNormal(referencePanel);
    const TGIS_Point3D& p0 = referencePanel.PP[0];
    double z = p0.Z;
    // Solves the plane equation for z and keeps X and Y, so the point moves vertically and not
    // along the normal. A near-vertical plane has no single height there, and PP[0]'s is used.
    if (std::fabs(n.Z) > 0.0001)
        z = p0.Z - (n.X * (point.X - p0.X) + n.Y * (point.Y - p0.Y)) / n.Z;
    return {point.X, point.Y, z, 0};
}

bool PointsCloseXY(const TGIS_Point3D& a, const TGIS_Point3D& b, double eps)
{
    return std::fabs(a.X - b.X) <= eps && std::fabs(a.Y - b.Y) <= eps;
}

int EffectiveCountXY(const TGIS_Point3D* P, int n)
{
    if (!P || n < 3)
        return n;
    // A closed ring repeats its first point at the end, and that duplicate is not counted: five
    // points with equal ends give 4. If fewer than 3 would remain, n is returned unchanged.
    const int c = PointsCloseXY(P[0], P[n - 1], 1e-9) ? n - 1 : n;
    return c >= 3 ? c : n;
}

void ForceUpward(double& nx, double& ny, double& nz)
{
    // All three components change sign together, which keeps the vector on its line; a horizontal
    // vector is left alone.
    if (nz < 0)
    {
        nx = -nx;
        ny = -ny;
        nz = -nz;
    }
}

// Returns the offset to add to a point, not a lifted point. Too few points or a polygon without
// area give a zero offset.
TGIS_Point3D LiftPointAlongPolygonNormal(const TGIS_Point3D* P, int npoints, double Lift)
{
    const int count = EffectiveCountXY(P, npoints);
    if (!P || count < 3)
    {
        if (SunGlobalLogfile)
            std::fprintf(SunGlobalLogfile,
                         "LiftPointAlongPolygonNormal: Insufficient points (%d effective)\n", count);
        return {};
    }
    std::vector<Vector3> polygon;
    for (int i = 0; i < count; ++i)
        polygon.push_back(toVector(P[i]));
    // Newell's method sums over all edges, so it copes with collinear leading points and slightly
    // uneven polygons, where a product of two edges could fail.
    const Vector3 newell = mx::core::newellVector(polygon);
    double nx = newell.x, ny = newell.y, nz = newell.z;
    const double m = length(newell);
    // Written as a negated comparison so that a NaN length is rejected as well.
    if (!(m >= 1e-10))
    {
        if (SunGlobalLogfile)
            std::fprintf(SunGlobalLogfile, "LiftPointAlongPolygonNormal: Degenerate normal (mag=%.12f)\n", m);
        return {};
    }
    nx /= m;
    ny /= m;
    nz /= m;
    ForceUpward(nx, ny, nz);
    if (SunGlobalLogfile && (std::fabs(nx) > 0.1 || std::fabs(ny) > 0.1))
        std::fprintf(SunGlobalLogfile, "LiftPointAlongPolygonNormal: %d points, normal %.4f %.4f %.4f, %s\n",
                     count, nx, ny, nz, std::fabs(nz) < 0.9 ? "significantly tilted" : "nearly horizontal");
    return {Lift * nx, Lift * ny, Lift * nz, 0};
}

bool LineSegmentIntersection3D(const TGIS_Point3D& p1, const TGIS_Point3D& p2, const TGIS_Point3D& p3,
                               const TGIS_Point3D& p4, TGIS_Point3D& intersection)
{
    // Zero for lines parallel in plan; these count as not crossing, even when they lie on each
    // other.
    const double den = (p1.X - p2.X) * (p3.Y - p4.Y) - (p1.Y - p2.Y) * (p3.X - p4.X);
    if (std::fabs(den) < 1e-10)
        return false;
    const double t = ((p1.X - p3.X) * (p3.Y - p4.Y) - (p1.Y - p3.Y) * (p3.X - p4.X)) / den;
    const double u = -((p1.X - p2.X) * (p1.Y - p3.Y) - (p1.Y - p2.Y) * (p1.X - p3.X)) / den;
    // t belongs to p1-p2 and u to p3-p4; touching at an end point counts as crossing.
    if (t < 0 || t > 1 || u < 0 || u > 1)
        return false;
    const double z1 = p1.Z + t * (p2.Z - p1.Z), z2 = p3.Z + u * (p4.Z - p3.Z);
    // Segments that cross in plan may still pass above one another. Up to 0.1 of height difference
    // is accepted and averaged: 5.00 and 5.06 give 5.03. The output is written only on success.
    if (std::fabs(z1 - z2) > 0.1)
        return false;
    intersection.X = p1.X + t * (p2.X - p1.X);
    intersection.Y = p1.Y + t * (p2.Y - p1.Y);
    intersection.Z = 0.5 * (z1 + z2);
    return true;
}

TGIS_Point3D SnapTile(const TGIS_Point3D& P1, const TGIS_Point3D& P2)
{
    // Cleared first, so an early return leaves both flags at 0. The first then stands for a corner
    // found on the moving panel, the second for a corner found at the target.
    GlobalSnapped[0] = GlobalSnapped[1] = 0;
    const int i1 = GetPanelIndexFromCoordinates(P1.X, P1.Y, P1.Z);
    const int i2 = GetPanelIndexFromCoordinates(P2.X, P2.Y, P2.Z);
    log("SnapTile SIMPLIFIED:\n");
    if (i1 < 0)
    {
        log(" ERROR: P1 not in any panel\n");
        return {};
    }
    const PANEL& moving = panels[i1];
    const TGIS_Point3D c1 = FindClosestCorner(moving, P1);
    mx::panels::addSnapMarker(c1, kSnapMarker_m, kMovingCorner);
    GlobalSnapped[0] = 1;
    TGIS_Point3D target;
    if (i2 >= 0)
    {
        target = FindClosestCorner(panels[i2], P2);
        mx::panels::addSnapMarker(target, kSnapMarker_m, kTargetCorner);
        GlobalSnapped[1] = 1;
    }
    else
    {
        // The corner keeps its distance from the roof plane: that distance h, measured along the
        // plane's normal, stands h / |nz| above the plane vertically.
        const double h = DistancePanelPointFromRoof(moving, c1);
        const double nz = std::fabs(mx::panels::roofPlaneNormal(moving).Z);
        // At a roof tilt of 60 degrees nz is 0.5, so a corner 0.1 off the plane has to stand 0.2
        // above it vertically.
        target = {P2.X, P2.Y, ProjectPointToRoof(P2, moving).Z + (nz > 0.0001 ? h / nz : h), 0};
        mx::panels::addSnapMarker(P2, kSnapMarker_m, kTargetRoof);
    }
    TGIS_Point3D v = toPoint3D(sub(target, c1));
    const double zMax = std::max({moving.PP[0].Z, moving.PP[1].Z, moving.PP[2].Z});
    const double zMin = std::min({moving.PP[0].Z, moving.PP[1].Z, moving.PP[2].Z});
    const bool flat = zMax - zMin < kFlatRoofVariation_m;
    // On a flat roof the panel keeps its height, so small differences between the roof points do
    // not creep into the move. Snapping to another panel's corner keeps the height difference.
    if (flat && i2 < 0)
        v.Z = 0;
    if (SunGlobalLogfile)
        std::fprintf(
            SunGlobalLogfile,
            "  P1 %.3f %.3f %.3f in %d, P2 %.3f %.3f %.3f in %d\n  corner %.3f %.3f %.3f, target %.3f "
            "%.3f %.3f\n  roof variation %.0f mm%s\n  vector %.4f %.4f %.4f\nSnapTile SIMPLIFIED END\n\n",
            P1.X, P1.Y, P1.Z, i1, P2.X, P2.Y, P2.Z, i2, c1.X, c1.Y, c1.Z, target.X, target.Y, target.Z,
            (zMax - zMin) * 1000.0, flat && i2 < 0 ? " (flat: horizontal move)" : "", v.X, v.Y, v.Z);
    return v;
}
