/*
 * Defines the photo library's global lists, counts and look-up points with their start values, and
 * puts them all back in one function. The other photo code reads and writes these variables
 * directly, so a variable added here also needs its line in the reset.
 */
#include "photos/PhotosState.h"

#include "photos/Geoid.h"
#include "photos/ObliquePhotos.h"
#include "platform/TextUtil.h"

std::string SLANTORSLANTORTXT;
int DezeOblique = 0;
int DezeSlantorExtents = 0;

std::string OPKfile;
std::string DIR_OPK;
int DezeOPK = 0;
// Neither of "A1.JPG" and "a1.jpg" is less than the other, so the set takes them as one entry and
// keeps the spelling inserted first.
bool TSOPKLess::operator()(const std::string& a, const std::string& b) const
{
    return mx::platform::toLowerAscii(a) < mx::platform::toLowerAscii(b);
}
std::set<std::string, TSOPKLess> TSOPK;

int DezeFacades = 0;
std::vector<std::string> TSFACADES;
std::string THE_JPG;
int LastSelectedLine = -1;

TGIS_Point3D ForOBLIpoint = {0, 0, 0, 0};
double Facade1X = 0, Facade1Y = 0, Facade1Z = -9999, Facade2X = 0, Facade2Y = 0, Facade2Z = 0;
DRONE GlobalDRONE;
float GlobalGeoidalSeparation = 0;
bool GeoidMissingTold = false;

SLANTOREXTENT SlantorExtents[mx::photos::kMaxFootprintFiles];
mx::gis::FeatureLayer* LL = nullptr;
OBLIQUE GotO8[mx::photos::kMaxCandidates];
double SHABESH = 0.0;
mx::photos::GisWorkArea GIS_TMP;
OBLIQUE OOO[mx::photos::kMaxPhotoList];
int relevants = 0;

namespace mx::photos
{

FacadeLineState facadeLineState;

namespace
{
ImageLocator images;
}

ImageLocator& imageLocator()
{
    return images;
}

void resetPhotosState()
{
    SLANTORSLANTORTXT.clear();
    DezeOblique = 0;
    DezeSlantorExtents = 0;
    OPKfile.clear();
    DIR_OPK.clear();
    DezeOPK = 0;
    TSOPK.clear();
    DezeFacades = 0;
    ForOBLIpoint = {0, 0, 0, 0};
    Facade1X = Facade1Y = Facade2X = Facade2Y = Facade2Z = 0;
    Facade1Z = -9999;
    GlobalDRONE = DRONE{};
    GlobalGeoidalSeparation = 0;
    GeoidMissingTold = false;
    resetGeoidRasters();
    TSFACADES.clear();
    THE_JPG.clear();
    LastSelectedLine = -1;
    facadeLineState = {};
    // Each slot is overwritten, not just those in use, so no record of an earlier model stays
    // behind.
    for (SLANTOREXTENT& file : SlantorExtents)
        file = SLANTOREXTENT{};
    // LL does not own its layer: it is nulled before GIS_TMP closes the layers, so it cannot be
    // left pointing at a closed one.
    LL = nullptr;
    for (OBLIQUE& candidate : GotO8)
        candidate = OBLIQUE{};
    SHABESH = 0.0;
    GIS_TMP.clear();
    for (OBLIQUE& photo : OOO)
        photo = OBLIQUE{};
    relevants = 0;
    images.setTree({});
    photoSearchOptions() = PhotoSearchOptions{};
}

} // namespace mx::photos
