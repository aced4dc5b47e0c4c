/*
 * Holds the globals of the open model and the functions that empty, begin and prepare them.
 * beginModel and resetModelState share forgetModel; the reset goes further and also empties the
 * layer table, the folder names and the folder guard, so it has to run before setModelFolders, not
 * after. The per-model folders are derived from the model path by modelFoldersOf, so creating
 * folders, naming the log and clearing temporaries agree on them. The log stream outlives both
 * kinds of clearing and is released only by closeComprehensiveLog.
 */
#include "shell/ModelState.h"

#include "core/FixedText.h"
#include "platform/AtomicWrite.h"
#include "platform/FolderTree.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <cstring>

std::string GlobalModelFileName;
std::string INPUTFILENAME;
std::vector<std::string> INPUTFILES;
std::vector<std::string> TSImportedFiles;
std::string Customer;
std::string GlobalONCFileName;
std::string TodeleteVerticesFile;
std::string LastPathFileName;
bool FLIPPED = false;
bool INDOOR = false;

double OriginalobjectCenter[3];
double Offset[3];
double OCENTER[3];
double BeforeRotateCenter[3];
double OriginalModelMinMax[6];
double OCENTERLat = 0, OCENTERLon = 0;
mx::gis::GisPoint CenterPwgs;
int EPSG = 0;
mx::gis::CoordinateSystem GlobalCS;
double SCALE = 1.0;

std::string ShowObliques = ", Alt+LClick for Oblique";

int NL = 0, NF = 0, NV = 0;
// Static storage starts as zeros, so every row has an empty name before the first scan.
char layerName[kMaxLayers][kLayerNameSize];
int LayerFirstVertex[kMaxLayers];
int LayerLastVertex[kMaxLayers];

std::string MEASUREMENTSFOLDER, SCREENSHOTSFOLDER, PANELSFOLDER, SHADINGFOLDER, Solarpath;
// Null means that no log is open; opening and closing both decide by this pointer, not by the file
// name.
std::FILE* SunGlobalLogfile = nullptr;
std::string SunGlobalLogfileName;

