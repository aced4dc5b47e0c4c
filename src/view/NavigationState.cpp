/*
 * Holds the view's navigation, video and fly-through variables with their start values, and puts
 * them back to these on request. The values are written twice, at the definitions and in
 * resetNavigationState, so a change or a new variable has to be made in both places.
 */
#include "view/NavigationState.h"

#include <algorithm>

int MouseLB = 0, MouseRB = 0;
int MousexPos = 0, MouseyPos = 0;
int LastMousexPos = 0, LastMouseyPos = 0;
char LRUD = ' ';
int DezeLMouseMove = 0;
double CAMERAXANGLE = 0, CAMERAYANGLE = 0, CAMERAZANGLE = 0;
double CAMERASTEPANGLE = 0;
// Lies outside the range of a compass azimuth, so the first one shown differs from it.
int LastAz = -9;
double LastClickedProject[3] = {0, 0, 0};
bool LastClickedFound = false;
bool keep_goingAVI = false;
double GlobalVideoRotationStep = 5.0;
float FRAMERATE = 25.0f;
std::int32_t AVIframe = 0;
std::string PanoramaFolder;
std::vector<FLYTROUGHWAYPOINT> FTWP;
// Must follow each change of FTWP: flyThroughKey tests this count, not the vector, before it looks
// up a point.
int DezeFTWP = 0;
float FlytroughLength = 0, FlytroughSta = 0, DeltaFlytroughSta = 0, AviDuration = 0;
float GlobalFlyTroughSKEW = 0, GlobalFlyDeltaZ = 0;
std::string FlyThroughPathFile;
mx::gis::VectorLayer FTLL;
std::vector<std::string> TSCSV;

namespace mx::view
{

void resetNavigationState()
{
    MouseLB = MouseRB = 0;
    MousexPos = MouseyPos = LastMousexPos = LastMouseyPos = 0;
    LRUD = ' ';
    DezeLMouseMove = 0;
    CAMERAXANGLE = CAMERAYANGLE = CAMERAZANGLE = CAMERASTEPANGLE = 0;
    LastAz = -9;
    std::fill_n(LastClickedProject, 3, 0.0);
    LastClickedFound = false;
    keep_goingAVI = false;
    GlobalVideoRotationStep = 5.0;
    FRAMERATE = 25.0f;
    AVIframe = 0;
    PanoramaFolder.clear();
    FTWP.clear();
    DezeFTWP = 0;
    FlytroughLength = FlytroughSta = DeltaFlytroughSta = AviDuration = 0;
    GlobalFlyTroughSKEW = GlobalFlyDeltaZ = 0;
    FlyThroughPathFile.clear();
    FTLL = {};
    TSCSV.clear();
}

} // namespace mx::view
