#pragma once
// The oblique photo window: the best oblique or drone photo of a clicked point. The window and the
// oblique camera models are not part of the program yet: no photo is known to see any point, so
// nothing is shown.

#include "core/PanelStruct.h"

// Shows the best oblique or drone photo of the point (project coordinates) in the oblique photo
// window; with no camera models loaded nothing is shown.
void StretchOblique(const TGIS_Point3D& point);
