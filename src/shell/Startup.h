#pragma once
// Window-free steps of program start: the data root and folders, the command line, the trace
// file of the run and the drone camera table.

#include <cstdio>
#include <string>
#include <vector>

namespace mx::shell
{

// The data root: $HOME + "/", or the executable's folder when the executable lies on a USB
// storage device (so a program run from a stick keeps its data there). Absolute, ending with "/"
// (a relative HOME is taken from the current folder). Without a
// HOME the user database's home folder is taken; empty when that names none either (the program
// then keeps no data anywhere rather than at the root of the file system).
std::string dataRoot(const char* home, bool executableOnUsb, const std::string& executableFolder);

// The message shown when there is no data root.
constexpr const char* kNoHomeFolderMessage =
    "No home folder is known for this user: HOME is not set and the user database names none.\n"
    "Set HOME to a folder the program may keep its data in.";

// Sets KORVEL_, KORVEL_T, ImagesFolder and MONITOREDFOLDER from the data root.
void setDataFolders(const std::string& root);

// The model named on the command line (args[0] is the program). An unquoted ".obj" path with
// blanks arrives split into pieces; when all arguments joined by blanks end in ".obj" (any case)
// the whole joined text is the model. Empty when no argument is given.
std::string startupModelFromArgs(const std::vector<std::string>& args);

// At most 20 arguments after the program's own path.
std::vector<std::string> globalArgsFrom(const std::vector<std::string>& args);

// Creates KORVEL_, KORVEL_T and MONITOREDFOLDER in this order where missing, then removes what a
// killed run left of its unfinished archive unpacks and the temporary files of its writes in
// KORVEL_, KORVEL_T, ImagesFolder and the custom icons. False with failedFolder set to the first
// folder that could not be made.
bool makeDataFolders(std::string& failedFolder);

// KORVEL_T + pid + "_QLX.txt".
std::string traceFileName(const std::string& korvelT, int pid);

// Opens the trace file of the run (replacing an old one) and writes its first line; null when
// it cannot be opened.
std::FILE* openTraceFile(const std::string& fileName);

// The drone camera table: a header line and one comma-separated line per camera.
std::vector<std::string> droneCameraTable();

// True when the OpenGL renderer's name contains "INTEL" in any case.
bool isIntelRenderer(const std::string& rendererName);

// The user's custom icons: the "*.bmp" files of folder (no sub-folders), sorted by name.
// Sets folderExists to whether the folder is there.
std::vector<std::string> customIconFiles(const std::string& folder, bool& folderExists);

// The user's own sign folder: dataFolder + "CustomIcons/". The sign palette writes its blue flag
// there when there is no sign at all (the program's folder may not be writable).
std::string userSignFolder(const std::string& dataFolder);

// The sign pictures the start-up offers: the custom icons of the program's folder
// (programFolder + "CustomIcons/"), or, when it holds none, those of userSignFolder(dataFolder).
std::vector<std::string> startupSignFiles(const std::string& programFolder, const std::string& dataFolder);

} // namespace mx::shell

namespace mx::platform
{
class IniFile;
}

namespace mx::shell
{

// The preferences read from the settings file at start.
struct StartupPreferences
{
    bool imperial = false;           // [Oskel] "Units" is "NonMetric3D"
    bool configuredForSolar = false; // [Modelux3D] "ConfiguredForSolar" is "YES"
    int reduceJpgSize = 16384;       // [Modelux3D] "Texture"
    int energyLossPercent = 10;      // [Modelux3D] "EnergyLoss"
};

StartupPreferences readStartupPreferences(const mx::platform::IniFile& ini);

} // namespace mx::shell
