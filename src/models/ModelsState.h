#pragma once
// The model-open command's own settings and timings: what it hands to the engine (producer
// text, status-strip colour, north-arrow size, measure-list look) and what it read last.

#include <string>

extern std::string PRODUCERNAME;         // producer text handed to the engine for the files it writes
extern int Ov3d_StatusBar_COLOR;         // status-strip font colour (0x00BBGGRR); blue at start
extern float NorthArrowSize;             // north-arrow decal width [% of the view], 8.0
extern double StartRead;                 // clock just before the engine read [ms]
extern double ElapsedRead;               // engine read of the last open [s]
extern float lineWidth_ML, pointSize_ML; // measure-list line width and point size, 6.0 and 8.0
extern int depthTestFlag_ML, pointsFlag_ML;
extern std::string ModuleType; // [Oskel3D] "ModuleType" as the last open read it

// ---- Catalogue and copies --------------------------------------------------------------------
extern std::string GlobalWhereSearched3dModels; // the catalogue's master folder, asked once per run
extern std::string FNCSV;                       // the catalogue file, KORVEL_T + "models.csv"
extern double ShiftXYZ[3];                      // the shift last entered for "Shift the model" [m]

namespace mx::models
{

struct UnzipLimits;
// What the open command lets a zipped model take (program defaults at start).
UnzipLimits& unzipLimits();

// The settings above as at program start, and no observer joined to the model events.
void resetModelsState();

} // namespace mx::models
