#pragma once
// The photo library's state: the photo lists and counts of the open model (the oblique footprint
// list, the drone photo positions, the facade records), the footprint files of the oblique photo set with
// their layers, the candidates and the photo list of the last search, and the points the photo
// look-ups work on. The model-open command forgets them before a model is read and the photo reading fills
// them (photos/PhotoCompanions.h). Only the user-interface thread touches it.

#include "core/PanelStruct.h"
#include "photos/DroneCameras.h"
#include "photos/FootprintSets.h"
#include "photos/GisWorkArea.h"
#include "photos/ObliqueCamera.h"

#include <set>
#include <string>
#include <vector>

// ---- Oblique photos ----------------------------------------------------------------------------
extern std::string SLANTORSLANTORTXT; // model folder + "SlantorSlantor.txt": the footprint list
extern int DezeOblique;               // oblique photos of the open model
extern int DezeSlantorExtents;        // footprint files in use

// ---- Drone photos ------------------------------------------------------------------------------
extern std::string OPKfile; // drone photo positions: "SLANTORS/" + model name + ".OPK"
extern std::string DIR_OPK; // folder of the drone photos, ending with "/"
extern int DezeOPK;         // drone photo positions in TSOPK; 0 when the model has none
// Drone photo list: sorted without regard to case, duplicates ignored.
struct TSOPKLess
{
    bool operator()(const std::string& a, const std::string& b) const;
};
extern std::set<std::string, TSOPKLess> TSOPK;

// ---- Facade photos -----------------------------------------------------------------------------
extern int DezeFacades; // facade photo records of the open model
// The facade records of the containers loaded last, one container line each (header lines left
// out), their image field pointing at the photo as found on this machine.
extern std::vector<std::string> TSFACADES;
// The photo the photo window shows.
extern std::string THE_JPG;
// The measure-list index of the facade line highlighted last; -1 for none.
extern int LastSelectedLine;

// ---- Look-ups ----------------------------------------------------------------------------------
// The point whose photos are sought (project coordinates, M = 0); the photo windows read it.
extern TGIS_Point3D ForOBLIpoint;
// The sight line of the facade photo shown last (project coordinates): camera point (Facade1Z
// is -9999 until a photo was shown) and hit point.
extern double Facade1X, Facade1Y, Facade1Z, Facade2X, Facade2Y, Facade2Z;

// ---- Drone cameras and the geoid ---------------------------------------------------------------
// The drone record of the last EXIF listing that named a camera model.
extern DRONE GlobalDRONE;
// The geoid separation [m] applied to the last photo read; 0 when none was known.
extern float GlobalGeoidalSeparation;
// Whether a missing geoid raster was told this run.
extern bool GeoidMissingTold;

// ---- Oblique photo sets ------------------------------------------------------------------------
extern SLANTOREXTENT SlantorExtents[mx::photos::kMaxFootprintFiles]; // the footprint files, list order
extern mx::gis::FeatureLayer* LL;                                    // the footprint layer read last
extern OBLIQUE GotO8[mx::photos::kMaxCandidates];                    // candidates of the last search
// The constant the footprint files add to each camera-centre attribute (Korvel.ini [Obliques]
// "CameraCentreOffset", 0 when not set), read when a model's footprints are read.
extern double SHABESH;
// The vector layers the photo subsystem opened: each footprint file once per run.
extern mx::photos::GisWorkArea GIS_TMP;

// ---- The photo list of the oblique photo window ------------------------------------------------
namespace mx::photos
{
constexpr int kMaxPhotoList = 500;
}
extern OBLIQUE OOO[mx::photos::kMaxPhotoList]; // the photos that see the point clicked last, best first
extern int relevants;                          // entries of OOO in use

namespace mx::photos
{

// The measure-list id of a photo's line (a facade record's sight line, or a point reported from
// the oblique window) and the photo's whole path. An id is the photo path itself when it fits the
// engine's 79-character ids, otherwise a short key; no two photos share an id.
struct FacadeLine
{
    std::string id;
    std::string photo;
};
struct FacadeLineState
{
    // The lines drawn for TSFACADES, in its order.
    std::vector<FacadeLine> lines;
    // The id of the line LastSelectedLine named when it was highlighted: when the item there no
    // longer carries it, the measure list has changed and the highlight is forgotten.
    std::string lastSelectedId;
    // The last load found at least one container (the window then shows the lines' tools).
    bool containersFound = false;
    // The lines reported on points of oblique photos whose paths need a key, for the run.
    std::vector<FacadeLine> reportLines;
};
extern FacadeLineState facadeLineState;

// Where the footprint files' image files are found; its folder listings are kept between clicks.
ImageLocator& imageLocator();

// The state as at program start (every layer closed).
void resetPhotosState();

} // namespace mx::photos
