/*
 * Turns the environment, the command line and the settings file into the state a run begins with.
 * dataRoot yields the root, setDataFolders derives the global folder strings from it, and
 * makeDataFolders creates and tidies the folders those strings name, so the three have to run in
 * this order. An empty root has to be caught before setDataFolders, which would otherwise build
 * relative paths. The other functions work from their arguments and touch none of the shell's
 * globals.
 */
#include "shell/Startup.h"

#include "platform/AtomicWrite.h"
#include "platform/FileLookup.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Staging.h"
#include "platform/SystemInfo.h"
#include "platform/TextUtil.h"
#include "platform/Zip.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelSystem.h"
#include "shell/ShellState.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace mx::shell
{

std::string dataRoot(const char* home, bool executableOnUsb, const std::string& executableFolder)
{
    // The stick wins over HOME only when the executable's folder is known; an empty folder name
    // falls through to HOME.
    if (executableOnUsb && !executableFolder.empty())
        return executableFolder.back() == '/' ? executableFolder : executableFolder + "/";
    // A null HOME and an empty one are treated alike: both lead to the user database.
    std::string root = home ? home : "";
    if (root.empty())
        root = mx::platform::userDatabaseHome();
    if (root.empty())
        return {};
    // A relative HOME would put the data folders, and the inbox, under the start-up folder.
    return mx::platform::withTrailingSlash(mx::platform::absolutePath(root));
}

void setDataFolders(const std::string& root)
{
    // The pieces are joined as plain text, so root must already end with "/": "/home/u/" gives
    // KORVEL_T "/home/u/Korvel_/TMP/". KORVEL_ is set first because the others are built from it.
    KORVEL_ = root + "Korvel_/";
    KORVEL_T = KORVEL_ + "TMP/";
    ImagesFolder = KORVEL_T + "Temp/";
    MONITOREDFOLDER = KORVEL_ + "JFR/";
}

std::string startupModelFromArgs(const std::vector<std::string>& args)
{
    if (args.size() < 2)
        return {};
    std::string joined;
    for (size_t i = 1; i < args.size(); ++i)
        joined += (i > 1 ? " " : "") + args[i];
    // The arguments "/data/my" and "house.obj" join to "/data/my house.obj", which is taken whole.
    // With "a.xyz" and "-v" the joined text has another ending, so "a.xyz" alone is returned.
    joined = mx::platform::trim(joined);
    if (mx::platform::endsWithNoCase(joined, ".obj"))
        return joined;
    return args[1];
}

std::vector<std::string> globalArgsFrom(const std::vector<std::string>& args)
{
    std::vector<std::string> out;
    for (size_t i = 1; i < args.size() && out.size() < 20; ++i)
        out.push_back(args[i]);
    return out;
}

bool makeDataFolders(std::string& failedFolder)
{
    // The parent comes before the folders inside it. An error while looking counts as a missing
    // folder, and the first failure returns before the staging parent is set or anything is
    // removed.
    for (const std::string* folder : {&KORVEL_, &KORVEL_T, &MONITOREDFOLDER})
    {
        std::error_code ec;
        if (fs::is_directory(*folder, ec))
            continue;
        if (!KorvelCreateDir(*folder))
        {
            failedFolder = *folder;
            return false;
        }
    }
    // Libraries and outside programs that write by name make their outputs in the work folder.
    mx::platform::setStagingParent(KORVEL_T);
    mx::platform::removeUnfinishedUnpacks(KORVEL_T);
    // Writes of a killed run (the settings, the sun paths, the frames) leave their temporaries.
    for (const std::string& folder : {KORVEL_, KORVEL_T, ImagesFolder, KORVEL_ + "CustomIcons/"})
        mx::platform::removeTemporariesOfEndedRuns(folder);
    return true;
}

std::string traceFileName(const std::string& korvelT, int pid)
{
    // The process id keeps the trace files of runs going on at the same time apart.
    return korvelT + std::to_string(pid) + "_QLX.txt";
}

std::FILE* openTraceFile(const std::string& fileName)
{
    std::FILE* f = KORVELfopen(fileName, "w");
    if (f)
        std::fprintf(f, "Creating fp_prt %s\n", fileName.c_str());
    return f;
}

std::vector<std::string> droneCameraTable()
{
    // Fields follow the order of the header line. The Model column does not identify a row, since
    // M4E, M4TD and ZenmuseP1 occur more than once; the name in the first column does. One row has
    // blanks before a number, so a reader of the fields must tolerate them.
    return {
        "Drone,Focal35,W,H,Widthmm,Model,Focal,Global shutter,Max speed,Shot interval,FP version",
        "Mavic 3E,24,5280,3956,17.4,M3E,12.29,1,14,0.7,N",
        "Mavic 3T,24,8000,6000,6.4,M3T,4.4,  0,14,2,N",
        "Mavic 3 pro,24,5280,3956,12.64,L2D-20c,12.29,0,14,2,N",
        "Matrice 4E,24,5280,3956,17.4,M4E,12.29,1,14,0.5,N",
        "Matrice 4TD,24,8064,6048,7.98,M4TD,6.72,0,14,0.7,N",
        "Matrice 4E TELE,70,8064,6048,9.95,M4E,19.35,1,14,0.7,N",
        "Matrice 4TD TELE,70,8064,6048,9.95,M4TD,19.35,1,14,0.7,N",
        "Mini 4 Pro,24,8064,6048,6.72,FC8482,24.68,0,12,3,N",
        "M300 P1 (35mm),35,8192,5460,36,ZenmuseP1,35,1,14,1,N",
        "M300 P1 (24mm),24,8192,5460,36,ZenmuseP1,24,1,14,1,N",
        "M300 P1 (50mm),50,8192,5792,36,ZenmuseP1,50,1,14,1,O",
    };
}

bool isIntelRenderer(const std::string& rendererName)
{
    return mx::platform::toUpperAscii(rendererName).find("INTEL") != std::string::npos;
}

std::vector<std::string> customIconFiles(const std::string& folder, bool& folderExists)
{
    std::error_code ec;
    folderExists = fs::is_directory(folder, ec);
    if (!folderExists)
        return {};
    return mx::platform::findFiles(folder, "*.bmp", false);
}

std::string userSignFolder(const std::string& dataFolder)
{
    return dataFolder + "CustomIcons/";
}

std::vector<std::string> startupSignFiles(const std::string& programFolder, const std::string& dataFolder)
{
    bool exists = false;
    std::vector<std::string> files = customIconFiles(programFolder + "CustomIcons/", exists);
    // A program folder that exists but holds no bitmap falls back just like a missing one, which
    // is why the exists result is not looked at.
    if (files.empty())
        files = customIconFiles(userSignFolder(dataFolder), exists);
    return files;
}

} // namespace mx::shell

namespace mx::shell
{

StartupPreferences readStartupPreferences(const mx::platform::IniFile& ini)
{
    StartupPreferences prefs;
    // Both text preferences are compared exactly, case included, so a missing or differently
    // written value reads as false.
    prefs.imperial = ini.ReadString("Oskel", "Units", "") == "NonMetric3D";
    prefs.configuredForSolar = ini.ReadString("Modelux3D", "ConfiguredForSolar", "") == "YES";
    prefs.reduceJpgSize = ini.ReadInteger("Modelux3D", "Texture", 16384);
    prefs.energyLossPercent = ini.ReadInteger("Modelux3D", "EnergyLoss", 10);
    return prefs;
}

} // namespace mx::shell
