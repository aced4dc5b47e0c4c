#pragma once
// Measurement files ".MES" and shape files ".POL" / ".LIN": bare sequences of 224-byte
// MEASURE_DATA records in project coordinates. The export that ends digitizing goes on to the
// shapefile or the facade line set and, for a four-corner outline on a helper model, to the
// textured roof model.

#include "core/PanelStruct.h"
#include "platform/LineReader.h"

#include <cstdint>
#include <string>
#include <vector>

// Writes the engine's measure items to M and runs the follow-up steps (see above); returns the
// number of records written. A ".POL" or ".LIN" file (any case) holds the digitized segments
// ("POL_" in their ids), only the last shape's with OnlyLastPolygon; any other file the other
// items. A list with nothing to write leaves no file (an older file of that name is removed). A
// file that cannot be written is reported and gives 0.
int ExportMeasureData(const std::string& M, bool OnlyLastPolygon);

// Reads M into measureData_ListPtr and the engine's measure list; a shape file's points are
// also appended to WaypointW (at most MAX_WAYPOINTS; a message names the limit when more
// came). A trailing part of a record is dropped with a message. Returns the records read.
int ImportMeasureData(const std::string& M);

// Deletes every engine measure item of digitized shape pol ("POL_" + pol + "-" in its id).
void DeletePolygonFromView(int pol);

namespace mx::measure
{

// True for a file of digitized shapes: extension ".pol" or ".lin", any case.
bool isShapeFile(const std::string& path);

// Opens a measurement or icon file to import: null with error empty when it is missing, null with
// error set ("Could not open for input" and the cause) when it cannot be read or is no regular file
// (a pipe or a device is refused without waiting on it); size receives its size [bytes].
mx::platform::FilePtr openMeasureInput(const std::string& path, std::uint64_t& size, std::string& error);

// The most records a measurement file is read with: thousands of measurements at most are made,
// and a larger file is no measurement file.
constexpr size_t kMaxMeasureRecords = 100000;

// The records of a measurement file, each id ending in a zero byte; trailingBytes counts the
// bytes after the last whole record. False, with error set, when the file cannot be read, is no
// regular file (a pipe or a device is refused without waiting on it) or holds more than
// kMaxMeasureRecords records (nothing is read then); false with error empty when it is missing.
struct MeasureFileContent
{
    std::vector<MEASURE_DATA> records;
    size_t trailingBytes = 0;
};
bool readMeasureFile(const std::string& path, MeasureFileContent& content, std::string& error);

// Writes the records byte for byte; false, with error set and an earlier file unchanged, on
// failure.
bool writeMeasureFile(const std::string& path, const std::vector<MEASURE_DATA>& records, std::string& error);

// The facade standoff line of four facade points (upper left, two on the facade, lower right;
// project coordinates) at distance D [m]: scene lines, the "_Facade.SHP" line shapefile beside
// the model with its picture, and the depth test switched on. False, with error set, when the
// shapefile cannot be written.
bool facadeStep(const TGIS_Point3D points[4], float D, const std::string& M, std::string& error);

} // namespace mx::measure
