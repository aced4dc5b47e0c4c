#pragma once
// The state of the open model that every subsystem reads: its files, where it lies in the
// world, its coordinate system, its engine layers, the folders beside it and the comprehensive
// log. Only the user-interface thread touches it. Project coordinates = engine (local)
// coordinates + OC(axis), OC(axis) = OriginalobjectCenter[axis] + Offset[axis]. Folder strings
// use "/" and end with "/".

#include "gis/CoordinateSystem.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// ---- Model files -----------------------------------------------------------------------------
extern std::string GlobalModelFileName;          // the open model: the first chosen file
extern std::string INPUTFILENAME;                // the same, set just before the engine read
extern std::vector<std::string> INPUTFILES;      // every chosen file, the model first
extern std::vector<std::string> TSImportedFiles; // every file now in the scene, in order
extern std::string Customer;                     // "Customer.TXT" beside the model, lines ending "\n"
extern std::string GlobalONCFileName;            // model path with ".ONC"
extern std::string TodeleteVerticesFile;         // model path with "_Todelete.txt"
extern bool FLIPPED;                             // model file name contains "Flipped"
extern bool INDOOR;                              // photos are indoor or drone photos
extern std::string LastPathFileName;             // the shape file (".POL") last imported; "" before

// ---- Placement -------------------------------------------------------------------------------
extern double OriginalobjectCenter[3];     // model centre after the read and the Z-up turn [file frame]
extern double Offset[3];                   // extra shift from the model's offset file
extern double OCENTER[3];                  // the same centre, taken just before centring
extern double BeforeRotateCenter[3];       // engine centre as read, before the Z-up turn
extern double OriginalModelMinMax[6];      // extent (x min, x max, y min, y max, z min, z max) + Offset
extern double OCENTERLat, OCENTERLon;      // site latitude and longitude [deg]; 0 without a system
extern mx::gis::GisPoint CenterPwgs;       // WGS84 centre (x longitude, y latitude [deg]); 0, 0 until set
extern int EPSG;                           // EPSG code of the model's system; 0 none, -1 Collada without tag
extern mx::gis::CoordinateSystem GlobalCS; // the model's coordinate system; empty when none
extern double SCALE;                       // scale from a measured reference distance; 1.0 after an open

// ---- Photo companion files -------------------------------------------------------------------
// The photo lists and counts of the open model are the photo library's (photos/PhotosState.h).
extern std::string ShowObliques; // the photo hint of the help line

// ---- Engine layer table ----------------------------------------------------------------------
constexpr int kMaxLayers = 1000;
constexpr int kLayerNameSize = 80;
extern int NL, NF, NV; // layers, faces and vertices of the open model
extern char layerName[kMaxLayers][kLayerNameSize];
extern int LayerFirstVertex[kMaxLayers];
extern int LayerLastVertex[kMaxLayers];

// ---- Per-model folders and the comprehensive log -----------------------------------------------
extern std::string MEASUREMENTSFOLDER; // model folder + "Measurements/"
extern std::string SCREENSHOTSFOLDER;  // model folder + "Screenshots/"
extern std::string PANELSFOLDER;       // model folder + "PANELS/"
extern std::string SHADINGFOLDER;      // PANELSFOLDER + "SHADING/"
extern std::string Solarpath;          // model folder + "Reports/" while a module type is chosen
extern std::FILE* SunGlobalLogfile;    // unbuffered, open for the rest of the run once opened
extern std::string SunGlobalLogfileName;

// The text that starts and marks each open in the comprehensive log.
constexpr const char* kInitializedLogLine = " ++++++ Initialized log file ++++++++++++\n";

namespace mx::shell
{

// The per-model folders of a model path.
struct ModelFolders
{
    std::string model;        // the model's folder
    std::string measurements; // + "Measurements/"
    std::string screenshots;  // + "Screenshots/"
    std::string panels;       // + "PANELS/"
    std::string shading;      // + "PANELS/SHADING/"
    std::string reports;      // + "Reports/"
};
ModelFolders modelFoldersOf(const std::string& modelPath);

// The state at program start: every value empty, zero or false, SCALE 1.0, no coordinate
// system, no photo lists. The comprehensive log is left alone.
void resetModelState();

// Start of the reading of a newly chosen model: forgets everything the previous model brought
// (names, companion data, placement, offset, coordinate system and site) and sets the model's
// names, INPUTFILES and TSImportedFiles from the chosen files (the first is the model). The
// comprehensive log and the layer table (rebuilt by the next scan) are left alone.
void beginModel(const std::vector<std::string>& chosenFiles);

// Sets MEASUREMENTSFOLDER, SCREENSHOTSFOLDER, PANELSFOLDER and SHADINGFOLDER for the model and
// creates them in that order ("Screenshots/", "PANELS/", "PANELS/SHADING/", "Measurements/").
// The model's folder becomes the guarded tree (platform/FolderTree.h): no folder inside it is
// made or written through a link. False, with error set, when a folder cannot be made or is a
// link (the names are set all the same).
bool setModelFolders(const std::string& modelPath, std::string& error);

// Removes the temporary files that writes of runs no longer running left in the model's folder and
// its "Measurements/", "Screenshots/", "PANELS/", "PANELS/SHADING/" and "Reports/" folders;
// returns how many.
int removeTemporariesOfEndedRuns(const std::string& modelPath);

// The comprehensive log's name: reportsFolder + pid + "_" + the model's file name with its
// extension replaced by "_ComprehensiveLog.LOG".
std::string comprehensiveLogName(const std::string& reportsFolder, int pid, const std::string& modelPath);

// For an open while a module type is chosen: sets Solarpath (created) and SunGlobalLogfileName,
// opens SunGlobalLogfile unbuffered for writing when it is not open yet, and writes the
// initialization line into it. False, with error set, when the folder or the log cannot be
// made; SunGlobalLogfile then stays as it was (null when never opened).
bool openComprehensiveLog(const std::string& modelPath, int pid, std::string& error);

// Closes the comprehensive log (program end and tests only: the model code never closes it).
void closeComprehensiveLog();

// Writes row of the layer table, the name cut to fit its field. False, and nothing written,
// when row is outside the table's 1000 rows.
bool setLayerRow(int row, std::string_view name, int firstVertex, int lastVertex);

} // namespace mx::shell
