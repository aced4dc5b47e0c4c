/*
 * Turns a selected table row into a model with coordinates, builds its picture path and web map
 * address, and decides whether its folder may be deleted and how the user is asked. For a
 * deletion, modelFolderToDelete refuses or hands back the canonical folder, filesNotTheModelsOwn
 * names the entries beside the model that it can not account for, and deleteModelQuestion takes
 * such a list into its text. The functions only read the disk and keep nothing between calls, so
 * an answer holds for the moment it was given.
 */
#include "models/ModelsWindowRows.h"

#include "core/Numbers.h"
#include "models/ModelsCatalogue.h"
#include "platform/FileLookup.h"
#include "platform/LineReader.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <sys/stat.h>
#include <utility>

namespace fs = std::filesystem;

namespace mx::models
{

namespace
{

// A column beyond the row and text without a leading number both give 0, which hasCoordinates
// later takes as no position.
double cellNumber(const std::vector<std::string>& cells, std::size_t column)
{
    double v = 0;
    return column < cells.size() && mx::core::leadingNumbers(cells[column], &v, 1) == 1 ? v : 0.0;
}

// Links and ".." are resolved as far as the path exists, so two spellings of one folder compare
// equal. When that fails, only the text of the path is tidied and links stay as they are.
fs::path canonicalOf(const std::string& path)
{
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::path(path), ec);
    return ec ? fs::path(path).lexically_normal() : p;
}

// True when a holds b or is b.
bool holds(const fs::path& a, const fs::path& b)
{
    // Compares whole path elements, not characters: "/m/ab" does not lie in "/m/a". A final slash
    // gives a an empty last element, so "/m/a/" against "/m/a/b" stops there and still counts as
    // holding it.
    const auto [ai, bi] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return ai == a.end() || (std::next(ai) == a.end() && ai->empty());
}

// Besides "/" itself, a mounted volume counts as a root: its device number differs from that of
// its parent folder. If either stat call fails, the answer is false.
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

// The folders the program makes beside a model for its outputs (as shell/ModelState names them).
bool isWorkFolderName(const std::string& name)
{
    // "FACADES" is left out here on purpose of the search: filesNotTheModelsOwn accepts that
    // folder, while modelFolderToDelete still looks for other models in it.
    for (const char* work : {"Measurements", "Screenshots", "PANELS", "Reports"})
        if (mx::platform::equalsNoCase(name, work))
            return true;
    return false;
}

// True when sub lies in one of the work folders of folder (both end in "/").
bool inWorkFolder(const std::string& sub, const std::string& folder)
{
    if (sub.size() <= folder.size() || sub.compare(0, folder.size(), folder) != 0)
        return false;
    // For folder "/m/a/" and sub "/m/a/PANELS/x/" the rest is "PANELS/x/", and its first name
    // decides, so everything below a work folder counts. In "/m/a/b/PANELS/" the first name is
    // "b", so that one does not.
    const std::string rest = sub.substr(folder.size());
    return isWorkFolderName(rest.substr(0, rest.find('/')));
}

// Files the program reads or writes beside a model whatever the model's name.
bool isCompanionName(const std::string& name)
{
    // A name matched here is not listed to the user before the deletion, so a wider mask hides
    // more files from the question.
    static const char* const kCompanions[] = {
        "offset.txt",  "Customer.TXT",   "OPK.TXT",      "SlantorSlantor.txt",
        "Home.vpt",    "Hyperlinks.csv", "Report.csv",   "SpheresAndCranes.csv",
        "FTWP.csv",    "PVGIST_H.csv",   "PVGIST_R.csv", "NASA_POWER_raw.csv",
        "TacticalG.*", "*convexhull.*"};
    return std::any_of(std::begin(kCompanions), std::end(kCompanions),
                       [&](const char* mask) { return mx::platform::matchesMask(name, mask); });
}

// The model's name without its type: "house" for "house.obj" and "house.obj.zip".
std::string modelStem(const std::string& modelName)
{
    // The eight characters of ".obj.zip" go together. Taking off one extension would leave
    // "house.obj", and "house.mtl" would no longer match the stem.
    if (mx::platform::endsWithNoCase(modelName, ".obj.zip"))
        return modelName.substr(0, modelName.size() - 8);
    return mx::platform::changeExtension(modelName, "");
}

// The texture names a material file gives on its "map_..." and "bump" lines, in lower case, and
// the first folder of each relative one (a texture folder beside the model). The file is read
// line by line within bounds; what was read before a limit counts.
void addTexturesOf(const std::string& materialFile, std::set<std::string>& names)
{
    // The error is dropped: a material file that can not be read only gives fewer names, and its
    // textures are then listed as not the model's own.
    std::string error;
    mx::platform::readLines(
        materialFile, {},
        [&](std::string_view line, size_t)
        {
            const std::string text = mx::platform::trim(std::string(line));
            // "map_Kd wood.jpg" gives the keyword "map_kd" and the name "wood.jpg". A line of one
            // word has no name and is passed over.
            const std::size_t blank = text.find_first_of(" \t");
            const std::string keyword = mx::platform::toLowerAscii(text.substr(0, blank));
            if (blank == std::string::npos || (keyword.rfind("map_", 0) != 0 && keyword != "bump"))
                return true;
            std::string name = mx::platform::trim(text.substr(blank));
            std::replace(name.begin(), name.end(), '\\', '/');
            // Options may stand before the name ("-s 1 1 1 a.jpg"): its last word counts too.
            const std::size_t lastBlank = name.find_last_of(" \t");
            // The whole text is tried as well because a name may hold blanks: "my wood.jpg" enters
            // both "my wood.jpg" and "wood.jpg". For "-s 1 1 1 tex/a.jpg" it is the last word that
            // gives the folder "tex/".
            for (const std::string& candidate :
                 {name, lastBlank == std::string::npos ? name : name.substr(lastBlank + 1)})
            {
                names.insert(mx::platform::toLowerAscii(mx::platform::fileNameOf(candidate)));
                // A slash in first place marks an absolute name, which has no folder beside the
                // model. The final "/" keeps folder names apart from file names in the one set.
                if (const std::size_t slash = candidate.find('/'); slash != std::string::npos && slash > 0)
                    names.insert(mx::platform::toLowerAscii(candidate.substr(0, slash)) + "/");
            }
            return true;
        },
        error);
}

} // namespace

