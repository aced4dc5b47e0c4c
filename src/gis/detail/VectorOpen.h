#pragma once
// For the GIS library's own code only: opens a vector file for reading through the one driver its
// extension names. Included only by src/gis/*.cpp.

#include <string>

class GDALDataset;

namespace mx::gis::detail
{

// Opens the local file at path read-only through the driver of its extension (".shp", ".dxf",
// ".kml", any case) alone; a path on the drivers' virtual or network file systems, a folder and a
// file of another kind are refused. nullptr, with error set to a text that names the file and the
// reason, on refusal or failure; the caller closes the data set with GDALClose.
GDALDataset* openVectorFile(const std::string& path, std::string& error);

} // namespace mx::gis::detail
