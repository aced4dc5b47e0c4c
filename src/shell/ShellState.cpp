/*
 * Defines the shell's process-wide variables and can return them to their start values within a
 * running process. resetShellState does the whole job: it empties strings and tables, releases the
 * trace file and settings object, clears click handling and observers, and calls resetEngineLook
 * for the drawing defaults. Whoever listens through shellEvents must join again afterwards. A
 * variable added here needs its own line in one of the two resets.
 */
#include "shell/ShellState.h"

#include "platform/IniFile.h"
#include "platform/Staging.h"
#include "shell/ClickRouter.h"
#include "shell/ControlPointGrabber.h"
#include "shell/Inbox.h"
#include "shell/KorvelSystem.h"
#include "shell/ShellEvents.h"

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
int REDUCEJPGSIZE = 16384;
int ENERGYLOSSPERCENT = 10;
int mode = 0;
std::string JPG, GRAY, SEPIA;

std::vector<std::string> TScam;

int KorvelMsgModalResult = 0;
bool STOPKEYACTIVITY = false;

namespace
{
// Shared by the initialiser of RegularHelp and by resetShellState, so both give the same text.
const char* const kRegularHelp =
    "\tLMouse or arrows to rotate,  RMouse to pan, Wheel or +/- or both buttons to zoom";
} // namespace

std::string LabelForHelpCaption;
std::string RegularHelp = kRegularHelp;
int elapsed = 0;
double ProjectMinMax[6];
std::string ResolutionRemark, ResolutionReason;
float MemoryGB = 0;

bool DigiArmed = false;
bool BILLBOARDMODE = false;
int MOVEBILLBOARD = 0;

int dllOpen = 0;
int fileLoaded = 0;
int useTexturesFlag = 1;
int alwaysShowCameraCursorFlag = 0, touchScreenInputFlag = 0;
// These colours and the sizes below are zero until resetEngineLook runs.
float rgbLineArray[3], rgbPoint1Array[3], rgbPoint2Array[3], rgbObstructionArray[3];
float lineWidth, pointSize, pointObstructionSize;
float observerWidth, observerSize;
int observerLineFlag, observerPointFlag;
// Neither reset restores these two arrays; a changed observer colour stays.
float rgbLineObserverArray[3] = {0, 0, 1}, rgbPointObserverArray[3] = {0, 0, 1};
int depthTestFlag, pointsFlag, obstructionDisplayFlag;
double obstructionSkipDistance;
int StatusbarHeight = 30;

namespace mx::shell
{

namespace
{
void set3(float* a, float x, float y, float z)
{
    a[0] = x;
    a[1] = y;
    a[2] = z;
}
} // namespace

// Can be called alone, as it touches only drawing settings and the engine flags. It sets dllOpen
// and fileLoaded to 0 without closing anything.
void resetEngineLook()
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
    observerWidth = 1.0f;
    observerSize = 3.0f;
    observerLineFlag = 1;
    observerPointFlag = 1;
    depthTestFlag = 0;
    pointsFlag = 1;
    obstructionDisplayFlag = 1;
    obstructionSkipDistance = 0;
}

// Callers share one object through the reference, built at the first call.
ModelWait& modelWait()
{
    static ModelWait wait;
    return wait;
}

void resetShellState()
{
    // The list holds addresses because a braced list of strings would hold copies, and clearing
    // those would leave the globals full. RegularHelp is absent since it returns to its text, not
    // to empty.
    for (std::string* s :
         {&KORVEL_, &KORVEL_T, &ImagesFolder, &MONITOREDFOLDER, &ROZ_Path, &GlobalARGVforDebug, &LogFile,
          &KORVELINIFILENAME, &LOGO, &NORTHARROW, &KORVELDECAL, &BrandingFileName, &JPG, &GRAY, &SEPIA,
          &LabelForHelpCaption, &ResolutionRemark, &ResolutionReason, &BFW_Caption})
        s->clear();
    mx::platform::setStagingParent({}); // it was the work folder
    GlobalArgs.clear();
    SatamsList.clear();
    TScam.clear();
    PROCESSPID = 0;
    // fclose must not be given null. closeRunFiles tests the same pointer, so the null set below
    // also keeps it from closing the stream twice.
    if (fp_prt)
        std::fclose(fp_prt);
    fp_prt = nullptr;
    // The settings object is released here, so pointers to it held elsewhere become invalid.
    // Deleting null is harmless, which lets the reset run before any settings file was opened.
    delete KORVELINI;
    KORVELINI = nullptr;
    IntelGPU = false;

    IMPERIAL = false;
    ConfiguredForSolar = false;
    REDUCEJPGSIZE = 16384;
    ENERGYLOSSPERCENT = 10;
    mode = 0;

    KorvelMsgModalResult = 0;
    STOPKEYACTIVITY = false;
    RegularHelp = kRegularHelp;
    elapsed = 0;
    // Assigns a fresh value to the same object, so references obtained earlier stay valid and see
    // the reset state.
    modelWait() = {};
    std::fill(std::begin(ProjectMinMax), std::end(ProjectMinMax), 0.0);
    MemoryGB = 0;

    mx::shell::resetClickModes();
    clickRouter().clear();
    // The lists are replaced inside the same object: references to it remain usable, but the
    // joined observers are gone.
    shellEvents() = {};

    resetEngineLook();
    StatusbarHeight = 30;

    LastTick = 0;
    FOLDERMONITORINGBUSY = false;
    FromModel_X = FromModel_Y = FromModel_Z = 0;
    FromModelFresh = false;
}

} // namespace mx::shell
