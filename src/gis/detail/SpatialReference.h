#pragma once
// For the GIS library's own code only: the OGR object behind a coordinate system, so vector
// layers can be given the model's system. Included only by src/gis/*.cpp.

#include "gis/CoordinateSystem.h"

namespace mx::gis::detail
{

// The system's OGR spatial reference (traditional GIS axis order); nullptr when cs is empty.
const OGRSpatialReference* spatialReferenceOf(const CoordinateSystem& cs);

} // namespace mx::gis::detail
