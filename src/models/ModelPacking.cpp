#include "models/ModelPacking.h"

#include "core/Numbers.h"
#include "imaging/Dib.h"
#include "models/CompanionFiles.h"
#include "models/CoordinateSystemFiles.h"
#include "models/ObjStream.h"
#include "platform/AtomicWrite.h"
#include "platform/FileLookup.h"
#include "platform/FolderTree.h"
#include "platform/ImageFile.h"
#include "platform/LineReader.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "platform/TextUtil.h"

#include <QBuffer>
#include <QImage>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace mx::models
{

namespace
{

std::string unquoted(std::string text)
{
    text = mx::platform::trim(text);
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        text = text.substr(1, text.size() - 2);
    return text;
}

// The text after a keyword at the start of a line ("mtllib", "map_Kd"), or nothing when the line
// does not start with it.
bool afterKeyword(std::string_view line, std::string_view keyword, std::string& rest)
{
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos || line.substr(start, keyword.size()) != keyword)
        return false;
    const std::string_view after = line.substr(start + keyword.size());
    if (!after.empty() && after.front() != ' ' && after.front() != '\t')
        return false;
    rest = unquoted(std::string(after));
    return !rest.empty();
}

// name relative to the folder of referencingFile (a Windows path turned into a local one), found
// without regard to case; empty when no such file exists.
std::string resolveBeside(const std::string& name, const std::string& referencingFile)
{
    std::string local = name;
    std::replace(local.begin(), local.end(), '\\', '/');
    if (local.empty() || local.front() != '/')
        local = mx::platform::folderOf(referencingFile) + local;
    std::string found = mx::platform::resolvePathNoCase(local);
    if (found.empty())
        found = mx::platform::resolvePathNoCase(mx::platform::windowsPathToLocal(name, referencingFile));
    return mx::platform::isExistingFile(found) ? found : std::string();
}

// The names on a line after keyword: the whole rest of the line when it names a file (as
// resolveBeside finds it beside file), else each blank-separated word (an "mtllib" line may list
// several files).
void addNames(std::string_view line, std::string_view keyword, bool wordsToo, const std::string& file,
              std::vector<std::string>& names)
{
    std::string rest;
    if (!afterKeyword(line, keyword, rest))
        return;
    if (!wordsToo || !resolveBeside(rest, file).empty() || rest.find_first_of(" \t") == std::string::npos)
    {
        names.push_back(rest);
        return;
    }
    std::size_t pos = 0;
    while (pos < rest.size())
    {
        const std::size_t begin = rest.find_first_not_of(" \t", pos);
        if (begin == std::string::npos)
            break;
        const std::size_t end = std::min(rest.find_first_of(" \t", begin), rest.size());
        names.push_back(rest.substr(begin, end - begin));
        pos = end;
    }
}

// A texture line may carry options before the file ("-s 1 1 1 file.jpg", "-clamp on"): the
// options and their values (numbers, "on", "off", or the channel of "-imfchan") are passed over
// and the rest of the line is the file.
std::string withoutTextureOptions(std::string text)
{
    const auto word = [&]()
    {
        text = mx::platform::trim(text);
        const std::size_t end = std::min(text.find_first_of(" \t"), text.size());
        std::string w = text.substr(0, end);
        return w;
    };
    while (!text.empty() && text.front() == '-')
    {
        const std::string option = word();
        text = text.substr(option.size());
        for (int values = 0; values < 3; ++values)
        {
            const std::string value = word();
            double number = 0;
            const bool isValue = value == "on" || value == "off" || (option == "-imfchan" && values == 0) ||
                                 mx::core::leadingNumbers(value, &number, 1) == 1;
            if (!isValue || value.empty())
                break;
            text = text.substr(value.size());
        }
    }
    return mx::platform::trim(text);
}

std::string textureFile(const std::string& name, const std::string& materialFile)
{
    std::string found = resolveBeside(name, materialFile);
    if (found.empty() && name.front() == '-')
        found = resolveBeside(withoutTextureOptions(name), materialFile);
    return found;
}

bool isJpg(const std::string& path)
{
    return mx::platform::endsWithNoCase(path, ".jpg");
}

class Gatherer
{
public:
    Gatherer(PackPlan& plan, const fs::path& root) : m_plan(plan), m_root(root) {}

    // Takes file into the plan once; false when it lies outside the model's folder tree (links
    // followed), which leaves it out, or cannot be resolved.
    bool add(const std::string& file, bool reduce = false)
    {
        std::error_code ec;
        const fs::path real = fs::canonical(file, ec);
        if (ec)
            return false;
        const fs::path relative = real.lexically_relative(m_root);
        const bool inside = !relative.empty() && *relative.begin() != "..";
        if (!m_seen.insert(real.string()).second)
            return inside; // each file once
        if (!inside)
        {
            m_plan.leftOut.push_back(file);
            return false;
        }
        m_plan.files.push_back({real.string(), relative.generic_string(), reduce});
        return true;
    }

private:
    PackPlan& m_plan;
    fs::path m_root;
    std::set<std::string> m_seen;
};

// The files under folder (sub-folders too, links to folders not followed) for the oblique sets,
// in name order; false, with error set, past kMaxObliqueFiles files or when keepGoing stops it.
bool filesUnder(const std::string& folder, std::vector<std::string>& files, std::string& error,
                const std::function<bool()>& keepGoing)
{
    std::error_code ec;
    auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
    std::size_t seen = 0;
    for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
    {
        // The walk is checked every few hundred entries, so Cancel ends it at once.
        if (++seen % 256 == 0 && keepGoing && !keepGoing())
        {
            error = "Cancelled";
            return false;
        }
        if (!it->is_regular_file(ec))
            continue;
        if (files.size() >= kMaxObliqueFiles)
        {
            error = mx::platform::format("The oblique photo sets named in %s hold more than %zu files: the "
                                         "archive was not made.",
                                         "SlantorSlantor.txt", kMaxObliqueFiles);
            return false;
        }
        files.push_back(it->path().string());
    }
    std::sort(files.begin(), files.end());
    return true;
}

// Every file of each oblique set named in the list (the set's shapefile folder and below, without
// ".rtree" files); with everySecond only the 2nd, 4th, ... photo of each set in name order. A set
// whose folder lies outside the model's folder tree is not walked; its line goes to refusedSets.
bool addObliqueSets(const std::string& listFile, const std::string& modelFolder, bool everySecond,
                    Gatherer& gather, std::vector<std::string>& refusedSets, std::string& error,
                    const std::function<bool()>& keepGoing)
{
    mx::platform::BoundedLines list;
    if (!mx::platform::readBoundedLines(listFile, kMaxObliqueListLine, kMaxObliqueSets, list))
        return true; // no readable list: no sets
    std::vector<std::string> files;
    for (const std::string& raw : list.lines)
    {
        const std::string line = unquoted(raw);
        if (line.empty())
            continue;
        const std::string shapefile = mx::platform::windowsPathToLocal(line, listFile);
        const std::string folder = mx::platform::folderOf(shapefile);
        if (folder.empty())
            continue;
        if (!mx::platform::liesInFolderTree(folder, modelFolder))
        {
            refusedSets.push_back(line);
            continue;
        }
        files.clear();
        if (!filesUnder(folder, files, error, keepGoing))
            return false;
        std::vector<std::string> photos;
        for (const std::string& file : files)
        {
            if (mx::platform::endsWithNoCase(file, ".rtree"))
                continue;
            if (isJpg(file))
                photos.push_back(file);
            else
                gather.add(file);
        }
        std::sort(photos.begin(), photos.end(),
                  [](const std::string& a, const std::string& b)
                  {
                      return mx::platform::fileNameOf(a) < mx::platform::fileNameOf(b) ||
                             (mx::platform::fileNameOf(a) == mx::platform::fileNameOf(b) && a < b);
                  });
        for (std::size_t i = 0; i < photos.size(); ++i)
            if (!everySecond || i % 2 == 1)
                gather.add(photos[i]);
    }
    return true;
}

} // namespace

