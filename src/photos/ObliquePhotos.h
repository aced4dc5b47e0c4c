#pragma once
// The oblique photo search of a clicked point: the photos that see it. The oblique camera models
// are not part of this library yet, so no photo is known to see any point: the search finds none.

#include "core/PanelStruct.h"

#include <string>
#include <vector>

// The oblique photos that see the point (project coordinates) without obstruction: the header
// "Distance,Res (cm/pix) ,Image", then one "%8.2f %8.2f    %s" line per photo (distance [m],
// ground resolution [cm/pixel], image name).
std::vector<std::string> CountRelevantObliques(const TGIS_Point3D& point);
