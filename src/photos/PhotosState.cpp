#include "photos/PhotosState.h"

int DezeFacades = 0;
int DezeSlantorExtents = 0;
TGIS_Point3D ForOBLIpoint = {0, 0, 0, 0};
double Facade1X = 0, Facade1Y = 0, Facade1Z = 0, Facade2X = 0, Facade2Y = 0, Facade2Z = 0;

namespace mx::photos
{

void resetPhotosState()
{
    DezeFacades = 0;
    DezeSlantorExtents = 0;
    ForOBLIpoint = {0, 0, 0, 0};
    Facade1X = Facade1Y = Facade1Z = Facade2X = Facade2Y = Facade2Z = 0;
}

} // namespace mx::photos
