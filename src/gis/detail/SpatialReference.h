#pragma once
// For the GIS library's own code only: the OGR object behind a coordinate system, so vector
// layers can be given the model's system. Included only by src/gis/*.cpp.

#include "gis/CoordinateSystem.h"

namespace mx::gis::detail
{

// Switches PROJ's network access off for the whole process (once; every later call does
// nothing). Made before any coordinate system or GIS file is used.
void keepProjOffline();

// The system's OGR spatial reference (traditional GIS axis order); nullptr when cs is empty.
const OGRSpatialReference* spatialReferenceOf(const CoordinateSystem& cs);

} // namespace mx::gis::detail
