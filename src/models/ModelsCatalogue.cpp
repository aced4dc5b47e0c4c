/*
 * Walks a folder tree and turns the information files found there into catalogue lines, or lists
 * the OBJ models that still lack such a file. For the catalogue, the paths from
 * findModelInformationFiles go to buildCatalogue, which reads each record, sorts it by layout,
 * checks the model it names and formats a line. Deleting is a separate step: purgeOldLayouts works
 * from the list a build has collected, so the build must come first. The search for unanalysed
 * models shares only the folder walk and the CSV helpers. Results travel in return values and
 * parameters, and no state is kept between calls.
 */
#include "models/ModelsCatalogue.h"

#include "core/Numbers.h"
#include "platform/AtomicWrite.h"
#include "platform/FileLookup.h"
#include "platform/LineReader.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "platform/TextUtil.h"
#include "shell/KorvelFiles.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace mx::models
{

namespace
{

// The formatting code indexes fields up to 15, so a record is padded to this size before it is
// used. The smaller number reaches just to the face count at index 11, the last field a current
// record cannot lack.
constexpr std::size_t kRecordFields = 16;
constexpr std::size_t kLeastFields = 12;

// Text without a leading number counts as 0, so a missing Lat or Lon is written as zero and does
// not fail the record.
double numberOf(const std::string& field)
{
    double v = 0;
    return mx::core::leadingNumbers(field, &v, 1) == 1 ? v : 0.0;
}

// The regular files of folder (not below it), sorted by name.
std::vector<std::string> filesIn(const std::string& folder)
{
    // Listing errors are not reported: a folder that cannot be opened gives an empty list, and an
    // error midway ends the list there.
    std::vector<std::string> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec))
    {
        std::error_code typeError;
        if (it->is_regular_file(typeError))
            files.push_back(it->path().filename().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

// True when path lies directly in folder (both compared as canonical paths).
bool liesIn(const std::string& path, const std::string& folder)
{
    // Resolving links first means that a link in the folder leading elsewhere is judged by its
    // target's parent. A path that cannot be resolved counts as outside.
    std::error_code ec;
    const fs::path parent = fs::weakly_canonical(fs::path(path), ec).parent_path();
    if (ec)
        return false;
    const fs::path f = fs::weakly_canonical(fs::path(folder), ec);
    return !ec && parent == f;
}

// Field 2 of a record as a path here: a Windows path as windowsPathToLocal takes it, and a
// relative name ("house.obj") relative to the record's own folder, not to the folder the program
// was started in.
std::string recordModelPath(const std::string& field, const std::string& informationFile)
{
    const std::string local = mx::platform::windowsPathToLocal(field, informationFile);
    return local.empty() || local.front() == '/' ? local : mx::platform::folderOf(informationFile) + local;
}

} // namespace

// The result holds at least one field, even for an empty line, so callers may read the first one
// unchecked.
std::vector<std::string> csvFieldsOf(std::string_view line)
{
    auto records = mx::platform::csvRecords(line);
    return records.empty() ? std::vector<std::string>{std::string()} : std::move(records.front());
}

std::string csvLineOf(const std::vector<std::string>& fields)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i ? "," : "") + mx::platform::csvField(fields[i]);
    return line;
}

// Folders come back with a trailing slash, so callers append a file name directly. A master that
// is not a folder gives an empty list without progress being called.
std::vector<std::string> foldersBelow(const std::string& master, const WalkProgress& progress)
{
    std::vector<std::string> folders;
    const std::string root = mx::platform::withTrailingSlash(master);
    std::error_code ec;
    if (!fs::is_directory(root, ec))
        return folders;
    // Depth first, each level sorted, the folder before its sub-folders. branch numbers the
    // master's own sub-folders in walk order (0 for the master), which measures the progress.
    struct Pending
    {
        std::string folder;
        int branch = 0;
    };
    std::vector<Pending> stack{{root, 0}};
    int branches = 0;
    while (!stack.empty())
    {
        const Pending here = stack.back();
        stack.pop_back();
        // Asked before the folder is added, so a refused folder is not in the result. With four
        // sub-folders under the master, anything in the second reports (2 - 1) * 100 / 4 = 25; 100
        // is never reached here.
        if (progress && !progress(branches > 0 ? std::max(0, here.branch - 1) * 100 / branches : 0))
            break;
        folders.push_back(here.folder);
        std::vector<std::string> children;
        for (fs::directory_iterator it(here.folder, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec))
        {
            std::error_code typeError;
            // is_directory follows links, hence the second test. The master itself is not tested,
            // so it may be a link.
            if (it->is_directory(typeError) && !it->is_symlink(typeError))
                children.push_back(here.folder + it->path().filename().string() + "/");
        }
        // A folder that cannot be listed adds no children, and the walk goes on with the rest of
        // the stack.
        ec.clear();
        // Descending order, because the stack hands back the last one pushed: the first name is
        // then walked first.
        std::sort(children.rbegin(), children.rend());
        const bool atRoot = here.folder == root;
        if (atRoot)
            branches = static_cast<int>(children.size());
        // Children of the master are numbered from the highest down to match: of three, the first
        // pushed gets 3 and the last, walked first, gets 1. Deeper folders inherit the number.
        for (std::size_t i = 0; i < children.size(); ++i)
            stack.push_back({children[i], atRoot ? static_cast<int>(children.size() - i) : here.branch});
    }
    return folders;
}

