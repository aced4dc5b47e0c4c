#pragma once
// The photo library's state: the photo lists and counts of the open model (the oblique footprint
// list, the drone photo positions, the facade records), the footprint files of the oblique photo set with
// their layers, the candidates and the photo list of the last search, and the points the photo
// look-ups work on. The model-open command forgets them before a model is read and the photo reading fills
// them (photos/PhotoCompanions.h). Only the user-interface thread touches it.

#include "core/PanelStruct.h"
#include "photos/FootprintSets.h"
#include "photos/GisWorkArea.h"
#include "photos/ObliqueCamera.h"

#include <set>
#include <string>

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

// ---- Look-ups ----------------------------------------------------------------------------------
// The point whose photos are sought (project coordinates, M = 0); the photo windows read it.
extern TGIS_Point3D ForOBLIpoint;
// The picked facade line (project coordinates) the photo window shows its photo for.
extern double Facade1X, Facade1Y, Facade1Z, Facade2X, Facade2Y, Facade2Z;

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

// Where the footprint files' image files are found; its folder listings are kept between clicks.
ImageLocator& imageLocator();

// The state as at program start (every layer closed).
void resetPhotosState();

} // namespace mx::photos
