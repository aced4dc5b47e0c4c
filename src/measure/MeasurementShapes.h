#pragma once
// The measurement table ("Measurement.csv") as a shapefile: the segments of each digitized
// polygon, grouped by their name, become one 3D polygon with its name and colour.

#include "gis/VectorLayer.h"

#include <string>
#include <vector>

// Writes the polygons of the measurement table csvPath to the shapefile shpPath in the model's
// coordinate system; a failure is shown to the user and leaves no file at shpPath changed.
void CreateSHPfileFromCsv(const std::string& csvPath, const std::string& shpPath);

namespace mx::measure
{

// A segment's group: its name up to its last "-" (the whole name when it has none), at most 99
// bytes.
std::string measurementGroupName(const std::string& segmentName);

// Fills layer with the polygons of the table's rows (row 0 the header): each run of rows whose
// group names are equal (ASCII case ignored) is one polygon (X, Y, Z from columns 5 to 7, M 0)
// with the fields "Polygon" (the group of its first row) and "Color" (column 15 of its first row),
// drawn in the digitized shapes' style. A value that is not a number reads as 0; empty rows are
// skipped.
void addMeasurementPolygons(mx::gis::VectorLayer& layer, const std::vector<std::vector<std::string>>& rows);

// Reads the table csvPath and writes its polygons to shpPath through the work layer "Polygons"
// (GenNewLayer on GIS_TMP) and SaveLayer: in the model's coordinate system, with the style file
// beside it. False, with error set, when the table cannot be read or a file cannot be written.
bool writeShapesFromMeasurementCsv(const std::string& csvPath, const std::string& shpPath,
                                   std::string& error);

} // namespace mx::measure
