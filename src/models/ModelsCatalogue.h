#pragma once
// The models kept under a master folder: the catalogue "models.csv" built from the models'
// information files ("_INF.CSV" beside each model), the purge of information files of the older,
// shorter layout, and the search for OBJ models that have no information file yet.
//
// Information file: line 1 the header, line 2 the record of sixteen comma-separated fields (a
// field may stand in double quotes). A record of twelve fields or more is of the current layout
// (Image, Comment, Lat and Lon may be missing) unless its header is shorter than the current one:
// such a file is of the older layout. Anything else is passed over and left alone.

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mx::models
{

constexpr const char* kModelInformationHeader =
    "Project,Model,Creation,Last accessed,Xmin,Xmax,Ymin,Ymax,Zmin,Zmax,Vertices,Faces,Image,Comment,Lat,Lon";
constexpr const char* kCatalogueHeader =
    "Project,Created,LastAccessed,Faces,Comment,Model,Lat,Lon,East,North";
constexpr const char* kCatalogueFileName = "models.csv";
constexpr const char* kUnanalysedHeader = "Unanalyzed model";

// Told of the walk's progress [percent]; false stops the walk, which then gives what it found so
// far (a cancelled job's results are dropped).
using WalkProgress = std::function<bool(int percent)>;

// The folder and every folder below it (the folder first, each level sorted by name; links to
// folders are not followed, so a loop of links cannot trap the walk). progress (may be empty) is
// told once per folder, with the share of the master's own sub-folders walked.
std::vector<std::string> foldersBelow(const std::string& master, const WalkProgress& progress = {});

// The model-information files ("*inf.csv", any case) in master and every folder below it; trace,
// when not null, gets "Dir %s   File %s\n" for each.
std::vector<std::string> findModelInformationFiles(const std::string& master, std::FILE* trace,
                                                   const WalkProgress& progress = {});

// True for the name of a model file the program opens: ".obj", ".dae", ".3ds", ".qmf", ".dxf",
// ".stl", ".cob" or a zipped OBJ ".obj.zip" (any case).
bool isModelFileName(const std::string& path);

enum class InformationLayout
{
    Current,
    Old,
    Unreadable // no record line, or a current header with fewer than twelve fields
};

struct ModelInformation
{
    InformationLayout layout = InformationLayout::Unreadable;
    std::vector<std::string> fields; // the record, padded to sixteen
    std::string
        modelPath; // field 2 as a path here (a Windows path or a relative name taken as beside the file)
};

// The header line and the record line of a model-information file, each read no further than
// kMaxInformationLine bytes (a record takes a few hundred); Unreadable when either is missing,
// too long or the file cannot be read.
constexpr std::size_t kMaxInformationLine = 65536;
ModelInformation readModelInformation(const std::string& informationFile);

// The catalogue line of a current record: fields 1, 3, 4, 12 (whole number), 14 and the model's
// path, then Lat, Lon ("%lf") and the extent's centre East, North ("%.0lf"); each text field quoted
// where needed.
std::string catalogueLine(const ModelInformation& info);

// Why a current record is not catalogued; empty when it names an existing model in its own folder.
// A record names the model beside it: a model file of the program's kinds lying in the information
// file's own folder (links resolved), so a received record can never point the catalogue, and the
// "Delete the model" that follows it, at another folder.
std::string recordRefusal(const std::string& informationFile, const ModelInformation& info);

struct CatalogueBuild
{
    std::vector<std::string> lines; // the header first
    int catalogued = 0;
    int passedOver = 0; // records of a missing model, refused records, unreadable files
    // The old-layout files found, with their records: purgeOldLayouts removes them.
    std::vector<std::pair<std::string, ModelInformation>> oldLayout;
    // "file: reason" for each current record that names no model in its own folder.
    std::vector<std::string> refused;
};

// The catalogue of the files, in their order: a current record that names an existing model in
// its own folder is catalogued; an old-layout file is kept for purgeOldLayouts; everything else is
// passed over. Reads only. progress (may be empty) is told after each file; false stops.
CatalogueBuild buildCatalogue(const std::vector<std::string>& informationFiles,
                              const WalkProgress& progress = {});

// Purges the old-layout files of a build (purgeOldInformation); returns how many.
int purgeOldLayouts(const CatalogueBuild& build);

// The refused records of a build as a text for the user: a line saying how many were not
// catalogued and why, then one line each (the first ten; "and N more" after them). Empty when
// none was refused.
std::string refusedRecordsText(const CatalogueBuild& build);

// Removes an old-layout information file, and nothing else: the picture its record names and the
// folder-icon files beside it may be anyone's files, since such a record can come from anywhere.
void purgeOldInformation(const std::string& informationFile);

// The OBJ models in master and below that have a material file of the same name ("*.mtl", names
// holding "TILE" in any case passed over): the list lines of those without an information file
// ("Unanalyzed model" first; then the OBJ's path, its time stamp "yyyy-MM-dd hh:mm:ss", "Has PRJ"
// or "No PRJ"); analysed counts those with one. progress as for foldersBelow.
std::vector<std::string> findUnanalysedModels(const std::string& master, int& analysed,
                                              const WalkProgress& progress = {});

// The unanalysed list's file: workFolder + "Unanalyzed_" + analysed + ".csv".
std::string unanalysedListName(const std::string& workFolder, int analysed);

// The fields of one CSV line (fields in double quotes may hold commas and doubled quotes), and
// fields joined into one, each quoted where needed.
std::vector<std::string> csvFieldsOf(std::string_view line);
std::string csvLineOf(const std::vector<std::string>& fields);

// Writes lines, each ending in a line break. False, with error set, when the file cannot be written.
bool writeCsvLines(const std::string& path, const std::vector<std::string>& lines, std::string& error);

} // namespace mx::models
