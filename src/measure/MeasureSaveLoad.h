#pragma once
// Saving what the scene holds (measurements, digitized shapes, icons) to files in the model's
// measurement folder and loading such files back, each kind to and from its own file: ".MES"
// measurements, ".POL" shapes, ".BLB" icons. Also which items of the Measurements menu have
// something to act on.

#include <optional>
#include <string>
#include <vector>

namespace mx::measure
{

// What the scene holds now: billboards, measure items that are no shape segments, shape
// segments and sphere markers.
struct SceneCounts
{
    int billboards = 0;
    int measurements = 0;
    int polygonSegments = 0;
    int sphereMarkers = 0;
};
SceneCounts sceneCounts();

// The Measurements menu's items that are shown: those with something to act on.
struct MeasurementsMenuView
{
    bool save = false;             // "Save"
    bool saveMeasurements = false; // "Save" > "Measurements"
    bool saveIcons = false;        // "Save" > "Icons"
    bool savePolygons = false;     // "Save" > "Polygons"
    bool clear = false;
    bool showHideIcons = false;    // "Show/Hide all icons"
    bool listMeasurements = false; // "List measurements/Polygons"
    bool listIcons = false;
    bool listSpheres = false;   // "List Spheres and Cranes"
    bool importSpheres = false; // "Import Spheres and Cranes": the model's marker file exists
};
MeasurementsMenuView measurementsMenuView(const SceneCounts& counts, bool markerFileExists);

// The kind of file an import takes by its extension (any case).
enum class MeasureFileKind
{
    Measurements, // ".mes"
    Shapes,       // ".pol"
    Icons,        // ".blb"
    Other,
};
MeasureFileKind measureFileKind(const std::string& path);

// Loads each file by its kind, in order, and shows all measure lines, icons and markers; files
// of other kinds are skipped. Returns the first file's name (empty for an empty list).
std::string importMeasureFiles(const std::vector<std::string>& files);

// The save dialogs of the three kinds, proposing the measurement folder's "T.MES", "T.BLB" and
// "T.POL", then the file's writer; with a name given, that name without a dialog. Each returns
// the records written; nullopt when the dialog was cancelled.
std::optional<int> saveMeasurements(const std::string& name);
std::optional<int> saveIcons(const std::string& name);
std::optional<int> savePolygons(const std::string& name);

// "Save" > "All": each kind the scene holds now, icons, measurements, then shapes, each through
// its own dialog; cancelling one goes on with the next.
void saveAll();

} // namespace mx::measure

// Saves the measure items that are no shape segments to MM, or, with MM empty, to the file chosen
// in the save dialog; the records written, 0 also when the dialog was cancelled.
int DoSaveMeasurements(const std::string& MM);
// The same for the icons; the icons written.
int DoSaveBillboards(const std::string& MM);
// The number of measure items that are shape segments.
int DezePolygonLaticesInScene();
