#pragma once
// Facade containers: for each photo of a folder taken beside a building's walls, its sight line
// from the camera to the point of the model its centre ray meets, kept in a ".FAC" text file
// (header, then one CSV record per photo, CR LF, UTF-8) and drawn in the 3D view as blue measure
// lines that open their photos.

#include "engine/ov3dx.h"
#include "gis/CoordinateSystem.h"
#include "photos/Exif.h"
#include "photos/ExifReader.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Loads the facade containers of the open model (every "*.fac" under the model folder's
// "FACADES/", and a container "<folder>/<folder>.fac" in any other folder of the model folder)
// into TSFACADES and draws their sight lines; lines of an earlier load are replaced. Returns the
// number of records (DezeFacades); 0, TSFACADES unchanged, when there is no container.
int LoadFacades();

namespace mx::photos
{

// The first line of every container.
extern const char* const kFacadeHeader;

// One facade record. Points in project coordinates [m], angles [deg].
struct FacadeRecord
{
    std::string image;             // full path of the photo
    double X = 0, Y = 0, Z = 0;    // camera point
    double OX = 0, OY = 0, OZ = 0; // the point of the model the centre ray meets
    double Azim = 0;               // gimbal yaw, clockwise from north, 0 to 360
    double Distance = 0;           // camera to hit point [m]
    double Pitch = 0;              // gimbal pitch, negative looking down
};

// A record as a container line: a blank first field, the image (in double quotes when it holds
// a comma or a quote), points with 2 decimals, angles and distance with 1.
std::string facadeRecordLine(const FacadeRecord& record);
// The fields of a container line (see splitCsvLine); false when it has fewer than 11 fields.
// Fields that are no number read as 0.
bool parseFacadeRecord(const std::string& line, FacadeRecord& record);

// ---- Building a container ---------------------------------------------------------------------

// What a build needs, taken on the window's thread before the work starts.
struct FacadeBuildInput
{
    std::string reader;                  // the EXIF reader
    std::string folder;                  // the facade folder, ending with "/"
    std::vector<std::string> photos;     // its "*.jpg" photos, sub-folders included
    mx::gis::CoordinateSystem cs;        // the model's coordinate system
    double shift[3] = {};                // project = local + shift (OC)
    std::vector<std::string> droneTable; // TScam
    GeoidRasters* geoid = nullptr;       // for the absolute altitudes
    const Ov3dQuerySnapshot* scene = nullptr;
};

struct FacadeBuildResult
{
    std::vector<FacadeRecord> records; // photos with a usable hit, in photo order
    std::vector<std::string> skipped;  // photos without a hit between 1 and 30 m
    std::vector<std::string> unread;   // photos the reader gave no listing for
    std::string geoidProblem;          // a geoid raster the positions needed is missing or refused
};

// The sight line of one photo: the camera at the photo's GPS position (in cs) and absolute
// altitude, looking along its gimbal yaw and pitch; the segment 30 m long horizontally is cast
// into the scene beyond 0.3 m from the camera. False when it meets nothing between 1 and 30 m.
bool facadeRecordOf(const std::string& photo, const EXIF& exif, const FacadeBuildInput& input,
                    FacadeRecord& record);

// Runs the reader once over the folder and makes each photo's record. Reports progress
// [percent]; false from progress stops it. False, with error set, when the reader could not run,
// or before it runs when the folder's or a photo's name holds a line break (the reader's listing
// could not tell the photos apart).
bool buildFacadeRecords(const FacadeBuildInput& input, const std::function<bool(int)>& progress,
                        FacadeBuildResult& result, std::string& error);

// The "*.jpg" photos (any case) of a facade folder and its sub-folders: linked folders are not
// entered, and a linked photo that lies outside modelFolder's tree is left out. A folder that
// itself leads out of modelFolder's tree (links followed) is not walked: none.
std::vector<std::string> facadePhotosOf(const std::string& folder, const std::string& modelFolder);

// The container's path for a facade folder: the folder, its own name, ".FAC".
std::string facadeContainerPath(const std::string& folder);
// Writes the header and the records to path, replacing it as a whole. False, with error set.
bool writeFacadeContainer(const std::string& path, const std::vector<FacadeRecord>& records,
                          std::string& error);

// The status text after a build: "%d Images saved %d skept to %s", then the names of the
// skipped photos (the first ten; the trace gets them all).
std::string facadeBuildStatus(const FacadeBuildResult& result, const std::string& container);

// ---- Loading -------------------------------------------------------------------------------

// The containers of a model folder (ending with "/"): every "*.fac" under "FACADES/" (any case),
// then "<name>/<name>.FAC" (or ".fac") of its other folders; none that a link puts outside the
// model folder's tree. A "FACADES/" that leads out of the tree is not walked at all.
std::vector<std::string> facadeContainersOf(const std::string& modelFolder);
// Why the model's "FACADES/" (any case) is not read (text for the user): it leads out of the
// model folder's tree, a link to "/" for one; empty when it is inside or missing.
std::string facadeFolderRefusal(const std::string& modelFolder);

// A facade folder holds a few thousand photos; more records than this are not loaded, so a
// damaged or hostile container cannot hold the open for long.
constexpr std::size_t kMaxFacadeRecords = 20000;

struct FacadeEntries
{
    std::vector<std::string> entries;  // TSFACADES entries
    std::vector<std::string> problems; // per container: damaged lines, photos outside, lines not read
};

// The records of the containers as TSFACADES entries, each image found again for where the
// container lies now: the container's folder and the photo's file name, or the photo's path
// below it when the photo lay in a sub-folder, never a photo outside modelFolder's tree (links
// followed; ".." never climbs). A photo listed twice is taken once. Lines that are short or hold
// a field that is no finite number of a plausible size are left out, and so are lines longer
// than 4096 characters and every record after the first maxRecords; problems says so.
FacadeEntries readFacadeEntries(const std::vector<std::string>& containers, const std::string& modelFolder,
                                std::size_t maxRecords = kMaxFacadeRecords);

// Loads the given containers as LoadFacades does; returns the number of records, and adds the
// problems of reading them to problems. facadeLineState.containersFound tells afterwards whether
// any container was given.
int loadFacadeContainers(const std::vector<std::string>& containers, std::vector<std::string>& problems);
// The same, the problems written to the trace.
int loadFacadeContainers(const std::vector<std::string>& containers);

// The measure-list id for record index of photo: the path when it fits 79 bytes, else a key.
std::string facadeLineId(const std::string& photo, int index);
// The measure-list id of a line reported on a point of photo from the oblique window: the path
// when it fits 79 bytes, else a key kept with the whole path for the run (one key per photo).
std::string reportLineId(const std::string& photo);
// The whole photo path of a facade line's id (of the last load) or a report line's key; empty
// when the id is neither.
std::string photoOfLine(const std::string& id);

} // namespace mx::photos
