#include "photos/PhotosState.h"

#include "photos/Geoid.h"

int DezeFacades = 0;
int DezeSlantorExtents = 0;
TGIS_Point3D ForOBLIpoint = {0, 0, 0, 0};
double Facade1X = 0, Facade1Y = 0, Facade1Z = -9999, Facade2X = 0, Facade2Y = 0, Facade2Z = 0;
DRONE GlobalDRONE;
float GlobalGeoidalSeparation = 0;
bool GeoidMissingTold = false;
std::vector<std::string> TSFACADES;
std::string THE_JPG;
int LastSelectedLine = -1;

namespace mx::photos
{

FacadeLineState facadeLineState;

void resetPhotosState()
{
    DezeFacades = 0;
    DezeSlantorExtents = 0;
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
}

} // namespace mx::photos