ModelRow modelRowFrom(const std::vector<std::string>& cells, int columnCount)
{
    ModelRow row;
    // The table's column count decides, not the length of the row: with 10 columns the model is
    // cells[5], with 3 it is cells[0]. A row that is too short leaves the model empty.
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
    // Cells without numbers sum to 0 and fail the test. So does a true position near 0/0, such as
    // 0.4 and 0.5 with a sum of 0.9.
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
    // Tested after trimming, so a setting of blanks alone also gives the default host.
    if (base.empty())
        base = kWebMapDefaultHost;
    if (base.find("://") == std::string::npos)
        base = "https://" + base;
    return mx::platform::withoutFinalSlash(base);
}

std::string modelWebMapAddress(const std::string& base, double lat, double lon)
{
    // The final slash is taken off here too, so a base that did not come from webMapBase gives no
    // "//?q=".
    return mx::platform::withoutFinalSlash(base) + mx::platform::format("/?q=%lf,%lf&z=%d&t=k", lat, lon, 15);
}

double zoomAfterWheel(double zoom, int wheelDelta)
{
    // Multiplying and dividing by the same factor brings a turn and its reverse back to the same
    // zoom, up to rounding.
    const float factor = 1.1f;
    return wheelDelta < 0 ? zoom * factor : zoom / factor;
}

