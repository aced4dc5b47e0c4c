#pragma once
// Plane and space geometry shared by the cameras, measurements, photo searches, panel layout and
// geocoding. Stateless free functions; they work the same on project and on engine coordinates.
//
// Axes: x east, y north, z up. Azimuths are degrees clockwise from north (+y) in [0, 360); polar
// angles are degrees counter-clockwise from +x. Angles passed in are degrees. Where a value is a
// float, that step is computed in single precision too. Degenerate input gives fixed values, never
// an error or a dialog.

#include "core/PanelStruct.h"

// ---- Distances and azimuths ------------------------------------------------------------------

// Euclidean distance in the plane.
double distance(double x1, double y1, double x2, double y2);
// Euclidean distance in space.
double distance(double x1, double y1, double z1, double x2, double y2, double z2);

// Azimuth of P1->P2 [deg, 0..360); 0 for identical points.
double azimD(double x1, double y1, double x2, double y2);

// Azimuth of org->(X, Y, Z) [deg, 0..360), in single precision; 0 when the two points coincide in
// plan. Incl gets the elevation angle [deg] as atan(dz / (horizontal distance + 0.01)), so a point
// straight above or below stays finite.
float AzimuthFromXYZ(double xorg, double yorg, double zorg, double X, double Y, double Z, double& Incl);

// Azimuth [deg] of the camera axis of a photo given by omega, phi, kappa [deg], taken from the
// axis point 10 units below the camera (a zero offset component counts as 1). Incl gets the axis
// elevation [deg], negative because the axis looks down.
float AzimuthFromOPK(double xorg, double yorg, double zorg, double omegaIn, double phiIn, double kappaIn,
                     double& Incl);

// The camera axis of a photo (omega, phi, kappa [deg], image vector (0, 0, fpc)) scaled to one
// unit of height: (X, Y, Z) is the point on the axis one unit above or below the camera, in the
// direction the rotated image vector points. Returns the distance from the camera to that point;
// a horizontal axis, which never changes height, gives the camera point and 0. Rotation matrix M
// of Wolf & Dewitt, "Elements of Photogrammetry", ch. 10 (omega and phi negated on entry).
double XYZFromOPK(double xorg, double yorg, double zorg, double omegaIn, double phiIn, double kappaIn,
                  double fpc, double& X, double& Y, double& Z);

// The point at dist from (x0, y0) along the azimuth azDeg [deg].
void DAzim(double x0, double y0, float dist, float azDeg, double& xx, double& yy);

// ---- Points on and beside a line ---------------------------------------------------------------

// The point dd along P1->P2 from P1 (negative dd: before P1). False, outputs untouched, when P1 and
// P2 coincide or dd passes P2.
bool interpolate(double x1, double y1, double z1, double x2, double y2, double z2, double dd, double& x0,
                 double& y0, double& z0);
// The point dd along P1->P2 from P1; unlike the 3D form it goes on beyond P2. False, outputs
// untouched, when P1 and P2 coincide.
bool interpolate(double x1, double y1, double x2, double y2, double dd, double& x0, double& y0);

// The point dd beyond P2 on the line P1->P2. False, outputs untouched, when P1 and P2 coincide.
bool extrapolate(double x1, double y1, double x2, double y2, double dd, double& x0, double& y0);
bool extrapolate(double x1, double y1, double z1, double x2, double y2, double z2, double dd, double& x0,
                 double& y0, double& z0);

// Foot (x0, y0) of the perpendicular from P3 onto the line P1P2; returns its distance from P3.
// A degenerate line (P1 = P2) gives the foot P1 and -99999.0.
double x3y3dd(double x1, double y1, double x2, double y2, double x3, double y3, double& x0, double& y0);

// The point at distance d from P2, square to P1->P2 on its right-hand side (negative d: left).
// P1 when P1 = P2.
void x3y3dDouble(double x1, double y1, double x2, double y2, double d, double& x3, double& y3);

// -1 when rr lies below both bounds, 1 when above both, 0 otherwise (a bound itself gives 0). The
// bounds may come in either order.
int limit(double r1, double rr, double r2);

// ---- Angles ---------------------------------------------------------------------------------------

// The smaller angle between two azimuths [deg, 0..180 for azimuths in 0..360]; order-free.
float GetAngleBetweenAzimuths(float Az1, float Az2);

// Polar angle of (x, y) [deg counter-clockwise from +x, 0..360); -1.0 for (0, 0). Degrees are
// taken as 180 / 3.1415926 per radian, so results differ from exact by about 2e-8 relative.
double polaranglej(double x, double y);

// Signed angle at A from the direction A->org to A->dest [deg, -180..180]; 180 when org or dest
// lies on A.
double signedanglej(double ax, double ay, double orgx, double orgy, double destx, double desty);

// Winding test of (x0, y0) against the closed vertex list xp, yp (np entries, the last equal to the
// first): 0 inside, 1 outside, -1 on an edge or a vertex.
int inpolygon(const double* xp, const double* yp, int np, double x0, double y0);

// Angle between two 3D vectors [deg]; cross_product gets (v1 x v2) / (|v1| |v2|). A near-zero
// vector gives 0 and leaves cross_product untouched.
float anglev1v2(const double* v1, const double* v2, double* cross_product);

// Angle at A between A->org and A->dest [deg]; 0 when either is shorter than 0.1.
double Angle3D(double ax, double ay, double az, double orgx, double orgy, double orgz, double destx,
               double desty, double destz);

// Height at (x0, y0) of the plane through three points; -9999.0 when they are collinear in plan.
double zx3y3T(double x1, double y1, double z1, double x2, double y2, double z2, double x3, double y3,
              double z3, double x0, double y0);

// ---- Polygons (x and y only unless said otherwise) ------------------------------------------------
// Winding, orientation and area as in Dan Sunday, "Practical Geometry Algorithms" (2021), chapters
// on area and orientation of polygons. Routines that close the polygon set V[n] = V[0], so V must
// hold n + 1 entries.

// Positive when P2 lies left of the line P0->P1, 0 on it, negative right of it (twice the signed
// triangle area).
double isLeft(MyPoint P0, MyPoint P1, MyPoint P2);
// Positive for a counter-clockwise triangle.
double orientation2D_Triangle(MyPoint V0, MyPoint V1, MyPoint V2);
// Signed area of a triangle (positive counter-clockwise).
double area2D_Triangle(MyPoint V0, MyPoint V1, MyPoint V2);
// Positive for a counter-clockwise simple polygon of n vertices, negative clockwise; taken at its
// lowest (then rightmost) vertex.
double orientation2D_Polygon(int n, const MyPoint* V);
// Area of a simple polygon of n vertices (always >= 0); 0 when n < 3. Writes V[n] = V[0].
double area2D_Polygon(int n, MyPoint* V);
// Area of a planar polygon in space (always >= 0); 0 when n <= 2. Writes V[n] = V[0].
double area3D_Polygon(int n, MyPoint* V);

// ---- Vectors and frames ------------------------------------------------------------------------------

// Scales v[0..2] to unit length; a zero vector becomes (0, 0, 1).
void normalize3D(double* v);
// out = v1 x v2, normalised (a zero product becomes (0, 0, 1)).
void normcrossprod3D(const double* v1, const double* v2, double* out);

// A point of a y-up frame into the engine's z-up frame: (x, -z, y).
void OGL2DLL(double x, double y, double z, double& X, double& Y, double& Z);
// A point of the engine's z-up frame into a y-up frame: (x, z, -y).
void DLL2OGL(double x, double y, double z, double& X, double& Y, double& Z);
