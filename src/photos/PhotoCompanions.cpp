#include "photos/PhotoCompanions.h"

#include "models/ModelEvents.h"
#include "photos/Exif.h"
#include "photos/FootprintSets.h"
#include "photos/FacadeContainers.h"
#include "photos/PhotosState.h"
#include "platform/AtomicWrite.h"
#include "platform/ExistingFile.h"
#include "platform/FileLookup.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/KorvelFiles.h"
#include "shell/ModelState.h"
#include "shell/Preferences.h"
#include "shell/ShellEvents.h"
#include "shell/ShellState.h"
#include "shell/Trace.h"

#include <filesystem>
#include <fstream>

namespace mx::photos
{

namespace
{
using mx::shell::trace;

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The lines of a text file without their line ends; false when it cannot be read.
bool readLines(const std::string& path, std::vector<std::string>& lines)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return !in.bad();
}

// True when the converted file exists and is not older than the list it was made from.
bool isUpToDate(const std::string& converted, const std::string& source)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(converted, ec))
        return false;
    const auto made = std::filesystem::last_write_time(converted, ec);
    if (ec)
        return false;
    const auto changed = std::filesystem::last_write_time(source, ec);
    return ec || changed <= made;
}

bool isRootFolder(const std::string& folder)
{
    return std::filesystem::path(folder).lexically_normal().relative_path().empty();
}

// Folders between the root and path's own folder ("/a/b/c/x.shp" gives 3).
int folderDepth(const std::string& path)
{
    int depth = 0;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    for (const auto& part : absolute.lexically_normal().parent_path().relative_path())
        if (!part.empty())
            ++depth;
    return depth;
}

// Loads the model's existing ".OPK" file into TSOPK.
void loadDroneList(const std::string& opkFile, PhotoCompanions& result)
{
    std::vector<std::string> lines;
    if (!readLines(opkFile, lines))
    {
        result.problems.push_back("Could not read " + opkFile);
        return;
    }
    for (const std::string& line : lines)
        if (line.find_first_not_of(" \t") != std::string::npos)
            TSOPK.insert(line);
}

// Converts "OPK.TXT" and saves the ".OPK", ".CSV" and shown copy of the new list.
void convertAndSaveDroneList(const std::string& opkTxt, const std::string& photoFolder,
                             const std::string& workFolder, const OrientationReader& orientationOf,
                             PhotoCompanions& result)
{
    std::vector<std::string> lines;
    if (!readLines(opkTxt, lines))
    {
        result.problems.push_back("Could not read " + opkTxt);
        return;
    }
    DroneListConversion conversion = convertDroneList(lines, photoFolder, orientationOf);
    result.problems.insert(result.problems.end(), conversion.problems.begin(), conversion.problems.end());
    if (!conversion.hasLines)
        return;
    result.converted = true;
    TSOPK.clear();
    TSOPK.insert(conversion.opkLines.begin(), conversion.opkLines.end());
    const std::vector<std::string> sorted(TSOPK.begin(), TSOPK.end());
    const std::string opkText = joinLines(sorted);
    const std::string csvFile = mx::platform::fileToWrite(mx::platform::changeExtension(OPKfile, ".CSV"));
    std::string error;
    if (!mx::platform::writeAtomically(OPKfile, opkText, error))
        result.problems.push_back(error);
    if (!mx::platform::writeAtomically(csvFile, joinLines(conversion.csvLines), error))
        result.problems.push_back(error);
    const std::string shown = workFolder + "t.txt";
    if (mx::platform::writeAtomically(shown, opkText, error))
        result.shownList = shown;
    else
        result.problems.push_back(error);
}
} // namespace

// ---- Oblique footprints -----------------------------------------------------------------------

std::vector<std::string> findFootprintFiles(const std::string& modelFolder)
{
    std::vector<std::string> taken;
    std::error_code ec;
    // A model named without a folder lies in the current one.
    const std::string folder =
        modelFolder.empty() ? std::filesystem::current_path(ec).string() + "/" : modelFolder;
    if (ec || isRootFolder(std::filesystem::absolute(folder, ec).string()))
        return taken;
    for (const std::string& file : mx::platform::findFiles(folder, "slantorslantor.shp", true))
        if (folderDepth(file) >= 3)
            taken.push_back(file);
    return taken;
}

// ---- Photo files ------------------------------------------------------------------------------

void forgetPhotoLists()
{
    DezeOblique = 0;
    DezeOPK = 0;
    DezeFacades = 0;
    DezeSlantorExtents = 0;
    OPKfile.clear();
    DIR_OPK.clear();
    TSOPK.clear();
}

PhotoCompanions readPhotoCompanions(const std::string& modelPath, const std::string& workFolder,
                                    const OrientationReader& orientationOf)
{
    PhotoCompanions result;
    forgetPhotoLists();
    const std::string modelFolder = mx::platform::folderOf(modelPath);
    SLANTORSLANTORTXT = mx::platform::fileToWrite(modelFolder + "SlantorSlantor.txt");

    result.footprints = findFootprintFiles(modelFolder);
    LoadFacades();
    if (!result.footprints.empty())
    {
        std::string error;
        if (!mx::platform::writeAtomically(SLANTORSLANTORTXT, joinLines(result.footprints), error))
            result.problems.push_back(error);
        DezeOblique = AnalyzeExtentOfslantorSlantor();
        INDOOR = false;
    }
    else
    {
        ShowObliques = ", Alt+LClick for INDOOR";
        INDOOR = true;
        const std::string photoFolder = mx::platform::existingFolderNoCase(modelFolder + "SLANTORS/");
        const std::string opkTxt =
            photoFolder.empty() ? std::string() : mx::platform::existingFileNoCase(photoFolder + "OPK.TXT");
        if (!opkTxt.empty())
        {
            OPKfile = mx::platform::fileToWrite(
                photoFolder + mx::platform::changeExtension(mx::platform::fileNameOf(modelPath), ".OPK"));
            if (isUpToDate(OPKfile, opkTxt))
                loadDroneList(OPKfile, result);
            else
                convertAndSaveDroneList(opkTxt, photoFolder, workFolder, orientationOf, result);
            DezeOPK = static_cast<int>(TSOPK.size());
            DIR_OPK = mx::platform::folderOf(OPKfile);
        }
    }
    for (const std::string& problem : result.problems)
        trace(problem);
    return result;
}

PhotoCompanions readPhotoCompanions(const std::string& modelPath)
{
    const PhotoCompanions result = readPhotoCompanions(
        modelPath, KORVEL_T, [](const std::string& photo) { return AnalyzeExif(photo, false).Orientation; });
    if (!result.shownList.empty())
        ShowKorvelTextFile(result.shownList);
    return result;
}

void joinPhotoObservers()
{
    auto& model = mx::models::modelEvents();
    model.sceneCleared.join("photos", forgetPhotoLists);
    model.modelPlaced.join("photos",
                           [](const std::string& path, mx::models::ModelPhotos& photos)
                           {
                               readPhotoCompanions(path);
                               photos = {DezeOblique, DezeFacades, DezeOPK};
                           });
    mx::shell::shellEvents().filesMenuOpening.join("photos", [](mx::shell::FilesMenuInputs& inputs)
                                                   { inputs.obliqueCount = DezeOblique; });
}

} // namespace mx::photos
