#pragma once
// Roof planes and volumes: a digitized roof outline replaced by a clean plane (least-squares,
// forced horizontal, or a given tiled slope) lifted a little above the mesh, plan areas, and a
// closed solid joined from two planes and written as a Wavefront OBJ text file.

#include "core/PanelStruct.h"

#include <string>
#include <vector>

// Copies count points into the plane. False, with error set (the limit named) and the plane
// unchanged, when count is negative or above MAX_PLANE_POINTS.
bool setPlanePoints(PLANE& plane, const TGIS_Point3D* points, int count, std::string& error);

// The outline of p replaced by a plane lifted by lift [m] along the plane's upward normal; the
// result's Npoints is 0 when the points are collinear (or fewer than three) or the user cancels.
// With ROOF = 1 the fit is checked: clicks more than 0.2 m off the plane ask "Use flat roof?"
// (Yes: a horizontal plane at the height of the last point), and a nearly level four-point
// outline over a texture narrower than 4200 pixels asks for a tiled slope. Sets
// useHorizontalPlane and TilesSlopeDegrees; traces into the model's "_Flatpanel.log".
PLANE FlatPlane(const PLANE* p, float lift);

// Plan area [m2] of the plane's outline (a closing duplicate left out); 0 below 3 points.
double CalculatePlaneArea(const PLANE* plane);

// The point with the Z of the plane's vertex nearest to it in plan (the first of equally near
// ones); the point unchanged when the plane has no points.
TGIS_Point3D ProjectPoint(const PLANE* plane, const TGIS_Point3D& point);

// The solid between the large plane (bottom) and the small one (top): one four-point wall per
// edge of the top, down to the bottom's nearest vertices.
VOLUME CreateVolumeByProjection(const PLANE* large, const PLANE* small);

// Flattens both planes (lift 0), puts the smaller one on top and writes the solid with
// ExportToOBJ. written tells whether the file was written (error set when not).
VOLUME CreateVolumeAndExport(const PLANE* p1, const PLANE* p2, const std::string& path, bool& written,
                             std::string& error);

// Writes the volume as OBJ text (top, bottom reversed, walls). False, with error set and any
// earlier file unchanged, when it cannot be written.
bool ExportToOBJ(const VOLUME* volume, const std::string& path, std::string& error);

// Releases the walls of the volume.
void FreeVolume(VOLUME* volume);

namespace mx::measure
{

// "Combine planes": the first polygon of each of the first two shapefiles becomes a plane, and the
// solid joining them is written as OBJ beside the first file, named after both files
// ("a_b.obj"). outputPath receives that name. False, with error set (text for the user), for
// fewer than two files, a file that is no polygon shapefile, a polygon of more than 20 points, a
// failed plane fit or a failed write.
bool combinePlanes(const std::vector<std::string>& shapefiles, std::string& outputPath, std::string& error);

} // namespace mx::measure
