#pragma once
// The measuring state: the program's list of measure records beside the engine's measure list,
// and the rubber band, the last two-point measurement (points, hit flags, screen positions,
// distances). Only the user-interface thread touches it.

#include "core/PanelStruct.h"

#include <memory>
#include <vector>

// ---- Measure records ---------------------------------------------------------------------------
// The records read from the last imported measurement file, owned by the list. The main form's
// set-up makes the list; null when it could not be made.
using MeasureDataList = std::vector<std::unique_ptr<MEASURE_DATA>>;
extern MeasureDataList *measureData_ListPtr;

// ---- Rubber band -------------------------------------------------------------------------------
// Points 0..2 and the obstruction point [local m], their hit flags (2 found on the mesh, 0 not)
// and screen positions [px], and the band's lengths [m].
extern int hitFlag0, hitFlag1, hitFlag2, hitFlagObstruction;
extern int hitFlagObserver; // 1 at start; the band's reset clears it
extern int screenX0, screenX1, screenX2, screenY0, screenY1, screenY2, screenXObstruction, screenYObstruction;
extern double xyzArray0[3], xyzArray1[3], xyzArray2[3], xyzArrayObstruction[3], xyzDeltaArray[3],
    XYZDeltaArrayObstruction[3], xyzDeltaArrayNoData[3], xyzDeltaArrayObserver[3];
extern double rubberbandDistance, obstructionDistance, nodataDistance;

namespace mx::measure
{

// Makes the empty measure list (measureData_ListPtr stays null when that fails); an older list
// and its records are released first.
void createMeasureList();

// The state above as at program start: no measure list, the rubber band cleared.
void resetMeasureState();

} // namespace mx::measure