// The folder walk ends before any file is looked at, so progress covers the walk alone. A stopped
// walk still has its folders searched.
std::vector<std::string> findModelInformationFiles(const std::string& master, std::FILE* trace,
                                                   const WalkProgress& progress)
{
    std::vector<std::string> found;
    for (const std::string& folder : foldersBelow(master, progress))
        for (const std::string& name : filesIn(folder))
            if (mx::platform::matchesMask(name, "*inf.csv"))
            {
                found.push_back(folder + name);
                if (trace)
                    std::fputs(
                        mx::platform::format("Dir %s   File %s\n", folder.c_str(), name.c_str()).c_str(),
                        trace);
            }
    return found;
}

bool isModelFileName(const std::string& path)
{
    static const char* const kModelMasks[] = {"*.obj", "*.dae", "*.3ds", "*.qmf",
                                              "*.dxf", "*.stl", "*.cob", "*.obj.zip"};
    const std::string name = mx::platform::fileNameOf(path);
    return std::any_of(std::begin(kModelMasks), std::end(kModelMasks),
                       [&](const char* mask) { return mx::platform::matchesMask(name, mask); });
}

ModelInformation readModelInformation(const std::string& informationFile)
{
    ModelInformation info;
    // Only the header and the record are used: nothing past them is read, and neither line past
    // its bound, so a huge or endless file under the name costs neither memory nor time.
    std::vector<std::string> lines;
    std::string ignored;
    // An early return leaves fields empty, without the padding, so such a result must not reach
    // catalogueLine.
    if (!mx::platform::readFirstLines(informationFile, 2, {.maxLength = kMaxInformationLine}, lines,
                                      ignored) ||
        lines.size() < 2)
        return info;
    const bool shortHeader = csvFieldsOf(lines[0]).size() < kRecordFields;
    info.fields = csvFieldsOf(lines[1]);
    // Counted before the padding, which would make every record look complete. With a full header,
    // 12 fields are Current and 11 stay Unreadable; with a short header, 16 are still Current and
    // 14 are Old.
    const std::size_t given = info.fields.size();
    if (given >= kRecordFields || (given >= kLeastFields && !shortHeader))
        info.layout = InformationLayout::Current;
    else if (shortHeader)
        info.layout = InformationLayout::Old;
    // Only ever lengthens: fields beyond the sixteenth are kept.
    info.fields.resize(std::max(given, kRecordFields));
    if (!info.fields[1].empty())
        info.modelPath = recordModelPath(mx::platform::trim(info.fields[1]), informationFile);
    return info;
}

// Needs a padded record, since it indexes without checks. The order must match kCatalogueHeader.
// An extent from 100 to 300 gives the centre 200.
std::string catalogueLine(const ModelInformation& info)
{
    const auto& f = info.fields;
    const std::string faces = std::to_string(static_cast<long long>(numberOf(f[11])));
    std::string line = csvLineOf({f[0], f[2], f[3], faces, f[13], info.modelPath});
    line +=
        mx::platform::format(",%lf,%lf,%.0lf,%.0lf", numberOf(f[14]), numberOf(f[15]),
                             (numberOf(f[4]) + numberOf(f[5])) / 2, (numberOf(f[6]) + numberOf(f[7])) / 2);
    return line;
}

void purgeOldInformation(const std::string& informationFile)
{
    // A link is removed, never the file it leads to.
    std::error_code ec;
    // The error code keeps a failed removal from throwing, so purgeOldLayouts goes on to the next
    // file.
    fs::remove(informationFile, ec);
}

