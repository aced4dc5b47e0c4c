#pragma once
// Tilt and azimuth of a roof given by three points, shared by the roof digitizing and the panel
// layout.

#include "core/PanelStruct.h"

// Tilt [deg, 0 flat .. 90 vertical] and azimuth [deg clockwise from north, 0..360) of the plane
// through points[0..2]: the azimuth is the direction in which the upward normal leans, that is
// the direction the roof faces. Below 3 degrees of tilt the azimuth is the first edge's azimuth
// plus 90. Coincident or collinear points give tilt 90 and azimuth 0.
void CalculateOrientation(const TGIS_Point3D* points, double& tilt, double& azimuth);
