#include "models/ModelsCatalogue.h"

#include "core/Numbers.h"
#include "platform/AtomicWrite.h"
#include "platform/FileLookup.h"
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

constexpr std::size_t kRecordFields = 16;
constexpr std::size_t kLeastFields = 12;

double numberOf(const std::string& field)
{
    double v = 0;
    return mx::core::leadingNumbers(field, &v, 1) == 1 ? v : 0.0;
}

// The regular files of folder (not below it), sorted by name.
std::vector<std::string> filesIn(const std::string& folder)
{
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
    std::error_code ec;
    const fs::path parent = fs::weakly_canonical(fs::path(path), ec).parent_path();
    if (ec)
        return false;
    const fs::path f = fs::weakly_canonical(fs::path(folder), ec);
    return !ec && parent == f;
}

} // namespace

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

std::vector<std::string> foldersBelow(const std::string& master)
{
    std::vector<std::string> folders;
    const std::string root = mx::platform::withTrailingSlash(master);
    std::error_code ec;
    if (!fs::is_directory(root, ec))
        return folders;
    // Depth first, each level sorted, the folder before its sub-folders.
    std::vector<std::string> stack{root};
    while (!stack.empty())
    {
        const std::string folder = stack.back();
        stack.pop_back();
        folders.push_back(folder);
        std::vector<std::string> children;
        for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
             !ec && it != end; it.increment(ec))
        {
            std::error_code typeError;
            if (it->is_directory(typeError) && !it->is_symlink(typeError))
                children.push_back(folder + it->path().filename().string() + "/");
        }
        ec.clear();
        std::sort(children.rbegin(), children.rend());
        stack.insert(stack.end(), children.begin(), children.end());
    }
    return folders;
}

std::vector<std::string> findModelInformationFiles(const std::string& master, std::FILE* trace)
{
    std::vector<std::string> found;
    for (const std::string& folder : foldersBelow(master))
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

ModelInformation readModelInformation(const std::string& informationFile)
{
    ModelInformation info;
    const std::vector<std::string> lines = mx::platform::readTextLines(informationFile);
    if (lines.size() < 2)
        return info;
    const bool shortHeader = csvFieldsOf(lines[0]).size() < kRecordFields;
    info.fields = csvFieldsOf(lines[1]);
    const std::size_t given = info.fields.size();
    if (given >= kRecordFields || (given >= kLeastFields && !shortHeader))
        info.layout = InformationLayout::Current;
    else if (shortHeader)
        info.layout = InformationLayout::Old;
    info.fields.resize(std::max(given, kRecordFields));
    if (!info.fields[1].empty())
        info.modelPath =
            mx::platform::windowsPathToLocal(mx::platform::trim(info.fields[1]), informationFile);
    return info;
}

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

void purgeOldInformation(const std::string& informationFile, const ModelInformation& info)
{
    const std::string folder = mx::platform::folderOf(informationFile);
    std::error_code ec;
    fs::remove(informationFile, ec);
    const mx::platform::FolderIndex index(folder);
    for (const char* name : {"icon.ico", "desktop.ini"})
    {
        const std::string found = index.find(name);
        if (!found.empty())
            fs::remove(found, ec);
    }
    if (info.fields.size() > 12 && !mx::platform::trim(info.fields[12]).empty())
    {
        const std::string picture =
            mx::platform::windowsPathToLocal(mx::platform::trim(info.fields[12]), informationFile);
        if (mx::platform::isExistingFile(picture) && liesIn(picture, folder))
            fs::remove(picture, ec);
    }
}

CatalogueBuild buildCatalogue(const std::vector<std::string>& informationFiles)
{
    CatalogueBuild build;
    build.lines.push_back(kCatalogueHeader);
    for (const std::string& file : informationFiles)
    {
        const ModelInformation info = readModelInformation(file);
        if (info.layout == InformationLayout::Current && mx::platform::isExistingFile(info.modelPath))
        {
            build.lines.push_back(catalogueLine(info));
            ++build.catalogued;
        }
        else if (info.layout == InformationLayout::Old)
        {
            purgeOldInformation(file, info);
            ++build.purged;
        }
        else
            ++build.passedOver;
    }
    return build;
}

std::vector<std::string> findUnanalysedModels(const std::string& master, int& analysed)
{
    std::vector<std::string> lines{kUnanalysedHeader};
    for (const std::string& folder : foldersBelow(master))
    {
        const std::vector<std::string> names = filesIn(folder);
        const mx::platform::FolderIndex index(folder);
        for (const std::string& name : names)
        {
            if (!mx::platform::matchesMask(name, "*.mtl"))
                continue;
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
    return workFolder + "Unanalyzed_" + std::to_string(analysed) + ".csv";
}

bool writeCsvLines(const std::string& path, const std::vector<std::string>& lines, std::string& error)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return mx::platform::writeAtomically(path, text, error);
}

} // namespace mx::models
