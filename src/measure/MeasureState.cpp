#include "measure/MeasureState.h"

#include <algorithm>
#include <new>

MeasureDataList *measureData_ListPtr = nullptr;

int hitFlag0 = 0, hitFlag1 = 0, hitFlag2 = 0, hitFlagObstruction = 0;
int hitFlagObserver = 1;
int screenX0 = 0, screenX1 = 0, screenX2 = 0, screenY0 = 0, screenY1 = 0, screenY2 = 0,
    screenXObstruction = 0, screenYObstruction = 0;
double xyzArray0[3], xyzArray1[3], xyzArray2[3], xyzArrayObstruction[3], xyzDeltaArray[3],
    XYZDeltaArrayObstruction[3], xyzDeltaArrayNoData[3], xyzDeltaArrayObserver[3];
double rubberbandDistance = 0, obstructionDistance = 0, nodataDistance = 0;

namespace mx::measure
{

void createMeasureList()
{
    delete measureData_ListPtr;
    measureData_ListPtr = new (std::nothrow) MeasureDataList();
}

void resetMeasureState()
{
    delete measureData_ListPtr;
    measureData_ListPtr = nullptr;
    hitFlag0 = hitFlag1 = hitFlag2 = hitFlagObstruction = 0;
    hitFlagObserver = 1;
    screenX0 = screenX1 = screenX2 = screenY0 = screenY1 = screenY2 = 0;
    screenXObstruction = screenYObstruction = 0;
    for (double *a : {xyzArray0, xyzArray1, xyzArray2, xyzArrayObstruction, xyzDeltaArray,
                      XYZDeltaArrayObstruction, xyzDeltaArrayNoData, xyzDeltaArrayObserver})
        std::fill_n(a, 3, 0.0);
    rubberbandDistance = obstructionDistance = nodataDistance = 0;
}

} // namespace mx::measure
