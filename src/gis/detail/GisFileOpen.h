#pragma once
// For the GIS library's own code only: the one place where a file is opened through the GIS
// drivers. Included only by src/gis/*.cpp.

#include <initializer_list>
#include <optional>
#include <string>

class GDALDataset;

namespace mx::gis::detail
{

// The drivers a reader may name: vector (shapefile, DXF, KML) and raster (GeoTIFF, JPEG 2000).
enum class GisDriver
{
    Shapefile,
    Dxf,
    Kml,
    GeoTiff,
    Jpeg2000,
};

// Registers the drivers once for the process; every use of a driver comes after it.
void registerGisDrivers();

// The driver that the file's extension stands for (".shp", ".dxf", ".kml", ".tif", ".tiff",
// ".jp2"; any case); nullopt for any other extension.
std::optional<GisDriver> driverForExtension(const std::string& path);

// The vector driver that the file's extension stands for (".shp", ".dxf", ".kml"); nullopt, with
// error set to a text for the user, for any other file.
std::optional<GisDriver> vectorDriverFor(const std::string& path, std::string& error);

// Opens the local file at path read-only through the named drivers only. A path on the drivers'
// virtual or network file systems ("/vsi...", "http://..."), a folder, a device, a file that none
// of the named drivers reads and a file whose set holds a pipe or a device (a ".dbf", ".prj",
// ".aux.xml" ... of the same name, which the driver would read and wait on for ever) are refused,
// so a file whose content names other files or web addresses (a virtual data set under a ".shp"
// name) is never followed. nullptr, with error set to
// a text that names the file and the reason, on refusal or failure; the caller closes the data
// set with GDALClose.
GDALDataset* openGisFile(const std::string& path, std::initializer_list<GisDriver> drivers,
                         std::string& error);

} // namespace mx::gis::detail
