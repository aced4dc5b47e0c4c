#pragma once
// The vector-layer operations the photo subsystem offers the whole program: the layer name of a
// file path, writing a layer as a shapefile, DXF or STL file with its style file in the model's
// coordinate system, copying one layer into another, and merging several vector files into one.

#include "gis/VectorLayer.h"
#include "photos/GisWorkArea.h"

#include <string>
#include <vector>

// The layer name of a file path or name ("\", "/" and ":" end a folder):
// - a name beginning with "Drone_" stays as it is;
// - a footprint file "slantorslantor.shp" (any case) below a "SEPARATED-DRONE" folder gives
//   "Drone_" and the folders between them ("...\SEPARATED-DRONE\A\B\slantorslantor.shp" gives
//   "Drone_A\B");
// - any other footprint file gives the whole path with "." as "$", "\" and "/" as "#" and ":" as
//   "!", so each footprint file of a set gets a name of its own;
// - anything else gives its file name, extension kept.
std::string StripPoints(const std::string& path);

// A new, empty vector layer in the work area (the program passes GIS_TMP), named StripPoints(name)
// and in the system of the model's EPSG code (none when the code is unknown). A layer made before
// under that name is removed first. The work area owns the layer; callers add their fields, shapes
// and style and write it with SaveLayer.
mx::gis::VectorLayer& GenNewLayer(mx::photos::GisWorkArea& viewer, const std::string& name);

// Writes layer to path as the format the extension names (".shp", ".dxf", ".stl"; any case),
// labelled with the model's coordinate system GlobalCS, with its style file beside it (SaveParams).
// False, with error set and no file changed, for another extension or when a file cannot be
// written.
bool SaveLayer(const mx::gis::VectorLayer& layer, const std::string& path, std::string& error);

// Writes the layer's style to the style file of path: path + ".ttkstyle" when that file exists,
// else path + ".ini". False, with error set, when it cannot be written.
bool SaveParams(const mx::gis::VectorLayer& layer, const std::string& path, std::string& error);

// Copies source into target: target takes source's fields, shape kind, transparency and style, and
// every shape of source; with a non-empty wkt, target's coordinate system is set from it. False,
// with error set (target's system unchanged), when wkt is no coordinate system.
bool LayerToLayerWKT(const mx::gis::VectorLayer& source, mx::gis::VectorLayer& target, const std::string& wkt,
                     std::string& error);

// Merges the vector files of paths (found without regard to letter case) into one file at output,
// whose extension chooses the format (its file name is written in lower case): the first file's
// fields and shapes, then every shape of each further file in turn, with the values of the first
// file's fields. Returns the number of paths; with fewer than two it shows " At least two files
// needed ", writes nothing and returns 0. A file that cannot be read or written is named in a
// message and nothing is written (0).
int MergeShapeFilesFromTS(const std::vector<std::string>& paths, const std::string& output);

namespace mx::photos
{

// The merge of MergeShapeFilesFromTS with cs as the output's coordinate system; never shows
// anything. 0, with error set, on failure.
int mergeVectorFiles(const std::vector<std::string>& paths, const std::string& output,
                     const gis::CoordinateSystem& cs, std::string& error);

} // namespace mx::photos
