#pragma once
// The photo subsystem's state: the counts of the open model's photo data, the footprint files of
// its oblique photo set with their layers, the candidates and the photo list of the last search,
// and the point whose photos are sought. The model-open command sets the counts to 0 and the photo
// loading fills them. (The drone photo list and the oblique count are model state,
// shell/ModelState.h, because the File menu reads them.) Only the user-interface thread uses it.

#include "core/PanelStruct.h"
#include "photos/FootprintSets.h"
#include "photos/GisWorkArea.h"
#include "photos/ObliqueCamera.h"

extern int DezeFacades;        // facade photo records of the open model
extern int DezeSlantorExtents; // footprint files in use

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
