#pragma once
// The photo look-ups of a clicked point: the best oblique or drone photo that sees it, and the
// list of oblique photos that see it. The oblique camera models and their window are not part
// of this library yet, so no photo is known to see any point: the look-ups find none.

#include "core/PanelStruct.h"

#include <string>
#include <vector>

// Shows the best oblique or drone photo of the point (project coordinates) in the oblique photo
// window; with no camera models loaded nothing is shown.
void StretchOblique(const TGIS_Point3D& point);

// The oblique photos that see the point (project coordinates) without obstruction: the header
// "Distance,Res (cm/pix) ,Image", then one "%8.2f %8.2f    %s" line per photo (distance [m],
// ground resolution [cm/pixel], image name).
std::vector<std::string> CountRelevantObliques(const TGIS_Point3D& point);
