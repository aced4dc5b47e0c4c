/*
 * Defines the process-wide variables with the values they hold before any code runs, and gives the
 * view and engine group its working defaults. Many of that group have no initialiser here, so they
 * are zero until resetViewDefaults runs: lineWidth, for instance, goes from 0 to 2. That reset
 * leaves folders, settings, preferences and the photo tables as they are. The variables are plain
 * globals without locking.
 */
#include "shell/ShellGlobals.h"

#include "platform/TextUtil.h"

#include <algorithm>


std::string KORVEL_, KORVEL_T, ImagesFolder, MONITOREDFOLDER, ROZ_Path;
std::string GlobalARGVforDebug;
std::vector<std::string> GlobalArgs;

int PROCESSPID = 0;
std::string LogFile;
std::FILE* fp_prt = nullptr;
std::string KORVELINIFILENAME;
mx::platform::IniFile* KORVELINI = nullptr;
std::string LOGO, NORTHARROW, KORVELDECAL, BrandingFileName;
std::vector<std::string> SatamsList;
bool IntelGPU = false;

bool IMPERIAL = false;
bool ConfiguredForSolar = false;
// Starts at the largest limit that textureLimitFromCaption can return.
int REDUCEJPGSIZE = 16384;
int ENERGYLOSSPERCENT = 10;
int mode = 0;
std::string JPG, GRAY, SEPIA;

int DezeOblique = 0;

std::vector<std::string> TScam;

// Two names that differ only in case compare as not less either way, so the set treats them as
// equal: after "IMG_1.JPG", inserting "img_1.jpg" changes nothing and the first spelling stays.
bool TSOPKLess::operator()(const std::string& a, const std::string& b) const
{
    return mx::platform::toLowerAscii(a) < mx::platform::toLowerAscii(b);
}
std::set<std::string, TSOPKLess> TSOPK;
MeasureDataList* measureData_ListPtr = nullptr;

int KorvelMsgModalResult = 0;
bool STOPKEYACTIVITY = false;

std::string LabelForHelpCaption;
int elapsed = 0;
// Without an initialiser, static storage still makes all six values zero.
double ProjectMinMax[6];
std::string ResolutionRemark, ResolutionReason;
float MemoryGB = 0;

int dllOpen = 0;
int fileLoaded = 0;
int useTexturesFlag = 1;
int alwaysShowCameraCursorFlag = 0, touchScreenInputFlag = 0;
float rgbLineArray[3], rgbPoint1Array[3], rgbPoint2Array[3], rgbObstructionArray[3];
float lineWidth, pointSize, pointObstructionSize;
int hitFlagObserver;
float observerWidth, observerSize;
int observerLineFlag, observerPointFlag;
// Blue is set only here; resetViewDefaults does not touch these two arrays, so a colour changed
// during the run survives it.
float rgbLineObserverArray[3] = {0, 0, 1}, rgbPointObserverArray[3] = {0, 0, 1};
int depthTestFlag, pointsFlag, obstructionDisplayFlag;
int screenX0, screenX1, screenX2, screenY0, screenY1, screenY2, screenXObstruction, screenYObstruction;
int hitFlag0, hitFlag1, hitFlag2, hitFlagObstruction;
double xyzArray0[3], xyzArray1[3], xyzArray2[3], xyzArrayObstruction[3], xyzDeltaArray[3],
    XYZDeltaArrayObstruction[3], xyzDeltaArrayNoData[3], xyzDeltaArrayObserver[3];
double rubberbandDistance, obstructionDistance, nodataDistance;
double obstructionSkipDistance;
double cameraXViewpoint, cameraYViewpoint, cameraZViewpoint;
double cameraFieldOfView, cameraStepFOV;
int cameraRotateSpeed;
double cameraXAngle, cameraYAngle, cameraZAngle;
double cameraStepAngle;
int cameraXPan, cameraZPan, cameraStepPan;
int reversePanDirectionFlag, reverseZoomDirectionFlag;
double cameraInitialDistance, cameraDistance;

namespace
{
// The length is not checked: the caller must pass an array of at least three floats.
void set3(float* a, float x, float y, float z)
{
    a[0] = x;
    a[1] = y;
    a[2] = z;
}
void zero3(double* a)
{
    std::fill(a, a + 3, 0.0);
}
} // namespace

// Only variables change here. Nothing is closed or freed: setting dllOpen and fileLoaded to 0 just
// forgets what they recorded. Calling it again gives the same state.
void resetViewDefaults()
{
    dllOpen = 0;
    fileLoaded = 0;
    useTexturesFlag = 1;
    alwaysShowCameraCursorFlag = 0;
    touchScreenInputFlag = 0;
    set3(rgbLineArray, 1, 0, 0);
    set3(rgbPoint1Array, 1, 0, 1);
    set3(rgbPoint2Array, 0, 1, 1);
    set3(rgbObstructionArray, 0, 1, 0);
    lineWidth = 2.0f;
    pointSize = 7.0f;
    pointObstructionSize = 10.0f;
    // Starts at 1, unlike the other hit flags below, which start at 0.
    hitFlagObserver = 1;
    observerWidth = 1.0f;
    observerSize = 3.0f;
    observerLineFlag = 1;
    observerPointFlag = 1;
    depthTestFlag = 0;
    pointsFlag = 1;
    obstructionDisplayFlag = 1;
    screenX0 = screenX1 = screenX2 = screenY0 = screenY1 = screenY2 = 0;
    screenXObstruction = screenYObstruction = 0;
    hitFlag0 = hitFlag1 = hitFlag2 = hitFlagObstruction = 0;
    // The list turns the arrays into pointers and loses their lengths, so zero3 relies on each
    // having three elements. A new coordinate array has to be added here to be reset.
    for (double* a : {xyzArray0, xyzArray1, xyzArray2, xyzArrayObstruction, xyzDeltaArray,
                      XYZDeltaArrayObstruction, xyzDeltaArrayNoData, xyzDeltaArrayObserver})
        zero3(a);
    rubberbandDistance = obstructionDistance = nodataDistance = 0;
    obstructionSkipDistance = 0;
    cameraXViewpoint = cameraYViewpoint = cameraZViewpoint = 0;
    cameraFieldOfView = 30.0;
    cameraStepFOV = 1.0;
    cameraRotateSpeed = 1;
    cameraXAngle = cameraYAngle = cameraZAngle = 0;
    cameraStepAngle = 5.0;
    cameraXPan = cameraZPan = 0;
    cameraStepPan = 1;
    reversePanDirectionFlag = reverseZoomDirectionFlag = 0;
    cameraInitialDistance = cameraDistance = 0;
}