std::string packedArchiveName(const std::vector<std::string>& inputFiles, PackMode mode)
{
    if (inputFiles.empty())
        return {};
    std::string name = mx::platform::folderOf(unquoted(inputFiles.front()));
    for (const std::string& input : inputFiles)
    {
        const std::string file = mx::platform::fileNameOf(unquoted(input));
        name += mx::platform::changeExtension(mx::platform::changeExtension(file, ""), "");
    }
    return name + (mode == PackMode::SmallJpg ? "_small.OBJ.ZIP" : ".OBJ.ZIP");
}

std::vector<std::string> materialLibrariesOf(const std::string& objFile)
{
    // The model itself may be gigabytes: it is streamed line by line.
    std::vector<std::string> names;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> in(std::fopen(objFile.c_str(), "rb"), std::fclose);
    if (!in)
        return names;
    ObjLineReader reader(in.get());
    std::string_view line;
    while (reader.next(line))
        addNames(line, "mtllib", true, objFile, names);
    return names;
}

std::vector<std::string> texturesOf(const std::string& materialFile)
{
    // A material library is small: its lines are read within bounds, so a huge or endless file
    // under its name ends the reading at once.
    std::vector<std::string> names;
    std::string ignored;
    mx::platform::readLines(
        materialFile, {.maxLength = kMaxMaterialLine, .maxLines = kMaxMaterialLines},
        [&](std::string_view line, size_t)
        {
            addNames(line, "map_Kd", false, materialFile, names);
            return true;
        },
        ignored);
    return names;
}

