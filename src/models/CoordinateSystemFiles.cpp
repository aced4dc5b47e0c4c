#include "models/CoordinateSystemFiles.h"

#include "collada/EpsgTag.h"
#include "platform/FileLookup.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "shell/KorvelSystem.h"
#include "shell/ModelState.h"

#include <filesystem>

namespace mx::models
{

namespace
{
bool exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool isCollada(const std::string& modelPath)
{
    return mx::platform::endsWithNoCase(modelPath, ".dae");
}

bool samePath(const std::string& a, const std::string& b)
{
    std::error_code ec;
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
    const std::string found =
        mx::platform::resolvePathNoCase(mx::platform::changeExtension(modelPath, ".prj"));
    return exists(found) ? found : std::string();
}

std::string modelPrjTarget(const std::string& modelPath)
{
    const std::string existing = modelPrjFile(modelPath);
    return existing.empty() ? mx::platform::changeExtension(modelPath, ".PRJ") : existing;
}

std::string firstPrjInFolder(const std::string& folder)
{
    const auto files = mx::platform::findFiles(folder.empty() ? std::string("./") : folder, "*.prj", false);
    return files.empty() ? std::string() : files.front();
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
        const std::string candidate = firstPrjInFolder(mx::platform::folderOf(modelPath));
        addPrj();
        if (!candidate.empty() && !modelPrjFile(modelPath).empty())
            borrowed = candidate;
    }
    const std::string prj = modelPrjFile(modelPath);
    if (prj.empty())
        return CsSource::None;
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
        prj = firstPrjInFolder(mx::platform::folderOf(modelPath));
    }
    if (prj.empty())
        return false;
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
    const std::string copy = mx::platform::withTrailingSlash(workFolder) +
                             mx::platform::changeExtension(mx::platform::fileNameOf(prj), ".txt");
    return KorvelCopyFile(prj, copy) ? copy : std::string();
}

void takeSitePosition()
{
    const double east = OCENTER[0] + Offset[0];
    const double north = OCENTER[1] + Offset[1];
    GPSEastNorth2LatLon(east, north, OCENTERLat, OCENTERLon);
    CenterPwgs = {};
    if (const auto wgs84 = GlobalCS.toWgs84({east, north}))
        CenterPwgs = *wgs84;
}

} // namespace mx::models
