#pragma once
// Writing a vector layer as a file of the format its extension names, with its style file beside
// it: a shapefile (".shp") or DXF file (".dxf") through the GIS drivers, or an STL file (".stl")
// through a small writer of our own, since the drivers have none.

#include "gis/VectorLayer.h"

#include <string>

namespace mx::gis
{

// The style file of a file: path + ".ttkstyle" when that file exists, else path + ".ini".
std::string styleFileOf(const std::string& path);

// The style file's text: the layer's name, transparency, code page and drawing style as
// "[Section]" and "Key=Value" lines, CR LF ended.
std::string styleText(const VectorLayer& layer);

// Writes the layer's style (styleText) to the style file of path. False, with error set, when it
// cannot be written.
bool writeStyleFile(const VectorLayer& layer, const std::string& path, std::string& error);

// Writes the polygons of the layer to path as an ASCII STL solid named after the layer: each
// polygon (its holes left open) cut into triangles, with each facet's normal, in the layer's own
// coordinates ("%.4f"). Points and lines have no surface and are left out. False, with error set
// and nothing at path changed, when the file cannot be written.
bool writeStl(const std::string& path, const VectorLayer& layer, std::string& error);

// Writes the layer to path in the format its extension names (".shp", ".dxf", ".stl"; any case),
// labelled with the coordinate system cs (shapefiles and DXF files; STL has none), then its style
// file. False, with error set, for another extension (nothing is written) or when a file cannot be
// written; a file that was there is then unchanged.
bool saveLayer(const VectorLayer& layer, const std::string& path, const CoordinateSystem& cs,
               std::string& error);

} // namespace mx::gis
