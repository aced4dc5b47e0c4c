#include "photos/PhotosState.h"

int DezeFacades = 0;
int DezeSlantorExtents = 0;

namespace mx::photos
{

void resetPhotosState()
{
    DezeFacades = 0;
    DezeSlantorExtents = 0;
}

} // namespace mx::photos
