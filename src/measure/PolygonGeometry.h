#pragma once
// Geometry of roof outlines and other 3D polygons (project coordinates, metres, X east, Y north,
// Z up): area and normal, the outward offset of an outline in its own plane, the rotation of an
// outline about its first edge, a convex point-in-polygon test, and two picture-file helpers.
// The roof's tilt and azimuth are core/RoofOrientation.h's CalculateOrientation.

#include "core/PanelStruct.h"
#include "core/RoofOrientation.h"

#include <cstdio>
#include <string>
#include <vector>

// Area [m2] of a 3D polygon as a fan of triangles around the mean of its points (every triangle
// counts positively, so a polygon whose mean lies outside it reads too large); 0 below 3 points.
double Calculate3DPolygonArea(const TGIS_Point3D* points, int count);

// Unit normal of a 3D polygon by Newell's sums (counter-clockwise seen from above gives +Z);
// (0, 0, 0) below 3 points.
void Calculate3DPolygonNormal(const TGIS_Point3D* points, int count, double& nx, double& ny, double& nz);

// The outline moved outward by 3.0 m in its own plane: each vertex moves along the bisector of
// its two edge normals by 3.0 / sin(theta / 2), theta the angle between those normals (3.0 m when
// that sine is 0.01 or less). Below 3 points an unchanged copy. Trace lines go to trace when it is
// not null. The offset argument is accepted for the callers; the offset is always 3.0 m.
std::vector<TGIS_Point3D> ExpandPolygon3D(const TGIS_Point3D* points, int count, float offset,
                                          std::FILE* trace);

// Rotates the outline in place about its first edge, laid at max(P0.Z, P1.Z) + 0.05: points left
// of P0->P1 rise by tilt [deg], points right of it sink; tilt 0 lays the outline flat at that
// height. Trace lines go to trace when it is not null.
void ApplyTiltToPanel(std::vector<TGIS_Point3D>& points, double tilt, int index, std::FILE* trace);

// True when point lies inside the convex polygon or on its edge, in plan; false below 3 points.
bool IsPointInsideConvexPolygon(const TGIS_Point3D& point, const TGIS_Point3D* polygon, int count);

// Width and height [px] of a picture file; false when it cannot be read or has no size.
bool GetJpgSize(const std::string& path, int& width, int& height);

// The extension the picture's first bytes name (".jpg", ".png", ".bmp", ".gif", ".tif",
// ".webp"), ".unknown" for other content and ".error" for a missing file or one under 12 bytes.
std::string GetCorrectFileExtensionFromImageFile(const std::string& path);
