#pragma once
// Small geometry on placed panels, in project coordinates [m]: which panel lies under a point,
// nearest corners, distances to and projections onto a panel's roof plane (the plane of its three
// roof points PP), lifts along normals, and SnapTile, which turns two picked points into the
// vector that brings a corner of the first panel onto a corner of the second (or onto the roof).

#include "core/PanelStruct.h"

// Index of the first active panel whose corner parallelogram holds (x, y) in plan, its edges
// widened by GLOBALGAP_DISTANCE; -1 when none. z is not used.
int GetPanelIndexFromCoordinates(double x, double y, double z);

// The corner of p nearest to P in space; of equally near corners the last.
TGIS_Point3D FindClosestCorner(const PANEL& p, const TGIS_Point3D& P);

// Distance in space.
double distancePP(const TGIS_Point3D& P1, const TGIS_Point3D& P2);

// Unsigned distance of PPQ from the plane of p's roof points.
double DistancePanelPointFromRoof(const PANEL& p, const TGIS_Point3D& PPQ);

// point dropped onto the plane of the panel's roof points and moved lift [m] along that plane's
// unit normal, whose sense follows the order of the three points (not turned upward).
TGIS_Point3D LiftPointAlongPanelNormal(const PANEL& panel, const TGIS_Point3D& point, double lift);

// (point.X, point.Y, height of the reference panel's roof plane there); PP[0]'s height for a
// vertical plane.
TGIS_Point3D ProjectPointToRoof(const TGIS_Point3D& point, const PANEL& referencePanel);

// Lift [m] times the upward unit Newell normal of the polygon P (a closing point that repeats the
// first is ignored); the zero vector for fewer than 3 points or a degenerate polygon.
TGIS_Point3D LiftPointAlongPolygonNormal(const TGIS_Point3D* P, int npoints, double Lift);

// Point count without a last point that repeats the first in plan.
int EffectiveCountXY(const TGIS_Point3D* P, int n);
bool PointsCloseXY(const TGIS_Point3D& a, const TGIS_Point3D& b, double eps);
// Negates the vector when nz < 0.
void ForceUpward(double& nx, double& ny, double& nz);

// Plan intersection of the segments p1-p2 and p3-p4 when their heights there agree within 0.1 m.
bool LineSegmentIntersection3D(const TGIS_Point3D& p1, const TGIS_Point3D& p2, const TGIS_Point3D& p3,
                               const TGIS_Point3D& p4, TGIS_Point3D& intersection);

// The move vector for the panel under P1: from its corner nearest P1 to the nearest corner of the
// panel under P2, or, with no panel there, to the point above P2 that stands as far from the first
// panel's roof plane as the corner does (horizontal on a flat roof). Sets GlobalSnapped and marks the corners
// with sphere markers. The zero vector when no panel lies under P1.
TGIS_Point3D SnapTile(const TGIS_Point3D& P1, const TGIS_Point3D& P2);

namespace mx::panels
{

// The unit normal of the plane of p's roof points (cross product of PP1 - PP0 and PP2 - PP0),
// left unnormalised when it is shorter than 0.0001.
TGIS_Point3D roofPlaneNormal(const PANEL& p);

// The unit normal of the panel's corners ((LR - LL) x (UL - LL)), turned upward; straight up for
// degenerate corners.
TGIS_Point3D upwardCornerNormal(const PANEL& p);

} // namespace mx::panels
