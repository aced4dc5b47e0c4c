/*
 * Finds, reads and copies the ".prj" text that gives a model its coordinate system, and converts
 * the project centre to latitude and longitude. Both reading stages start from modelPrjFile and
 * fall back to folderPrjFor, which searches the folder. The CsSource returned by the first stage
 * must be handed to the second, because a system taken from a Collada tag blocks the folder search
 * there. The stages work on their arguments, while takeSitePosition reads and writes the shared
 * model state and so needs OCENTER, Offset and GlobalCS set beforehand.
 */
#include "models/CoordinateSystemFiles.h"

#include "collada/EpsgTag.h"
#include "platform/FileLookup.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "shell/KorvelSystem.h"
#include "shell/ModelState.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace mx::models
{

namespace
{
bool exists(const std::string& path)
{
    // With an error code the test does not throw: a missing or unreachable path, like a folder,
    // counts as not existing.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool isCollada(const std::string& modelPath)
{
    return mx::platform::endsWithNoCase(modelPath, ".dae");
}

// The model files the program opens; a ".prj" of the same name beside one is that model's.
constexpr const char* kModelExtensions[] = {".obj", ".dae", ".3ds", ".qmf", ".stl", ".cob"};

bool samePath(const std::string& a, const std::string& b)
{
    std::error_code ec;
    // Compares the files themselves, so two spellings or a link to one file count as the same; an
    // error gives false.
    return std::filesystem::equivalent(a, b, ec);
}
} // namespace

std::string modelPrjFile(const std::string& modelPath)
{
    if (modelPath.empty())
        return {};
    // The spellings the program itself writes first, so two files of different case never
    // make the look-up ambiguous.
    for (const char* extension : {".prj", ".PRJ"})
    {
        const std::string candidate = mx::platform::changeExtension(modelPath, extension);
        if (exists(candidate))
            return candidate;
    }
    // Reached for mixed spellings such as "Roof.Prj", which neither exact name above matches on a
    // case-sensitive file system.
    const std::string found =
        mx::platform::resolvePathNoCase(mx::platform::changeExtension(modelPath, ".prj"));
    return exists(found) ? found : std::string();
}

std::string modelPrjTarget(const std::string& modelPath)
{
    const std::string existing = modelPrjFile(modelPath);
    return existing.empty() ? mx::platform::changeExtension(modelPath, ".PRJ") : existing;
}

std::string folderPrjFor(const std::string& modelPath)
{
    const std::string folder = mx::platform::folderOf(modelPath);
    // A bare file name has no folder part, so the current folder is searched.
    const std::string base = folder.empty() ? std::string("./") : folder;
    const mx::platform::FolderIndex files(base);
    const std::string ownStem = mx::platform::toLowerAscii(fs::path(modelPath).stem().string());
    for (const std::string& prj : mx::platform::findFiles(base, "*.prj", false))
    {
        const std::string stem = fs::path(prj).stem().string();
        // This test must precede the one for other models: the model's own file has the same stem
        // and would make its ".prj" look claimed. For b.obj in a folder with a.obj, a.prj and
        // site.prj, a.prj is passed over and site.prj is returned.
        if (mx::platform::toLowerAscii(stem) == ownStem)
            return prj;
        // The ".prj" of another model of the folder is that model's: a model that has none is
        // not given it unasked.
        const bool anotherModels =
            std::any_of(std::begin(kModelExtensions), std::end(kModelExtensions),
                        [&](const char* extension) { return !files.find(stem + extension).empty(); });
        if (!anotherModels)
            return prj;
    }
    return {};
}

CsSource readCoordinateSystemFirstStage(const std::string& modelPath, const std::function<void()>& addPrj,
                                        int& epsg, mx::gis::CoordinateSystem& cs, std::string& problem)
{
    std::string borrowed;
    return readCoordinateSystemFirstStage(modelPath, addPrj, epsg, cs, problem, borrowed);
}

CsSource readCoordinateSystemFirstStage(const std::string& modelPath, const std::function<void()>& addPrj,
                                        int& epsg, mx::gis::CoordinateSystem& cs, std::string& problem,
                                        std::string& borrowed)
{
    borrowed.clear();
    if (modelPrjFile(modelPath).empty() && isCollada(modelPath))
    {
        // epsg is overwritten even when the tag is missing; a negative code then falls through to
        // the ".prj" search.
        epsg = GetEPSGFromDAE(modelPath);
        if (epsg >= 0)
        {
            // The tag is the model's own statement: no ".prj" is asked for.
            cs = mx::gis::CoordinateSystem::fromEpsg(epsg, problem);
            return CsSource::ColladaTag;
        }
    }
    if (modelPrjFile(modelPath).empty() && addPrj)
    {
        // "Add PRJ" takes the first ".prj" of the folder without asking: another model's file.
        const std::string candidate = folderPrjFor(modelPath);
        // The candidate is determined before this call, since afterwards a new copy beside the
        // model could itself be found as the folder's ".prj".
        addPrj();
        if (!candidate.empty() && !modelPrjFile(modelPath).empty())
            borrowed = candidate;
    }
    // Looked up afresh because addPrj may have created the file.
    const std::string prj = modelPrjFile(modelPath);
    if (prj.empty())
        return CsSource::None;
    // Only the code is taken from this system; cs stays untouched here and is filled by the second
    // stage, which reads the file again.
    const mx::gis::CoordinateSystem fromFile = mx::gis::CoordinateSystem::fromWktFile(prj, problem);
    epsg = fromFile.epsg();
    return CsSource::PrjFile;
}

bool readCoordinateSystemSecondStage(const std::string& modelPath, CsSource firstStage,
                                     mx::gis::CoordinateSystem& cs, std::string& problem)
{
    std::string borrowed;
    return readCoordinateSystemSecondStage(modelPath, firstStage, cs, problem, borrowed);
}

bool readCoordinateSystemSecondStage(const std::string& modelPath, CsSource firstStage,
                                     mx::gis::CoordinateSystem& cs, std::string& problem,
                                     std::string& borrowed)
{
    borrowed.clear();
    std::string prj = modelPrjFile(modelPath);
    const bool own = !prj.empty();
    if (!own)
    {
        if (firstStage == CsSource::ColladaTag)
            return false;
        prj = folderPrjFor(modelPath);
    }
    if (prj.empty())
        return false;
    // Read into a local first, so that a failed read leaves the caller's cs as it was.
    mx::gis::CoordinateSystem fromFile = mx::gis::CoordinateSystem::fromWktFile(prj, problem);
    if (!fromFile)
        return false;
    cs = std::move(fromFile);
    if (!own)
        borrowed = prj;
    return true;
}

bool copyPrjBesideModel(const std::string& source, const std::string& modelPath, std::string& error)
{
    const std::string target = modelPrjTarget(modelPath);
    // Existence is tested first because modelPrjTarget may name a file still to be created.
    if (exists(target) && samePath(source, target))
        return true;
    if (!KorvelCopyFile(source, target))
    {
        error = "Can not copy " + source + " to " + target;
        return false;
    }
    return true;
}

std::string copyPrjForShowing(const std::string& modelPath, const std::string& workFolder)
{
    const std::string prj = modelPrjFile(modelPath);
    if (prj.empty())
        return {};
    // With work folder "/tmp/w", a model's "Roof.prj" becomes "/tmp/w/Roof.txt".
    const std::string copy = mx::platform::withTrailingSlash(workFolder) +
                             mx::platform::changeExtension(mx::platform::fileNameOf(prj), ".txt");
    return KorvelCopyFile(prj, copy) ? copy : std::string();
}

bool takeSitePosition(std::string& problem)
{
    const double east = OCENTER[0] + Offset[0];
    const double north = OCENTER[1] + Offset[1];
    // Cleared before any return, so no position of an earlier model survives.
    OCENTERLat = OCENTERLon = 0;
    CenterPwgs = {};
    if (!GlobalCS)
        return true;
    std::string why;
    const auto wgs84 = GlobalCS.toWgs84({east, north}, why);
    // The second conversion stays in the system's own datum and runs only if the first succeeded;
    // both must succeed before a result is stored.
    const auto own = wgs84 ? GlobalCS.ToGeocs({east, north}) : std::nullopt;
    if (!wgs84 || !own)
    {
        problem =
            "The model's coordinate system " + GlobalCS.name() + " cannot be used: " +
            (why.empty() ? std::string("its positions cannot be converted to latitude and longitude") : why) +
            ".\nThe model is opened without a coordinate system, so it has no latitude and longitude (sun "
            "positions, maps and photo positions need them). Give the model a .prj that holds its "
            "coordinate system without grid files from the web (File > \"Add PRJ\") and open it again.";
        // Emptied only after the message is built, which still needs the system's name.
        GlobalCS = {};
        EPSG = 0;
        return false;
    }
    OCENTERLon = own->x;
    OCENTERLat = own->y;
    CenterPwgs = *wgs84;
    return true;
}

} // namespace mx::models