// Whether the model exists is not tested here; buildCatalogue does that after this check has
// passed.
std::string recordRefusal(const std::string& informationFile, const ModelInformation& info)
{
    const std::string folder = mx::platform::folderOf(informationFile);
    if (info.modelPath.empty())
        return "names no model";
    if (!liesIn(info.modelPath, folder))
        return "names a file outside its own folder: " + info.modelPath;
    if (!isModelFileName(info.modelPath))
        return "names no model file: " + info.modelPath;
    return {};
}

// Each file handled ends in exactly one of catalogued, passedOver or oldLayout, and lines holds
// one entry more than catalogued. Stopping keeps the results so far.
CatalogueBuild buildCatalogue(const std::vector<std::string>& informationFiles, const WalkProgress& progress)
{
    CatalogueBuild build;
    build.lines.push_back(kCatalogueHeader);
    const std::size_t count = informationFiles.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::string& file = informationFiles[i];
        const ModelInformation info = readModelInformation(file);
        if (info.layout == InformationLayout::Old)
            build.oldLayout.emplace_back(file, info);
        else if (info.layout != InformationLayout::Current)
            ++build.passedOver;
        else if (const std::string why = recordRefusal(file, info); !why.empty())
        {
            build.refused.push_back(file + ": " + why);
            ++build.passedOver;
        }
        else if (!mx::platform::isExistingFile(info.modelPath))
            ++build.passedOver; // moved away: kept on disk, not catalogued
        else
        {
            build.lines.push_back(catalogueLine(info));
            ++build.catalogued;
        }
        if (progress && !progress(static_cast<int>((i + 1) * 100 / count)))
            break;
    }
    return build;
}

int purgeOldLayouts(const CatalogueBuild& build)
{
    for (const auto& [file, info] : build.oldLayout)
        purgeOldInformation(file);
    return static_cast<int>(build.oldLayout.size());
}

std::string refusedRecordsText(const CatalogueBuild& build)
{
    if (build.refused.empty())
        return {};
    constexpr std::size_t kShown = 10;
    std::string text = mx::platform::format(
        "%d model-information files were not catalogued: a record names only the model beside it.\n",
        static_cast<int>(build.refused.size()));
    // Twelve refusals give ten lines and "... and 2 more"; exactly ten give no such ending.
    for (std::size_t i = 0; i < build.refused.size() && i < kShown; ++i)
        text += "\n" + build.refused[i];
    if (build.refused.size() > kShown)
        text += mx::platform::format("\n... and %d more", static_cast<int>(build.refused.size() - kShown));
    return text;
}

// Adds to analysed without resetting it, so the caller sets the starting value.
std::vector<std::string> findUnanalysedModels(const std::string& master, int& analysed,
                                              const WalkProgress& progress)
{
    std::vector<std::string> lines{kUnanalysedHeader};
    for (const std::string& folder : foldersBelow(master, progress))
    {
        const std::vector<std::string> names = filesIn(folder);
        const mx::platform::FolderIndex index(folder);
        for (const std::string& name : names)
        {
            if (!mx::platform::matchesMask(name, "*.mtl"))
                continue;
            // The folder is part of the test: a folder with "tile" anywhere in its path has all
            // its material files passed over.
            if (mx::platform::toUpperAscii(folder + name).find("TILE") != std::string::npos)
                continue;
            const std::string obj = index.find(mx::platform::changeExtension(name, ".obj"));
            if (obj.empty())
                continue;
            if (!index.find(mx::platform::changeExtension(mx::platform::fileNameOf(obj), "_inf.csv")).empty())
            {
                ++analysed;
                continue;
            }
            const bool hasPrj =
                !index.find(mx::platform::changeExtension(mx::platform::fileNameOf(obj), ".prj")).empty();
            const QDateTime stamp = GetTimeStamp(obj);
            lines.push_back(csvLineOf(
                {obj, stamp.toString("yyyy-MM-dd hh:mm:ss").toStdString(), hasPrj ? "Has PRJ" : "No PRJ"}));
        }
    }
    return lines;
}

std::string unanalysedListName(const std::string& workFolder, int analysed)
{
    // Joined as it stands, so workFolder must end with a separator.
    return workFolder + "Unanalyzed_" + std::to_string(analysed) + ".csv";
}

// Lines are written unchanged, so fields must already be quoted, as csvLineOf does.
bool writeCsvLines(const std::string& path, const std::vector<std::string>& lines, std::string& error)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return mx::platform::writeAtomically(path, text, error);
}

} // namespace mx::models
