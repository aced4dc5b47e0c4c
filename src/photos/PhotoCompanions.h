#pragma once
// The photo sets that lie with a model, read at the end of the model open: the oblique footprint
// files (their list saved as SLANTORSLANTORTXT), the facade containers, and otherwise the drone
// photo positions of "SLANTORS/". They fill the photo state (photos/PhotosState.h); the model
// open forgets them before each model through the model events the photo library joins.

#include "photos/DronePhotoList.h"

#include <string>
#include <vector>

namespace mx::photos
{

// ---- Oblique footprints -----------------------------------------------------------------------

// Every "slantorslantor.shp" (any case) under modelFolder, sub-folders included, that lies at
// least three folders below the root (so footprints in "/", "/a/" or "/a/b/" are ignored).
// None when modelFolder is the root itself.
std::vector<std::string> findFootprintFiles(const std::string& modelFolder);

struct PhotoCompanions
{
    std::vector<std::string> footprints; // footprint files taken
    bool converted = false;              // "OPK.TXT" was converted at this open
    std::string shownList;               // the copy of the new ".OPK" lines shown to the user
    std::vector<std::string> problems;   // lines left out, files that could not be written
    std::vector<std::string> notes;      // short texts of them for the open's final status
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
// "OPK.TXT" itself is never changed. A list is read up to 100000 photos; the copy shown holds
// its first 1000 lines and names the file that holds them all. The conversion, with the search
// for the first photo and orientationOf, runs as a long job on a worker.
PhotoCompanions readPhotoCompanions(const std::string& modelPath, const std::string& workFolder,
                                    const OrientationReader& orientationOf);
// The same with the EXIF reader (photoOrientation) for the orientation and KORVEL_T as work
// folder; a newly made list is opened for the user.
PhotoCompanions readPhotoCompanions(const std::string& modelPath);

// Joins the photo library to the model events (the lists forgotten when the scene is cleared,
// the photo sets read and counted when a model has been placed) and to the File menu's opening
// (the count of oblique photos), under the name "photos".
void joinPhotoObservers();

} // namespace mx::photos