bool planPacking(const PackRequest& request, PackPlan& plan, std::string& error,
                 const std::function<bool()>& keepGoing)
{
    plan = {};
    if (request.inputFiles.empty())
    {
        error = "Missing\nOBJ file";
        return false;
    }
    plan.archive = packedArchiveName(request.inputFiles, request.mode);
    plan.modelFolder = mx::platform::folderOf(unquoted(request.inputFiles.front()));
    std::error_code ec;
    Gatherer gather(plan, fs::weakly_canonical(plan.modelFolder, ec));
    const auto missing = [&](const std::string& name)
    {
        error = "Missing\n" + name;
        plan = {};
        return false;
    };
    for (const std::string& input : request.inputFiles)
    {
        const std::string obj = unquoted(input);
        if (!mx::platform::isExistingFile(obj))
            return missing(obj);
        gather.add(obj);
        const std::vector<std::string> materials = materialLibrariesOf(obj);
        if (materials.empty())
            return missing("Material file");
        for (const std::string& name : materials)
        {
            const std::string material = resolveBeside(name, obj);
            if (material.empty())
                return missing(mx::platform::folderOf(obj) + name);
            // A library outside the model's folder tree is left out unread: "/proc/self/pagemap"
            // or "../../etc" named in a received model never reach the reader.
            if (!gather.add(material))
                continue;
            for (const std::string& textureName : texturesOf(material))
            {
                const std::string texture = textureFile(textureName, material);
                if (texture.empty())
                    return missing(mx::platform::folderOf(material) + textureName);
                gather.add(texture, request.mode == PackMode::SmallJpg);
            }
        }
        // What the open reads beside the model to place it: its coordinate system (its own ".prj",
        // else the folder's one that the open takes then) and its offset.
        std::string prj = modelPrjFile(obj);
        if (prj.empty())
            prj = folderPrjFor(obj);
        if (!prj.empty())
            gather.add(prj);
        const std::string offset = offsetFileOf(obj);
        if (!offset.empty())
            gather.add(offset);
    }
    if (request.mode == PackMode::WithObliques || request.mode == PackMode::EverySecondPhoto)
        if (mx::platform::isExistingFile(request.obliqueListFile) &&
            !addObliqueSets(request.obliqueListFile, plan.modelFolder,
                            request.mode == PackMode::EverySecondPhoto, gather, plan.refusedSets, error,
                            keepGoing))
        {
            plan = {};
            return false;
        }
    if (mx::platform::isExistingFile(request.tacticalGrid))
        for (const char* extension : {".shp", ".shx", ".dbf", ".prj"})
        {
            const std::string part = mx::platform::resolvePathNoCase(
                mx::platform::changeExtension(request.tacticalGrid, extension));
            if (mx::platform::isExistingFile(part))
                gather.add(part);
        }
    return true;
}

