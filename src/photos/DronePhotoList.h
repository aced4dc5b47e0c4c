#pragma once
// The drone photo list "OPK.TXT" beside a model's photos (image, position and angles per
// photo) and its conversion into the model's ".OPK" and ".CSV" files, each photo turned by the
// first orientation its EXIF record tells.

#include "platform/FileLookup.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace mx::photos
{

// The photo of an image name of "OPK.TXT" in photoFolder: name + ".jpg", or the name with its
// extension changed to ".jpg", letter case ignored; empty when there is none.
std::string dronePhotoFile(const std::string& photoFolder, const std::string& image);
// The same through an index of the photo folder listed once, for a whole list of names.
std::string dronePhotoFile(const mx::platform::FolderIndex& photos, const std::string& image);

// How far the photos are turned clockwise [deg] for an EXIF orientation: 6 gives 90, 3 gives
// 180, 8 gives 270, anything else 0.
int rotationFromOrientation(int orientation);

// The EXIF orientation of a photo; negative when it cannot be told (the next photo is asked).
// Asked on a worker thread.
using OrientationReader = std::function<int(const std::string& photoPath)>;

// Photos asked for their orientation before the list is taken as not turned: a flight whose
// photos all hide it must not run the reader once per photo.
constexpr int kMaxOrientationAsks = 10;

struct DroneListConversion
{
    bool hasLines = false;             // "OPK.TXT" had at least one line
    std::vector<std::string> opkLines; // one ".OPK" line per drone photo, in list order
    std::vector<std::string> csvLines; // the ".CSV" table, header first
    int rotation_deg = 0;              // from the first photo whose orientation is known
    std::string orientationPhoto;      // that photo; empty when no photo told its orientation
    int flatLines = 0;                 // lines left out: the camera axis has no horizontal distance
    int beforeFirstPhoto = 0;          // readable lines left out: before the first photo that exists
    int unreadLines = 0;               // lines left out because they could not be read
    std::vector<std::string> problems; // the first ten of them named, then their count
};

// Where a list's photos begin and how they are turned: firstLine is the index (in lines) of the
// line of the first photo (in list order, readable lines only) whose ".jpg" exists in
// photoFolder; the lines before it are left out of the conversion (all of them when no photo
// exists). The rotation comes from the first existing photo whose orientation the reader tells
// (at most kMaxOrientationAsks are asked); 0 and no photo when none does. The photo folder is
// listed once, however long the list; keepGoing (may be empty) is asked on the way, and false
// stops the search. Runs on a worker.
struct DroneOrientation
{
    int rotation_deg = 0;
    std::string photo;
    std::size_t firstLine = 0;
};
DroneOrientation droneListOrientation(const std::vector<std::string>& lines, const std::string& photoFolder,
                                      const OrientationReader& orientationOf,
                                      const std::function<bool()>& keepGoing = {});

// Converts the lines of "OPK.TXT" (two header lines, then image, X, Y, Z, omega, phi, kappa
// [deg] separated by blanks or tabs). Every readable line from the first photo that exists on
// (see droneListOrientation) whose axis point has a horizontal distance is written, with the
// rotation of the first existing photo whose orientation is known. In the ".CSV" table the image
// name is a text cell that a spreadsheet never takes for a formula.
DroneListConversion convertDroneList(const std::vector<std::string>& lines, const std::string& photoFolder,
                                     const OrientationReader& orientationOf);
// The same with the photos' start and rotation already found; needs no photo and no reader.
// progress gets the share of lines converted [percent]; false from it stops the work.
DroneListConversion convertDroneList(const std::vector<std::string>& lines,
                                     const DroneOrientation& orientation,
                                     const std::function<bool(int percent)>& progress = {});

// The header line of the ".CSV" table.
constexpr const char* kDroneCsvHeader = "Image,X1,Y1,Z1,X2,Y2,Z2,Azimuth,Pitch,fpc,DX,DY,DZ,DIST,Rotation";

} // namespace mx::photos