// The tests run from the folder's place to its contents, and the first that fails sets why. The
// folder is filled in on a refusal as well, so only the return value gives leave to delete.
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
    // Judged by where links and ".." lead, and the same canonical path is handed back, so the
    // folder named to the user is the one that was tested.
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
    // Without a known master folder every deletion is refused.
    if (master.empty() || !holds(master, target))
    {
        why = "The model's folder lies outside the master folder " +
              (masterFolder.empty() ? std::string() : mx::platform::withTrailingSlash(master.string())) +
              ":\n" + folder + notDeleted;
        return false;
    }
    // The target already lies in or is the master folder, so only equality is left to rule out.
    // For the home folder, holding it at any depth is enough to refuse; an empty home skips that
    // test.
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
    {
        if (inWorkFolder(sub, folder))
            continue;
        for (fs::directory_iterator it(sub, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec))
        {
            const std::string name = it->path().filename().string();
            // The model is recognised by its full path, so a second "house.obj" in a subfolder
            // counts as another model. The information file is recognised by its name alone, in
            // either case of letters.
            const bool otherModel = isModelFileName(name) && canonicalOf(it->path()) != model;
            const bool otherInformation =
                mx::platform::matchesMask(name, "*inf.csv") &&
                !mx::platform::equalsNoCase(name, mx::platform::fileNameOf(information));
            if (otherModel || otherInformation)
            {
                why = "The model's folder holds other models too:\n" + it->path().string() + notDeleted;
                return false;
            }
        }
    }
    return true;
}

std::vector<std::string> filesNotTheModelsOwn(const std::string& modelPath)
{
    const std::string folder = mx::platform::folderOf(modelPath);
    const std::string model = mx::platform::fileNameOf(modelPath);
    const std::string stem = modelStem(model);
    std::vector<std::pair<std::string, bool>> entries; // name, is a folder
    std::error_code ec;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec))
    {
        std::error_code typeError;
        // A link to a folder is entered as a file, so the rules for file names apply to it and not
        // those for folders.
        entries.emplace_back(it->path().filename().string(),
                             it->is_directory(typeError) && !it->is_symlink(typeError));
    }
    // The file system gives the entries in no fixed order; sorting gives the list its name order.
    std::sort(entries.begin(), entries.end());
    // Named as the model with another ending: "house.mtl", "house_INF.CSV", "house.prj".
    const auto ownNamed = [&](const std::string& name)
    {
        // The character after the stem must be "." or "_", so for the stem "house" the file
        // "house2.obj" is foreign and "house_old.obj" is not. The length is tested first to keep
        // the index in range.
        return name.size() > stem.size() && (name[stem.size()] == '.' || name[stem.size()] == '_') &&
               mx::platform::equalsNoCase(std::string_view(name).substr(0, stem.size()), stem);
    };
    // All material files are read before any entry is judged, because a texture can sort ahead of
    // the file that names it, as "brick.jpg" before "house.mtl".
    std::set<std::string> textures;
    for (const auto& [name, isFolder] : entries)
        if (!isFolder && ownNamed(name) && mx::platform::matchesMask(name, "*.mtl"))
            addTexturesOf(folder + name, textures);

    std::vector<std::string> notOwn;
    for (const auto& [name, isFolder] : entries)
    {
        const std::string lower = mx::platform::toLowerAscii(name);
        // A folder is looked up with its final "/", so a file called "tex" is not excused by a
        // texture folder "tex/".
        const bool own =
            isFolder ? isWorkFolderName(name) || mx::platform::equalsNoCase(name, "FACADES") ||
                           textures.count(lower + "/") > 0
                     : name == model || ownNamed(name) || isCompanionName(name) || textures.count(lower) > 0;
        if (!own)
            notOwn.push_back(isFolder ? name + "/" : name);
    }
    return notOwn;
}

std::string deleteModelQuestion(const std::string& folder, const std::vector<std::string>& notOwn)
{
    std::string text = "Delete model?\n" + folder + "\nThe folder is deleted with everything in it.";
    if (notOwn.empty())
        return text;
    text += "\n\nIt also holds files that are not the model's own:";
    // With 13 entries ten are listed and "... and 3 more" follows; with exactly ten there is no
    // closing line.
    for (std::size_t i = 0; i < notOwn.size() && i < kListedForeignFiles; ++i)
        text += "\n" + notOwn[i];
    if (notOwn.size() > kListedForeignFiles)
        text +=
            mx::platform::format("\n... and %d more", static_cast<int>(notOwn.size() - kListedForeignFiles));
    return text;
}

} // namespace mx::models