std::string packingReport(const PackPlan& plan)
{
    std::string text = plan.archive + "\nCreated";
    const auto list = [&text](const char* heading, const std::vector<std::string>& names)
    {
        if (names.empty())
            return;
        text += heading;
        for (std::size_t i = 0; i < names.size() && i < kListedLeftOut; ++i)
            text += "\n" + names[i];
        if (names.size() > kListedLeftOut)
            text += mx::platform::format("\n... and %zu more", names.size() - kListedLeftOut);
    };
    list("\n\nOblique sets left out, their folder lies outside the model's folder:", plan.refusedSets);
    list("\n\nLeft out, outside the model's folder:", plan.leftOut);
    return text;
}

bool reduceTexture(const std::string& texture, const std::string& output)
{
    int32_t width = 0, height = 0;
    if (!GetJpegWidthHeightFromFile(texture, width, height) || width <= kPackedTextureSize_px)
        return false;
    // Decoded at the packed size: the decoder scales as it reads, so a texture that declares a
    // huge size never takes that size in memory.
    const QImage reduced = mx::platform::readImageFileAt(
        texture, QSize(kPackedTextureSize_px, std::min<int32_t>(height, kPackedTextureSize_px)));
    if (reduced.isNull())
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!reduced.convertToFormat(QImage::Format_RGB888).save(&buffer, "JPG", kPackedTextureQuality))
        return false;
    std::string error;
    return mx::platform::writeAtomically(
        output, std::string(bytes.constData(), static_cast<size_t>(bytes.size())), error);
}

bool packModel(const PackPlan& plan, const std::string& workFolder, std::string& error,
               const mx::platform::ZipProgress& progress)
{
    const std::size_t toReduce =
        std::count_if(plan.files.begin(), plan.files.end(), [](const PackFile& f) { return f.reduce; });
    std::string scratch;
    if (toReduce)
    {
        scratch = mx::platform::makeUniqueFolder(workFolder, "pack_", error);
        if (scratch.empty())
            return false;
    }
    // Reducing takes the first half of the progress when there is anything to reduce.
    const int packFrom = toReduce ? 50 : 0;
    std::vector<mx::platform::ZipEntry> entries;
    std::size_t reduced = 0;
    bool stopped = false;
    for (std::size_t i = 0; i < plan.files.size() && !stopped; ++i)
    {
        const PackFile& f = plan.files[i];
        mx::platform::ZipEntry entry{f.entry, f.source, {}, 0};
        if (f.reduce)
        {
            const std::string small = scratch + std::to_string(i) + "_" + mx::platform::fileNameOf(f.source);
            if (reduceTexture(f.source, small))
                entry.sourcePath = small;
            ++reduced;
            if (progress && !progress(static_cast<int>(packFrom * reduced / toReduce)))
                stopped = true;
        }
        entries.push_back(std::move(entry));
    }
    bool ok = false;
    if (stopped)
        error = "Cancelled";
    else
        ok = mx::platform::packZip(
            plan.archive, entries, error,
            [&](int percent) { return !progress || progress(packFrom + percent * (100 - packFrom) / 100); });
    if (!scratch.empty())
    {
        std::string ignored;
        mx::platform::removeTree(scratch, ignored);
    }
    return ok;
}

} // namespace mx::models
