#pragma once
// The files that lie beside a model: the customer text, the control-point and deletion-mark
// file names, the offset file, the oblique footprint files, and the drone photo list "OPK.TXT"
// with its conversion into the model's ".OPK" and ".CSV" files. The model-open reading asks in
// three stages: names right after the file choice, the offset just before the engine read, and
// the photo files at its end. Each stage sets the model state (shell/ModelState.h); the pieces
// they are made of take everything as arguments.

#include "platform/FileLookup.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mx::models
{

// ---- Names ------------------------------------------------------------------------------------

struct CompanionNames
{
    std::string customer;     // "Customer.TXT" beside the model, each line followed by "\n"; "" when missing
    std::string oncFile;      // control points: the model path with ".ONC"
    std::string todeleteFile; // vertices marked for deletion: the model path with "_Todelete.txt"
    bool flipped = false;     // the model's file name contains "Flipped" (letter case counts)
};
// An existing file of another letter case is named in its own spelling.
CompanionNames companionNamesOf(const std::string& modelPath);

// First stage: sets Customer, GlobalONCFileName, TodeleteVerticesFile and FLIPPED.
void readCompanionNames(const std::string& modelPath);

// ---- Offset -----------------------------------------------------------------------------------

// The model's offset file: "offset.txt" in the model folder, else the model path with ".zuz"
// (both found without regard to case); empty when there is neither.
std::string offsetFileOf(const std::string& modelPath);

// Reads x, y, z from the first line of an offset file (commas count as blanks, "." decimals)
// into offset. Reading stops at the first text that is not a number; components not read stay
// 0. False, with problem set, when such text stands before the third number; an empty line or
// fewer than three numbers and nothing else is no problem. A line with anything after the third
// number (a fourth number from decimal commas: "700000,5 3550000,5 0", or other text) or with an
// implausible coordinate (see isPlausibleCoordinate) is refused whole: false, with problem set,
// and offset (0, 0, 0).
bool parseOffsetLine(std::string_view line, double (&offset)[3], std::string& problem);
// The same for the first line of a file; false, with problem set, when it cannot be read.
bool readOffsetFile(const std::string& file, double (&offset)[3], std::string& problem);

// Second stage: Offset = the model's offset, (0, 0, 0) without an offset file. A file that
// cannot be read or holds other text leaves a line in the trace file; when no offset at all was
// taken from it, refused (when given) gets the text for the user. Returns the file used.
std::string readModelOffset(const std::string& modelPath, std::string* refused = nullptr);

// ---- Oblique footprints -----------------------------------------------------------------------

// Every "slantorslantor.shp" (any case) under modelFolder, sub-folders included, that lies at
// least three folders below the root (so footprints in "/", "/a/" or "/a/b/" are ignored).
// None when modelFolder is the root itself.
std::vector<std::string> findFootprintFiles(const std::string& modelFolder);

// ---- Drone photo list -------------------------------------------------------------------------

// The photo of an image name of "OPK.TXT" in photoFolder: name + ".jpg", or the name with its
// extension changed to ".jpg", letter case ignored; empty when there is none.
std::string dronePhotoFile(const std::string& photoFolder, const std::string& image);
// The same through an index of the photo folder listed once, for a whole list of names.
std::string dronePhotoFile(const mx::platform::FolderIndex& photos, const std::string& image);

// How far the photos are turned clockwise [deg] for an EXIF orientation: 6 gives 90, 3 gives
// 180, 8 gives 270, anything else 0.
int rotationFromOrientation(int orientation);

// The EXIF orientation of a photo; negative when it cannot be told (the next photo is asked).
using OrientationReader = std::function<int(const std::string& photoPath)>;

struct DroneListConversion
{
    bool hasLines = false;             // "OPK.TXT" had at least one line
    std::vector<std::string> opkLines; // one ".OPK" line per drone photo, in list order
    std::vector<std::string> csvLines; // the ".CSV" table, header first
    int rotation_deg = 0;              // from the first photo whose orientation is known
    std::string orientationPhoto;      // that photo; empty when no photo told its orientation
    int flatLines = 0;                 // lines left out: the camera axis has no horizontal distance
    std::vector<std::string> problems; // one text per line left out because it could not be read
};

// Converts the lines of "OPK.TXT" (two header lines, then image, X, Y, Z, omega, phi, kappa
// [deg] separated by blanks or tabs). Every readable line whose axis point has a horizontal
// distance is written with the rotation of the first existing photo (in list order) whose
// orientation is known, whether or not the photos of earlier lines exist. The photo folder is
// listed once, however long the list.
DroneListConversion convertDroneList(const std::vector<std::string>& lines, const std::string& photoFolder,
                                     const OrientationReader& orientationOf);

// The header line of the ".CSV" table.
constexpr const char* kDroneCsvHeader = "Image,X1,Y1,Z1,X2,Y2,Z2,Azimuth,Pitch,fpc,DX,DY,DZ,DIST,Rotation";

// ---- Photo files (third stage) ----------------------------------------------------------------

struct PhotoCompanions
{
    std::vector<std::string> footprints; // footprint files taken
    bool converted = false;              // "OPK.TXT" was converted at this open
    std::string shownList;               // the copy of the new ".OPK" lines shown to the user
    std::vector<std::string> problems;   // lines left out, files that could not be written
};

// The photo counts and lists of the open model set to "none": DezeOblique, DezeOPK,
// DezeFacades, DezeSlantorExtents 0; OPKfile, DIR_OPK and TSOPK empty.
void forgetPhotoLists();

// Third stage: finds the footprint files (saved as SLANTORSLANTORTXT, DezeOblique from their
// analysis, INDOOR false), loads the facade photos, and otherwise takes the model as indoor
// (INDOOR, ShowObliques) and loads its drone photo positions from "SLANTORS/": the model's
// ".OPK" when it exists and is not older than "OPK.TXT", else the conversion of "OPK.TXT",
// saved as ".OPK", ".CSV" and
// workFolder + "t.txt" (TSOPK, DezeOPK, OPKfile, DIR_OPK). Problems go to the trace file too;
// "OPK.TXT" itself is never changed.
PhotoCompanions readPhotoCompanions(const std::string& modelPath, const std::string& workFolder,
                                    const OrientationReader& orientationOf);
// The same with the EXIF reader for the orientation and KORVEL_T as work folder; a newly made
// list is opened for the user.
PhotoCompanions readPhotoCompanions(const std::string& modelPath);

} // namespace mx::models
