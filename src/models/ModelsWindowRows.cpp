#include "models/ModelsWindowRows.h"

#include "core/Numbers.h"
#include "models/ModelsCatalogue.h"
#include "platform/FileLookup.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"

#include <cmath>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace mx::models
{

namespace
{

double cellNumber(const std::vector<std::string>& cells, std::size_t column)
{
    double v = 0;
    return column < cells.size() && mx::core::leadingNumbers(cells[column], &v, 1) == 1 ? v : 0.0;
}

fs::path canonicalOf(const std::string& path)
{
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(path), ec);
    return ec ? fs::path(path).lexically_normal() : p;
}

// True when a holds b or is b.
bool holds(const fs::path& a, const fs::path& b)
{
    const auto [ai, bi] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return ai == a.end() || (std::next(ai) == a.end() && ai->empty());
}

bool isFileSystemRoot(const fs::path& folder)
{
    if (folder == folder.root_path())
        return true;
    struct stat self
    {
    }, parent{};
    return ::stat(folder.c_str(), &self) == 0 && ::stat(folder.parent_path().c_str(), &parent) == 0 &&
           self.st_dev != parent.st_dev;
}

} // namespace

ModelRow modelRowFrom(const std::vector<std::string>& cells, int columnCount)
{
    ModelRow row;
    row.catalogue = columnCount >= 4;
    const std::size_t modelColumn = row.catalogue ? 5 : 0;
    if (modelColumn < cells.size())
        row.model = mx::platform::trim(cells[modelColumn]);
    if (row.catalogue)
    {
        row.lat = cellNumber(cells, 6);
        row.lon = cellNumber(cells, 7);
        row.east = cellNumber(cells, 8);
        row.north = cellNumber(cells, 9);
    }
    return row;
}

bool hasCoordinates(const ModelRow& row)
{
    return std::abs(row.lat) + std::abs(row.lon) > 1.0;
}

std::string modelPicture(const std::string& modelPath)
{
    if (modelPath.empty())
        return {};
    return mx::platform::resolvePathNoCase(mx::platform::changeExtension(modelPath, "_inf.jpg"));
}

std::string webMapBase(const std::string& setting)
{
    std::string base = mx::platform::trim(setting);
    if (base.empty())
        base = kWebMapDefaultHost;
    if (base.find("://") == std::string::npos)
        base = "https://" + base;
    return mx::platform::withoutFinalSlash(base);
}

std::string modelWebMapAddress(const std::string& base, double lat, double lon)
{
    return mx::platform::withoutFinalSlash(base) + mx::platform::format("/?q=%lf,%lf&z=%d&t=k", lat, lon, 15);
}

double zoomAfterWheel(double zoom, int wheelDelta)
{
    const float factor = 1.1f;
    return wheelDelta < 0 ? zoom * factor : zoom / factor;
}

bool modelFolderToDelete(const std::string& modelPath, const std::string& masterFolder,
                         const std::string& home, std::string& folder, std::string& why)
{
    folder = mx::platform::folderOf(modelPath);
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec))
    {
        why = "The model's folder does not exist:\n" + folder;
        return false;
    }
    const fs::path target = canonicalOf(folder);
    folder = mx::platform::withTrailingSlash(target.string());
    const std::string notDeleted = "\nThe folder is not deleted.";
    if (isFileSystemRoot(target))
    {
        why = "The model lies at the root of a drive:\n" + folder + notDeleted;
        return false;
    }
    // Only a folder below the master folder the catalogue was built from is a model's own.
    const fs::path master = masterFolder.empty() ? fs::path() : canonicalOf(masterFolder);
    if (master.empty() || !holds(master, target))
    {
        why = "The model's folder lies outside the master folder " +
              (masterFolder.empty() ? std::string() : mx::platform::withTrailingSlash(master.string())) +
              ":\n" + folder + notDeleted;
        return false;
    }
    if (target == master || (!home.empty() && holds(target, canonicalOf(home))))
    {
        why = "The model's folder " + std::string(target == master ? "is" : "holds") + " the " +
              (target == master ? "master" : "home") + " folder:\n" + folder + notDeleted;
        return false;
    }
    // The folder is this model's own: the model file and its information file lie in it.
    const std::string information = mx::platform::changeExtension(modelPath, "_inf.csv");
    if (!isModelFileName(modelPath) || !mx::platform::isExistingFile(modelPath) ||
        mx::platform::resolvePathNoCase(information).empty())
    {
        why = "The folder is not the model's own: no model with its information file lies in it:\n" +
              modelPath + notDeleted;
        return false;
    }
    const fs::path model = canonicalOf(modelPath);
    for (const std::string& sub : foldersBelow(folder))
        for (fs::directory_iterator it(sub, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec))
        {
            const std::string name = it->path().filename().string();
            const bool otherModel =
                mx::platform::matchesMask(name, "*.obj") && canonicalOf(it->path()) != model;
            const bool otherInformation =
                mx::platform::matchesMask(name, "*inf.csv") &&
                !mx::platform::equalsNoCase(name, mx::platform::fileNameOf(information));
            if (otherModel || otherInformation)
            {
                why = "The model's folder holds other models too:\n" + it->path().string() + notDeleted;
                return false;
            }
        }
    return true;
}

} // namespace mx::models
