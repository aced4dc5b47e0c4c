#pragma once
// The footprint files of the open model's oblique photo set: reading them when the model opens
// (how many photos, which uids, what extent), fetching one photo's camera record by uid or by image
// path, and the candidate search of a clicked point: every photo whose footprint box lies within
// 10 m of it, found through each file's envelope index.
//
// Uids: the photos of a set are numbered from 0, footprint file after footprint file in list
// order, every polygon counting (whether its image exists or not): file k holds the uids N1 .. N2,
// and its polygon of uid u (1 for its first polygon) has the uid N1 + u - 1. The analysis, the
// look-ups and the candidate search all use this one numbering.

#include "gis/FeatureLayer.h"
#include "photos/FootprintRecords.h"
#include "photos/GisWorkArea.h"
#include "photos/ObliqueCamera.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One footprint file of the set.
struct SLANTOREXTENT
{
    int Nimages = 0; // polygons in the file
    int N1 = 0;      // first uid of its polygons
    int N2 = -1;     // last uid (N1 - 1 when the file has none)
    float area = 0;  // area of its extent
    mx::gis::Envelope ext;
    std::string FileName;  // full path, as the list gives it
    std::string FirstDate; // text of "Date" of its first polygon
    // The camera records of its polygons by uid - 1, with their images, as the analysis read them.
    std::shared_ptr<const std::vector<mx::photos::FootprintRecord>> records;
};

namespace mx::photos
{

constexpr int kMaxFootprintFiles = 10;
constexpr int kMaxCandidates = 300;
// Half the side of the square searched around a clicked point [m].
constexpr double kCandidateReach_m = 10.0;

} // namespace mx::photos

// The footprint list SLANTORSLANTORTXT: opens each listed footprint file (at most 10) into GIS_TMP,
// fills SlantorExtents and DezeSlantorExtents and returns the number of photos whose image exists
// (0, with nothing changed, when there is no list file). A damaged footprint file, one that lacks a
// camera-model attribute and files beyond the tenth are left out with a message naming each; the
// model opens all the same.
int AnalyzeExtentOfslantorSlantor();

// The layer of the vector file _path in GIS_TMP, opened, indexed and added under the name
// StripPoints(Name_In, or _path when empty) when it is not there yet. nullptr, with error set,
// when the file cannot be opened.
mx::gis::FeatureLayer* MyGisCreateLayer(const std::string& Name_In, const std::string& _path,
                                        std::string& error);

// True when a layer of GIS has the file Path (case ignored); Name then receives its name, else
// "Undefined".
bool IsAlreadyInGIS(const std::string& Path, std::string& Name, const mx::photos::GisWorkArea& GIS);

// The record of the photo of uid I; a new record with that uid and an empty Proj when no file
// holds it.
OBLIQUE O8Get(int I);
// With kk < 0, the record of the polygon shp_in of layer; with kk >= 0, O8Get(kk).
OBLIQUE OGetFromShp(int kk, const mx::gis::FeatureLayer* layer = nullptr,
                    const mx::gis::GisShape* shp_in = nullptr);
// The footprint polygon of uid kk; nullopt when no file holds it.
std::optional<mx::gis::GisShape> GetObliqueShape(int kk);
// The record whose Proj equals FN (case ignored), walking every uid; the last record read when none
// matches.
OBLIQUE OGetFromShpS(const std::string& FN);
// The record of the first polygon whose "Proj" text equals FN, file by file (the text is compared,
// never put into a query); a record with an empty Proj when none matches.
OBLIQUE OGetFromShpS_SQL(const std::string& FN);
// Fills GotO8 with the photos whose footprint boxes meet the 20 m square around P (project X, Y)
// and whose images exist, each image once (the first polygon met in file and polygon order), and
// returns their number (at most 300).
int GetO8s(const mx::gis::GisPoint& P);

namespace mx::photos
{

struct FootprintAnalysis
{
    std::vector<SLANTOREXTENT> files;  // in list order, at most 10
    int photos = 0;                    // polygons whose image exists
    std::vector<std::string> problems; // a text for the user per file left out
};

// The footprint files a list file names, one full path per line (blank lines and lines naming no
// existing file are skipped). Empty when the list cannot be read.
std::vector<std::string> readFootprintList(const std::string& listFile);

// Opens each footprint file into area (or finds it there), checks its attributes, reads the camera
// records of its polygons, finds their images and counts those that exist; progress gets percent and returns
// false to stop (the files read so far are kept). Safe on a worker thread while nothing else uses area and
// images.
FootprintAnalysis analyzeFootprintFiles(const std::vector<std::string>& paths, GisWorkArea& area,
                                        ImageLocator& images,
                                        const std::function<bool(int percent)>& progress = {});

// The candidates around (x, y) from the given files into out (at most capacity), as GetO8s finds
// them: the files' envelope indexes and the records kept by their analysis, with the images found
// then; no file is read. A trace line per file goes to trace when it is not null.
int collectCandidates(double x, double y, const SLANTOREXTENT* files, int fileCount, const GisWorkArea& area,
                      double cameraCentreOffset, OBLIQUE* out, int capacity, std::FILE* trace);

} // namespace mx::photos
