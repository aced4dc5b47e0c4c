/*
 * Holds the model-open command's process-wide settings and timings and puts them back to their
 * starting values in one call. Each starting value stands twice, in its definition and in the
 * reset, so a change to one needs the other.
 */
#include "models/ModelsState.h"

#include "models/ModelEvents.h"
#include "models/ModelOpen.h"
#include "models/VertexMarking.h"

std::string PRODUCERNAME = "Modelux64";
int Ov3d_StatusBar_COLOR = 0x00FF0000; // blue (0x00BBGGRR)
float NorthArrowSize = 8.0f;
double StartRead = 0;
double ElapsedRead = 0;
float lineWidth_ML = 6.0f, pointSize_ML = 8.0f;
int depthTestFlag_ML = 0, pointsFlag_ML = 0;
std::string ModuleType;
std::string GlobalWhereSearched3dModels;
std::string FNCSV;
double ShiftXYZ[3] = {0, 0, 0};

namespace mx::models
{

// Built on the first call; later callers get the same object, so a limit changed through the
// reference stays until the reset.
UnzipLimits& unzipLimits()
{
    static UnzipLimits limits;
    return limits;
}

void resetModelsState()
{
    PRODUCERNAME = "Modelux64";
    Ov3d_StatusBar_COLOR = 0x00FF0000;
    NorthArrowSize = 8.0f;
    StartRead = ElapsedRead = 0;
    lineWidth_ML = 6.0f;
    pointSize_ML = 8.0f;
    depthTestFlag_ML = pointsFlag_ML = 0;
    ModuleType.clear();
    GlobalWhereSearched3dModels.clear();
    FNCSV.clear();
    ShiftXYZ[0] = ShiftXYZ[1] = ShiftXYZ[2] = 0;
    modelEvents() = {};
    unzipLimits() = {};
    resetVertexMarking();
}

} // namespace mx::models