namespace mx::shell
{

namespace
{
// The array's length is deduced from its type, so the same code clears three and six values, and a
// bare pointer does not compile.
template <size_t N> void zero(double (&values)[N])
{
    std::fill(values, values + N, 0.0);
}

// What an open forgets of the previous model before the new one brings its own.
void forgetModel()
{
    // Layer rows, folder names and LastPathFileName are not cleared here; resetModelState does
    // that itself.
    GlobalModelFileName.clear();
    INPUTFILENAME.clear();
    INPUTFILES.clear();
    TSImportedFiles.clear();
    Customer.clear();
    GlobalONCFileName.clear();
    TodeleteVerticesFile.clear();
    FLIPPED = false;
    INDOOR = false;
    zero(OriginalobjectCenter);
    zero(Offset);
    zero(OCENTER);
    zero(BeforeRotateCenter);
    zero(OriginalModelMinMax);
    OCENTERLat = OCENTERLon = 0;
    CenterPwgs = {};
    // A model that brings no coordinate system must not be placed with the previous one's.
    EPSG = 0;
    GlobalCS = {};
    // A scale is neutral at 1, so this value is not zeroed like the others.
    SCALE = 1.0;
}
} // namespace

ModelFolders modelFoldersOf(const std::string& modelPath)
{
    ModelFolders folders;
    // Only strings are built and the disk is not touched. For "/jobs/a/site.obj" the model folder
    // is "/jobs/a/" and shading becomes "/jobs/a/PANELS/SHADING/".
    folders.model = mx::platform::folderOf(modelPath);
    folders.measurements = folders.model + "Measurements/";
    folders.screenshots = folders.model + "Screenshots/";
    folders.panels = folders.model + "PANELS/";
    folders.shading = folders.panels + "SHADING/";
    folders.reports = folders.model + "Reports/";
    return folders;
}

void resetModelState()
{
    forgetModel();
    SunGlobalLogfileName.clear(); // a new run names its own log
    NL = NF = NV = 0;
    std::memset(layerName, 0, sizeof layerName);
    std::fill(std::begin(LayerFirstVertex), std::end(LayerFirstVertex), 0);
    std::fill(std::begin(LayerLastVertex), std::end(LayerLastVertex), 0);
    LastPathFileName.clear();
    MEASUREMENTSFOLDER.clear();
    SCREENSHOTSFOLDER.clear();
    PANELSFOLDER.clear();
    SHADINGFOLDER.clear();
    Solarpath.clear();
    // The guard belongs to the folder names cleared above; left in place, it would still refer to
    // the previous model's folder.
    mx::platform::guardFolderTree("");
}

int removeTemporariesOfEndedRuns(const std::string& modelPath)
{
    const ModelFolders folders = modelFoldersOf(modelPath);
    int removed = 0;
    // Works from the path alone, so it does not need setModelFolders to have run. The nested
    // shading folder gets its own call beside its parent.
    for (const std::string* folder : {&folders.model, &folders.measurements, &folders.screenshots,
                                      &folders.panels, &folders.shading, &folders.reports})
        removed += mx::platform::removeTemporariesOfEndedRuns(*folder);
    return removed;
}

void beginModel(const std::vector<std::string>& chosenFiles)
{
    // This empties INPUTFILES and TSImportedFiles before chosenFiles is copied, so the caller must
    // not pass either of those lists itself.
    forgetModel();
    INPUTFILES = chosenFiles;
    TSImportedFiles = chosenFiles;
    // An empty choice leaves the model name empty. INPUTFILENAME stays empty in both cases, since
    // it is set later.
    if (!chosenFiles.empty())
        GlobalModelFileName = chosenFiles.front();
}

bool setModelFolders(const std::string& modelPath, std::string& error)
{
    const ModelFolders folders = modelFoldersOf(modelPath);
    // From here on nothing is written into the model's folder through a link inside it.
    mx::platform::guardFolderTree(folders.model);
    // The names are set before any folder is made, so they hold even when creating one fails.
    SCREENSHOTSFOLDER = folders.screenshots;
    PANELSFOLDER = folders.panels;
    SHADINGFOLDER = folders.shading;
    MEASUREMENTSFOLDER = folders.measurements;
    bool made = true;
    for (const std::string* folder : {&SCREENSHOTSFOLDER, &PANELSFOLDER, &SHADINGFOLDER, &MEASUREMENTSFOLDER})
    {
        std::string why;
        // createFolders stands first in the condition so that every folder is tried even after a
        // failure. Only the first reason is kept: if "Screenshots/" and "PANELS/" both fail, error
        // speaks of "Screenshots/".
        if (!mx::platform::createFolders(*folder, why) && made)
        {
            error = why;
            made = false;
        }
    }
    return made;
}

std::string comprehensiveLogName(const std::string& reportsFolder, int pid, const std::string& modelPath)
{
    const std::string name =
        mx::platform::changeExtension(mx::platform::fileNameOf(modelPath), "_ComprehensiveLog.LOG");
    // With pid 4711, "/jobs/a/site.obj" gives "/jobs/a/Reports/4711_site_ComprehensiveLog.LOG".
    // The pid keeps two running programs with the same model from sharing a log.
    return reportsFolder + std::to_string(pid) + "_" + name;
}

bool openComprehensiveLog(const std::string& modelPath, int pid, std::string& error)
{
    Solarpath = modelFoldersOf(modelPath).reports;
    if (!mx::platform::createFolders(Solarpath, error))
        return false;
    SunGlobalLogfileName = comprehensiveLogName(Solarpath, pid, modelPath);
    // A log opened for an earlier model stays in use, and a later open just adds another marker
    // line to it.
    if (!SunGlobalLogfile)
    {
        std::FILE* log = mx::platform::startFileForWriting(SunGlobalLogfileName, error);
        if (!log)
            return false;
        // Unbuffered: the log must hold every line even when the program ends abruptly.
        std::setvbuf(log, nullptr, _IONBF, 0);
        // The global is assigned only once the stream is open and unbuffered, so a failed start
        // leaves it null. setvbuf has to come before the first output.
        SunGlobalLogfile = log;
    }
    std::fputs(kInitializedLogLine, SunGlobalLogfile);
    return true;
}

void closeComprehensiveLog()
{
    if (SunGlobalLogfile)
        std::fclose(SunGlobalLogfile);
    // Clearing the pointer makes a second close harmless and lets a later open start a file again.
    SunGlobalLogfile = nullptr;
}

bool setLayerRow(int row, std::string_view name, int firstVertex, int lastVertex)
{
    // Valid rows are 0 to 999. NL is not changed here, so the caller keeps the layer count in
    // step.
    if (row < 0 || row >= kMaxLayers)
        return false;
    mx::core::copyToField(layerName[row], name, mx::core::FieldFit::Cut);
    LayerFirstVertex[row] = firstVertex;
    LayerLastVertex[row] = lastVertex;
    return true;
}

} // namespace mx::shell
