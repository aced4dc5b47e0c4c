#pragma once
// The roof polygon model: a roof outline written as a small Collada 1.4.1 file holding one
// triangulated, semi-transparent coloured surface with the roof's data in a node extra, and
// added to the scene. The triangulation clips ears on the outline's dominant-axis projection and
// falls back to a triangle fan.

#include "core/PanelStruct.h"

#include <cstdio>
#include <string>
#include <vector>

// Writes the outline (project coordinates) to path and adds the file to the scene. A tilt above
// 0 [deg] first turns the outline about its first edge; a closing duplicate point is dropped.
// opacity [%] becomes the Collada transparency opacity / 100; area [m2] and tilt go into the node
// data. False, with error set and nothing added to the scene, when fewer than three distinct
// points remain or the file cannot be written (an earlier file stays as it was). Traces into the
// comprehensive log when it is open.
bool CreatePolygonDAE(const std::string& path, const TGIS_Point3D* points, int count, int opacity,
                      TColor colour, double tilt, float area, std::string& error);

namespace mx::measure
{

// The file of CreatePolygonDAE alone: written, not added to the scene.
bool writePolygonDAE(const std::string& path, const TGIS_Point3D* points, int count, int opacity,
                     TColor colour, double tilt, float area, std::string& error);

// Adds a model file beside the open model as File > "Add model(s)" adds it (its shift, the list
// of imported files), then draws; false when the file could not be read.
bool addModelToScene(const std::string& path);

} // namespace mx::measure

// Triangles of the outline as vertex indices, three per triangle, at most maxTris triangles,
// appended to indices. Returns the number written; 0 below 3 points.
int TriangulatePolygon2D(const TGIS_Point3D* points, int n, std::vector<int>& indices, int maxTris,
                         std::FILE* trace);

// The outline projected onto the plane of its dominant normal axis: (Y, Z) for X, (X, Z) for Y,
// else (X, Y); ties go to the earlier axis.
void ProjectTo2D_DominantAxis(const TGIS_Point3D* points, int count, std::vector<double>& U,
                              std::vector<double>& V);
// Half the cyclic sum of U_i V_{i+1} - U_{i+1} V_i: positive counter-clockwise.
double SignedArea2D(const std::vector<double>& U, const std::vector<double>& V, int count);
// True when a -> b -> c turns left by more than 1e-15 (a convex corner of a counter-clockwise ring).
bool IsConvexCornerCCW(int a, int b, int c, const std::vector<double>& U, const std::vector<double>& V);
// True when (px, py) lies in the triangle or on its edges.
bool PointInTri2D(double px, double py, double ax, double ay, double bx, double by, double cx, double cy);
// Newell's sums of the outline, not normalised.
void ComputeNormal_Newell(const TGIS_Point3D* points, int count, double& nx, double& ny, double& nz);
