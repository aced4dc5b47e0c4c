#include "photos/FacadeContainers.h"

#include "core/Geodesy.h"
#include "core/Geometry.h"
#include "core/Numbers.h"
#include "photos/LeadingNumbers.h"
#include "photos/FootprintRecords.h"
#include "photos/Geoid.h"
#include "photos/PhotosState.h"
#include "platform/AtomicWrite.h"
#include "platform/FileLookup.h"
#include "platform/FolderTree.h"
#include "platform/LineReader.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "platform/TextUtil.h"
#include "shell/ModelState.h"
#include "shell/Geodesy.h"
#include "shell/Trace.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <unordered_map>

namespace fs = std::filesystem;

namespace mx::photos
{

const char* const kFacadeHeader = "0000,Image,X,Y,Z,OX,OY,OZ,Azim,Dis to object,Pitch";

namespace
{

// The sight line is cast this far [m] horizontally from the camera; hits nearer than the first
// limit are the drone's own parts or the gimbal, farther ones another building.
constexpr float kSightLength_m = 30.0f;
constexpr double kSkip_m = 0.3;
constexpr float kNearestHit_m = 1.0f, kFarthestHit_m = 30.0f;
// The engine keeps 79 characters of a measure-list id.
constexpr size_t kLineIdBytes = 79;

std::string csvField(const std::string& text)
{
    if (text.find_first_of(",\"") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

double numberOf(const std::string& field)
{
    return numberAtStart(field);
}

// A path's canonical form, so the reader's names and ours compare equal.
std::string sameFileKey(const std::string& path)
{
    std::error_code ec;
    const fs::path canonical = fs::weakly_canonical(path, ec);
    return ec ? path : canonical.string();
}

// A container's numbers are project coordinates, angles and distances: anything larger is a
// damaged or hostile entry, whose arithmetic would overflow into infinities and NaNs.
constexpr double kLargestValue = 1e8;
constexpr size_t kMaxFacadeLineLength = 4096;
// Damaged lines named one by one in the trace; the rest are counted.
constexpr int kProblemsNamed = 10;

// What one container's lines brought, for the user.
struct LineProblems
{
    std::string container;
    int damaged = 0, outside = 0;
    std::vector<std::string> named; // "line 7: ..."

    void add(int& count, size_t line, const std::string& what)
    {
        ++count;
        if (static_cast<int>(named.size()) < kProblemsNamed)
            named.push_back("line " + std::to_string(line) + ": " + what);
    }
    void report(std::vector<std::string>& problems) const
    {
        if (damaged == 0 && outside == 0)
            return;
        std::string text = container + ":";
        if (damaged > 0)
            text += " " + std::to_string(damaged) + " damaged lines left out";
        if (outside > 0)
            text += std::string(damaged > 0 ? "," : "") + " " + std::to_string(outside) +
                    " photos outside the model's folder left out";
        for (const std::string& line : named)
            text += "\n  " + line;
        problems.push_back(text);
    }
};

// The record of a container line, every number checked; false, with why set, for a line that is
// short, names no photo or holds a field that is no number of a plausible size.
bool readFacadeLine(const std::string& line, std::vector<std::string>& fields, std::string& why)
{
    fields = splitCsvLine(line);
    if (fields.size() < 11)
    {
        why = "holds " + std::to_string(fields.size()) + " of the 11 fields";
        return false;
    }
    if (mx::platform::trim(fields[1]).empty())
    {
        why = "names no photo";
        return false;
    }
    for (size_t f = 2; f < 11; ++f)
    {
        const auto value = mx::core::parseNumber(mx::platform::trim(fields[f]));
        if (!value || !std::isfinite(*value) || std::fabs(*value) > kLargestValue)
        {
            why =
                "field " + std::to_string(f + 1) + " \"" + fields[f].substr(0, 40) + "\" is no usable number";
            return false;
        }
    }
    return true;
}

// Where the photo named in a container lies now, inside the model's tree (links followed): in the
// container's folder under its file name, or under its path below a folder of the same name as
// one of its own folders (a photo of a sub-folder, moved with the container). Empty when the
// name is no file name or the photo it finds lies outside the tree.
std::string photoForContainer(const std::string& written, const std::string& containerFolder,
                              ImageLocator& photos)
{
    std::string local = written;
    std::replace(local.begin(), local.end(), '\\', '/');
    const std::string name = mx::platform::fileNameOf(local);
    if (name.empty() || name == "." || name == "..")
        return {};
    if (const LocatedImage found = photos.locate(containerFolder, name); found.exists)
        return found.path;
    // The written path's last folders, nearest first: "a/b/c/x.jpg" tries "c/x.jpg", "b/c/x.jpg".
    // Only plain folder names count: "..", "." or a drive never lead anywhere.
    std::string tail = name;
    std::string rest = mx::platform::withoutFinalSlash(mx::platform::folderOf(local));
    for (int depth = 0; depth < 8 && !rest.empty(); ++depth)
    {
        const std::string folder = mx::platform::fileNameOf(rest);
        if (folder.empty() || folder == "." || folder == ".." || folder.find(':') != std::string::npos)
            break;
        tail = folder + "/" + tail;
        if (const LocatedImage found = photos.locate(containerFolder, tail); found.exists)
            return found.path;
        rest = mx::platform::withoutFinalSlash(mx::platform::folderOf(rest));
    }
    const std::string beside = containerFolder + name;
    // A missing photo keeps the place it would have; one there that leads out of the tree is refused.
    return mx::platform::isExistingFile(beside) ? std::string() : beside;
}

} // namespace

namespace
{

void forgetDrawnLines()
{
    std::set<std::string> ids;
    for (const FacadeLine& line : facadeLineState.lines)
        ids.insert(line.id);
    for (int i = Ov3d_MeasureList_Get_Count() - 1; i >= 0 && !ids.empty(); --i)
    {
        char id[80] = "";
        int visible = 0, observer = 0, obstruction = 0;
        float width = 0, rgb[3] = {};
        double v1[3], v2[3], o1[3], o2[3];
        if (Ov3d_MeasureList_Get_Item(i, id, &visible, &observer, &obstruction, &width, rgb, v1, v2, o1, o2) <
            0)
            continue;
        if (ids.count(id))
            Ov3d_MeasureList_Delete_Item(i, 0);
    }
    facadeLineState.lines.clear();
    // The indexes have moved: the highlighted line is no longer known.
    LastSelectedLine = -1;
    facadeLineState.lastSelectedId.clear();
}

void drawFacadeLine(const std::string& id, const FacadeRecord& record)
{
    float blue[3] = {0.0f, 0.0f, 1.0f};
    double camera[3] = {record.X - OC(0), record.Y - OC(1), record.Z - OC(2)};
    double hit[3] = {record.OX - OC(0), record.OY - OC(1), record.OZ - OC(2)};
    double observer[3] = {};
    Ov3d_MeasureList_Add_Item(id.c_str(), 1, 0, 1, 2.0f, blue, camera, hit, observer, camera);
}

} // namespace

std::string facadeRecordLine(const FacadeRecord& r)
{
    return " ," + csvField(r.image) +
           mx::platform::format(",%.2lf,%.2lf,%.2lf,%.2lf,%.2lf,%.2lf,%.1f,%.1f,%.1f", r.X, r.Y, r.Z, r.OX,
                                r.OY, r.OZ, r.Azim, r.Distance, r.Pitch);
}

bool parseFacadeRecord(const std::string& line, FacadeRecord& record)
{
    const std::vector<std::string> f = splitCsvLine(line);
    if (f.size() < 11)
        return false;
    record.image = f[1];
    double* numbers[] = {&record.X,  &record.Y,    &record.Z,        &record.OX,   &record.OY,
                         &record.OZ, &record.Azim, &record.Distance, &record.Pitch};
    for (int i = 0; i < 9; ++i)
        *numbers[i] = numberOf(f[static_cast<size_t>(i) + 2]);
    return true;
}

bool facadeRecordOf(const std::string& photo, const EXIF& exif, const FacadeBuildInput& input,
                    FacadeRecord& record)
{
    // Without a position or a camera direction the photo has no sight line.
    if ((exif.GPSLat == 0 && exif.GPSLon == 0) || exif.GimbalYaw == -9999.0f || exif.GimbalPitch == -9999.0f)
        return false;
    float azimuth = exif.GimbalYaw;
    if (azimuth < 0)
        azimuth += 360.0f;
    const float pitch = exif.GimbalPitch;
    double east = 0, north = 0;
    mx::core::latLonToProject(input.cs, exif.GPSLat, exif.GPSLon, east, north);
    if (east == 0 && north == 0)
        return false;
    const double cameraZ = exif.AbsoluteAltitude;
    double endX = 0, endY = 0;
    DAzim(east, north, kSightLength_m, azimuth, endX, endY);
    const double endZ = cameraZ + kSightLength_m * std::tan(pitch * M_PI / 180.0);

    const double from[3] = {east - input.shift[0], north - input.shift[1], cameraZ - input.shift[2]};
    const double to[3] = {endX - input.shift[0], endY - input.shift[1], endZ - input.shift[2]};
    double hit[3] = {};
    if (Ov3d_Query_Snapshot_Segment(input.scene, from, to, kSkip_m, hit, 0) <= 0)
        return false;
    const float distance = static_cast<float>(std::sqrt((hit[0] - from[0]) * (hit[0] - from[0]) +
                                                        (hit[1] - from[1]) * (hit[1] - from[1]) +
                                                        (hit[2] - from[2]) * (hit[2] - from[2])));
    if (distance < kNearestHit_m || distance > kFarthestHit_m)
        return false;
    record = {photo,
              east,
              north,
              cameraZ,
              hit[0] + input.shift[0],
              hit[1] + input.shift[1],
              hit[2] + input.shift[2],
              azimuth,
              distance,
              pitch};
    return true;
}

bool buildFacadeRecords(const FacadeBuildInput& input, const std::function<bool(int)>& progress,
                        FacadeBuildResult& result, std::string& error)
{
    result = {};
    // The reader lists each photo under a line holding its path: a line break in a folder or photo
    // name would split that line, and the photos' listings could no longer be told apart.
    std::vector<std::string> names{input.folder};
    names.insert(names.end(), input.photos.begin(), input.photos.end());
    for (const std::string& name : names)
        if (name.find_first_of("\r\n") != std::string::npos)
        {
            error = "The facade container was not made: a folder or photo name holds a line break, which the "
                    "EXIF reader's listing cannot tell from its next line:\n" +
                    mx::platform::withoutControlCharacters(name) +
                    "\nRename it and make the container again.";
            return false;
        }
    std::vector<PhotoListing> listings;
    // While the reader runs, a cancel stops it.
    const auto stop = [&progress] { return progress && !progress(5); };
    if (!readFolderListings(input.reader, input.folder, static_cast<int>(input.photos.size()), listings,
                            error, stop))
        return false;
    std::unordered_map<std::string, const PhotoListing*> byPath;
    for (const PhotoListing& listing : listings)
        byPath.emplace(sameFileKey(listing.path), &listing);
    GeoidRasters fallbackGeoid(input.folder); // no rasters there: only when none was given
    GeoidRasters& geoid = input.geoid ? *input.geoid : fallbackGeoid;
    const size_t count = input.photos.size();
    for (size_t j = 0; j < count; ++j)
    {
        const std::string& photo = input.photos[j];
        const auto found = byPath.find(sameFileKey(photo));
        if (found == byPath.end())
        {
            result.unread.push_back(photo);
            continue;
        }
        ExifFindings findings;
        const EXIF exif = exifFromListing(found->second->lines, input.droneTable, geoid, findings);
        if (result.geoidProblem.empty())
            result.geoidProblem = findings.geoidProblem;
        FacadeRecord record;
        if (facadeRecordOf(photo, exif, input, record))
            result.records.push_back(std::move(record));
        else
            result.skipped.push_back(photo);
        if (progress && j % 16 == 0 && !progress(static_cast<int>(10 + 90 * j / count)))
        {
            error = "The facade container was not made: the build was cancelled.";
            return false;
        }
    }
    return true;
}

std::string facadeBuildStatus(const FacadeBuildResult& result, const std::string& container)
{
    std::string text =
        mx::platform::format("%d Images saved %d skept to %s", static_cast<int>(result.records.size()),
                             static_cast<int>(result.skipped.size()), container.c_str());
    constexpr size_t kNamesShown = 10;
    for (size_t i = 0; i < result.skipped.size() && i < kNamesShown; ++i)
        text += (i ? ", " : ". No sight line: ") + mx::platform::fileNameOf(result.skipped[i]);
    if (result.skipped.size() > kNamesShown)
        text += mx::platform::format(" and %d more", static_cast<int>(result.skipped.size() - kNamesShown));
    return text;
}

std::vector<std::string> facadePhotosOf(const std::string& folder, const std::string& modelFolder)
{
    const std::string tree = modelFolder.empty() ? std::string("./") : modelFolder;
    // A folder that leads out of the model (a link to "/") is never walked.
    if (!mx::platform::liesInFolderTree(folder, tree))
        return {};
    std::vector<std::string> photos = mx::platform::findFiles(folder, "*.jpg", true);
    std::erase_if(photos,
                  [&tree](const std::string& photo) { return !mx::platform::liesInFolderTree(photo, tree); });
    return photos;
}

std::string facadeContainerPath(const std::string& folder)
{
    const std::string withSlash = mx::platform::withTrailingSlash(folder);
    return withSlash + mx::platform::fileNameOf(mx::platform::withoutFinalSlash(withSlash)) + ".FAC";
}

bool writeFacadeContainer(const std::string& path, const std::vector<FacadeRecord>& records,
                          std::string& error)
{
    std::string text = std::string(kFacadeHeader) + "\r\n";
    for (const FacadeRecord& record : records)
        text += facadeRecordLine(record) + "\r\n";
    return mx::platform::writeAtomically(path, text, error);
}

std::string facadeFolderRefusal(const std::string& modelFolder)
{
    const std::string facades = mx::platform::resolvePathNoCase(modelFolder + "FACADES");
    const std::string tree = modelFolder.empty() ? std::string("./") : modelFolder;
    if (facades.empty() || mx::platform::liesInFolderTree(facades, tree))
        return {};
    std::error_code ec;
    const std::string target = fs::canonical(facades, ec).string();
    return facades + " leads out of the model's folder" + (ec ? std::string() : " (to " + target + ")") +
           ": its facade containers are not read";
}

std::vector<std::string> facadeContainersOf(const std::string& modelFolder)
{
    std::vector<std::string> containers;
    const std::string facades = mx::platform::resolvePathNoCase(modelFolder + "FACADES");
    // A facade folder that leads out of the model (a link to "/") is refused before it is walked.
    if (!facades.empty() && facadeFolderRefusal(modelFolder).empty())
        containers = mx::platform::findFiles(mx::platform::withTrailingSlash(facades), "*.fac", true);
    for (const std::string& folder : mx::platform::findFolders(modelFolder, "*", false))
    {
        const std::string name = mx::platform::fileNameOf(mx::platform::withoutFinalSlash(folder));
        if (mx::platform::equalsNoCase(name, "FACADES"))
            continue;
        // Two spellings only: a model folder may hold many large folders not worth listing.
        for (const char* extension : {".FAC", ".fac"})
            if (mx::platform::isExistingFile(folder + name + extension))
            {
                containers.push_back(folder + name + extension);
                break;
            }
    }
    // A container reached through a link that leads out of the model's folder is not the model's.
    const std::string tree = modelFolder.empty() ? std::string("./") : modelFolder;
    std::erase_if(containers, [&tree](const std::string& container)
                  { return !mx::platform::liesInFolderTree(container, tree); });
    return containers;
}

FacadeEntries readFacadeEntries(const std::vector<std::string>& containers, const std::string& modelFolder,
                                std::size_t maxRecords)
{
    FacadeEntries result;
    std::set<std::string> taken;
    ImageLocator photos;
    photos.setTree(modelFolder.empty() ? std::string("./") : modelFolder);
    const mx::platform::LineLimits limits{.maxLength = kMaxFacadeLineLength,
                                          .maxLines = 10 * maxRecords + 10};
    for (const std::string& container : containers)
    {
        if (result.entries.size() >= maxRecords)
        {
            result.problems.push_back(container + ": not read, the first " + std::to_string(maxRecords) +
                                      " facade photos are loaded already");
            continue;
        }
        const std::string folder = mx::platform::folderOf(container);
        LineProblems problems{container, 0, 0, {}};
        std::string error;
        const bool whole = mx::platform::readLines(
            container, limits,
            [&](std::string_view text, size_t number)
            {
                if (number == 1)
                    return true; // the header
                if (result.entries.size() >= maxRecords)
                {
                    error = container + ": only the first " + std::to_string(maxRecords) +
                            " facade photos are loaded; the lines from " + std::to_string(number) +
                            " on are not read";
                    return false;
                }
                const std::string line(text);
                if (mx::platform::trim(line).empty())
                    return true;
                std::vector<std::string> fields;
                std::string why;
                if (!readFacadeLine(line, fields, why))
                {
                    problems.add(problems.damaged, number, why);
                    return true;
                }
                const std::string photo = photoForContainer(fields[1], folder, photos);
                if (photo.empty())
                {
                    problems.add(problems.outside, number, fields[1].substr(0, 200));
                    return true;
                }
                fields[1] = photo;
                if (!taken.insert(fields[1]).second)
                    return true; // loaded already, from this container or another
                std::string entry;
                for (size_t f = 0; f < fields.size(); ++f)
                    entry += (f ? "," : "") + csvField(fields[f]);
                result.entries.push_back(std::move(entry));
                return true;
            },
            error);
        problems.report(result.problems);
        if (!whole)
            result.problems.push_back(error);
    }
    return result;
}

int loadFacadeContainers(const std::vector<std::string>& containers, std::vector<std::string>& problems)
{
    DezeFacades = 0;
    facadeLineState.containersFound = !containers.empty();
    if (containers.empty())
        return 0;
    forgetDrawnLines();
    FacadeEntries read = readFacadeEntries(containers, mx::platform::folderOf(GlobalModelFileName));
    problems.insert(problems.end(), read.problems.begin(), read.problems.end());
    TSFACADES = std::move(read.entries);
    DezeFacades = static_cast<int>(TSFACADES.size());
    for (size_t i = 0; i < TSFACADES.size(); ++i)
    {
        FacadeRecord record;
        parseFacadeRecord(TSFACADES[i], record);
        const std::string id = facadeLineId(record.image, static_cast<int>(i));
        drawFacadeLine(id, record);
        facadeLineState.lines.push_back({id, record.image});
    }
    return DezeFacades;
}

int loadFacadeContainers(const std::vector<std::string>& containers)
{
    std::vector<std::string> problems;
    const int count = loadFacadeContainers(containers, problems);
    for (const std::string& problem : problems)
        mx::shell::trace(problem);
    return count;
}

namespace
{

// key + the photo's file name, cut to fit an id at a character boundary.
std::string keyedLineId(std::string key, const std::string& photo)
{
    std::string name = mx::platform::fileNameOf(photo);
    size_t room = kLineIdBytes > key.size() ? kLineIdBytes - key.size() : 0;
    if (name.size() > room)
    {
        // Cut at a character boundary: never inside a multi-byte character.
        while (room > 0 && (static_cast<unsigned char>(name[room]) & 0xC0) == 0x80)
            --room;
        name.resize(room);
    }
    return key + name;
}

} // namespace

std::string facadeLineId(const std::string& photo, int index)
{
    if (photo.size() <= kLineIdBytes)
        return photo;
    return keyedLineId("Facade photo " + std::to_string(index + 1) + ": ", photo);
}

std::string reportLineId(const std::string& photo)
{
    if (photo.size() <= kLineIdBytes)
        return photo;
    auto& reports = facadeLineState.reportLines;
    for (const FacadeLine& line : reports)
        if (line.photo == photo)
            return line.id;
    reports.push_back(
        {keyedLineId("Report photo " + std::to_string(reports.size() + 1) + ": ", photo), photo});
    return reports.back().id;
}

std::string photoOfLine(const std::string& id)
{
    for (const auto* lines : {&facadeLineState.lines, &facadeLineState.reportLines})
        for (const FacadeLine& line : *lines)
            if (line.id == id)
                return line.photo;
    return {};
}

} // namespace mx::photos

int LoadFacades()
{
    return mx::photos::loadFacadeContainers(
        mx::photos::facadeContainersOf(mx::platform::folderOf(GlobalModelFileName)));
}
