#pragma once
// The process-wide state of the main form's unit that logic outside the forms reads: folders,
// command line, trace file, settings object, preferences and the view defaults handed to the
// engine. Folder strings use "/" and end with "/".

#include "core/PanelStore.h"
#include "core/PanelStruct.h"

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace mx::platform
{
class IniFile;
}

// ---- Folders and command line --------------------------------------------------------------
extern std::string KORVEL_;         // data root + "Korvel_/"
extern std::string KORVEL_T;        // KORVEL_ + "TMP/"
extern std::string ImagesFolder;    // KORVEL_T + "Temp/"
extern std::string MONITOREDFOLDER; // KORVEL_ + "JFR/"
extern std::string ROZ_Path;        // the executable's folder
extern std::string GlobalARGVforDebug;
extern std::vector<std::string> GlobalArgs;

// ---- Trace file, settings, side files --------------------------------------------------------
extern int PROCESSPID;
extern std::string LogFile;
extern std::FILE* fp_prt;
extern std::string KORVELINIFILENAME;
extern mx::platform::IniFile* KORVELINI;
extern std::string LOGO, NORTHARROW, KORVELDECAL, BrandingFileName;
extern std::vector<std::string> SatamsList;
extern bool IntelGPU;

// ---- Preferences -----------------------------------------------------------------------------
extern bool IMPERIAL;
extern bool ConfiguredForSolar;
extern int REDUCEJPGSIZE;
extern int ENERGYLOSSPERCENT;
extern int mode;
extern std::string JPG, GRAY, SEPIA;

// ---- Model state the preference commands and the File menu read ------------------------------
// (GlobalModelFileName, TodeleteVerticesFile, NL and layerName: shell/ModelState.h)
extern int DezeOblique;                  // oblique photos of the open model

// ---- Tables of neighbouring subsystems set up at start ----------------------------------------
extern std::vector<std::string> TScam; // drone camera table, header line first
// Drone photo list: sorted without regard to case, duplicates ignored.
struct TSOPKLess
{
    bool operator()(const std::string& a, const std::string& b) const;
};
extern std::set<std::string, TSOPKLess> TSOPK;
// The program-side list of measure records; null when it could not be made.
using MeasureDataList = std::vector<MEASURE_DATA*>;
extern MeasureDataList* measureData_ListPtr;

// ---- Dialog state ----------------------------------------------------------------------------
extern int KorvelMsgModalResult;
extern bool STOPKEYACTIVITY;

// ---- Status and timer ------------------------------------------------------------------------
extern std::string LabelForHelpCaption;
extern int elapsed;
extern double ProjectMinMax[6];
extern std::string ResolutionRemark, ResolutionReason;
extern float MemoryGB;

// ---- View and engine state -------------------------------------------------------------------
extern int dllOpen;
extern int fileLoaded;
extern int useTexturesFlag;
extern int alwaysShowCameraCursorFlag, touchScreenInputFlag;
extern float rgbLineArray[3], rgbPoint1Array[3], rgbPoint2Array[3], rgbObstructionArray[3];
extern float lineWidth, pointSize, pointObstructionSize;
extern int hitFlagObserver;
extern float observerWidth, observerSize;
extern int observerLineFlag, observerPointFlag;
extern float rgbLineObserverArray[3], rgbPointObserverArray[3];
extern int depthTestFlag, pointsFlag, obstructionDisplayFlag;
extern int screenX0, screenX1, screenX2, screenY0, screenY1, screenY2, screenXObstruction, screenYObstruction;
extern int hitFlag0, hitFlag1, hitFlag2, hitFlagObstruction;
extern double xyzArray0[3], xyzArray1[3], xyzArray2[3], xyzArrayObstruction[3], xyzDeltaArray[3],
    XYZDeltaArrayObstruction[3], xyzDeltaArrayNoData[3], xyzDeltaArrayObserver[3];
extern double rubberbandDistance, obstructionDistance, nodataDistance;
extern double obstructionSkipDistance;
extern double cameraXViewpoint, cameraYViewpoint, cameraZViewpoint;
extern double cameraFieldOfView, cameraStepFOV;
extern int cameraRotateSpeed;
extern double cameraXAngle, cameraYAngle, cameraZAngle;
extern double cameraStepAngle;
extern int cameraXPan, cameraZPan, cameraStepPan;
extern int reversePanDirectionFlag, reverseZoomDirectionFlag;
extern double cameraInitialDistance, cameraDistance;

// Gives the view and engine state its start values (the main form's constructor calls it).
void resetViewDefaults();

// Writes the engine's no-draw flag; batches of scene changes are bracketed by 1 and 0.
void Ov3d_WriteFlag_LIBFLAG_NO_DRAW(int flag);

// The open model's state (Offset, OriginalModelMinMax, SunGlobalLogfile and the rest).
#include "shell/ModelState.h"
