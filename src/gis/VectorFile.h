#pragma once
// Checks that a vector file (shapefile, KML, DXF) can be opened by the GIS drivers.

#include <string>

namespace mx::gis
{

// True when the file opens, through the driver its extension names (".shp", ".dxf", ".kml"), as a
// vector data set with at least one layer; false, with error set to a text that names the file
// and the reason, otherwise.
bool canOpenVectorFile(const std::string& path, std::string& error);

} // namespace mx::gis
