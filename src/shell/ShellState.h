#pragma once
// The shell's own process-wide state: folders, command line, trace file, settings object,
// preferences, the help line and status texts, and the engine's life and look that the main
// form hands to the engine at start. Folder strings use "/" and end with "/". Only the
// user-interface thread touches it. The open model's state is in shell/ModelState.h.

#include <cstdio>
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
extern int ENERGYLOSSPERCENT; // read at start; the yield reports use it
extern int mode;
extern std::string JPG, GRAY, SEPIA;

// ---- Tables set up at start ------------------------------------------------------------------
extern std::vector<std::string> TScam; // drone camera table, header line first

// ---- Dialog state ----------------------------------------------------------------------------
extern int KorvelMsgModalResult;
extern bool STOPKEYACTIVITY;

// ---- Help line, status and timer -------------------------------------------------------------
extern std::string LabelForHelpCaption; // what the help label of the tool bar shows
extern std::string RegularHelp;         // the standing help text, back when a mode ends
extern int elapsed;
extern double ProjectMinMax[6];
extern std::string ResolutionRemark, ResolutionReason;
extern float MemoryGB;

// ---- Click modes: written only by the click router (shell/ClickRouter.h) ---------------------
extern bool DigiArmed;     // a digitizing mode is armed
extern bool BILLBOARDMODE; // a Shift+left click places a billboard
extern int MOVEBILLBOARD;  // 1 moves the picked billboard, 2 its group, on the next Shift+click

// ---- Engine life and look (start values from the main form's constructor) ---------------------
extern int dllOpen;
extern int fileLoaded;
extern int useTexturesFlag;
extern int alwaysShowCameraCursorFlag, touchScreenInputFlag;
extern float rgbLineArray[3], rgbPoint1Array[3], rgbPoint2Array[3], rgbObstructionArray[3];
extern float lineWidth, pointSize, pointObstructionSize;
extern float observerWidth, observerSize;
extern int observerLineFlag, observerPointFlag;
extern float rgbLineObserverArray[3], rgbPointObserverArray[3];
extern int depthTestFlag, pointsFlag, obstructionDisplayFlag;
extern double obstructionSkipDistance;
extern int StatusbarHeight; // the engine's status strip along the top of the view [px], 30

namespace mx::shell
{

// The wait for a model that the caption shows: while no model is loaded the timer counts the
// seconds in it, until an open ends refused (an archive declined or not unpackable); then the
// caption tells that and stays, until the next open starts waiting again.
struct ModelWait
{
    bool ended = false;
};
ModelWait& modelWait();

// Gives the engine's life and look their start values (the main form's constructor calls it).
void resetEngineLook();

// Everything above as at program start: folders and names empty, preferences at their
// defaults, the trace file closed and the settings object released, and the shell's observer
// lists and click router emptied. The process-wide reset calls it before the data folders are
// set.
void resetShellState();

} // namespace mx::shell

// Writes the engine's no-draw flag; batches of scene changes are bracketed by 1 and 0.
void Ov3d_WriteFlag_LIBFLAG_NO_DRAW(int flag);
