#include "photos/FacadeContainers.h"

#include "core/Geodesy.h"
#include "core/Geometry.h"
#include "photos/LeadingNumbers.h"
#include "photos/Geoid.h"
#include "photos/PhotosState.h"
#include "platform/AtomicWrite.h"
#include "platform/FileLookup.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/ModelState.h"
#include "shell/Geodesy.h"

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

// Where the photo named in a container lies now: in the container's folder under its file name,
// or under its path below a folder of the same name as one of its own folders (a photo of a
// sub-folder, moved with the container).
std::string photoForContainer(const std::string& written, const std::string& containerFolder,
                              const mx::platform::FolderIndex& index)
{
    std::string local = written;
    for (char& c : local)
        if (c == '\\')
            c = '/';
    const std::string name = mx::platform::fileNameOf(local);
    if (std::string found = index.find(name); !found.empty())
        return found;
    // The written path's last folders, nearest first: "a/b/c/x.jpg" tries "c/x.jpg", "b/c/x.jpg".
    std::string tail = name;
    std::string rest = mx::platform::withoutFinalSlash(mx::platform::folderOf(local));
    for (int depth = 0; depth < 8 && !rest.empty(); ++depth)
    {
        const std::string folder = mx::platform::fileNameOf(rest);
        if (folder.empty() || folder.find(':') != std::string::npos)
            break;
        tail = folder + "/" + tail;
        if (std::string found = mx::platform::resolvePathNoCase(containerFolder + tail); !found.empty())
            return found;
        rest = mx::platform::withoutFinalSlash(mx::platform::folderOf(rest));
    }
    return containerFolder + name;
}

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
        if (result.missingGeoidFile.empty())
            result.missingGeoidFile = findings.missingGeoidFile;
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

std::vector<std::string> facadeContainersOf(const std::string& modelFolder)
{
    std::vector<std::string> containers;
    const std::string facades = mx::platform::resolvePathNoCase(modelFolder + "FACADES");
    if (!facades.empty())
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
    return containers;
}

std::vector<std::string> facadeEntriesOf(const std::vector<std::string>& containers)
{
    std::vector<std::string> entries;
    std::set<std::string> taken;
    for (const std::string& container : containers)
    {
        const std::string folder = mx::platform::folderOf(container);
        const mx::platform::FolderIndex index(folder);
        const std::vector<std::string> lines = mx::platform::readTextLines(container);
        for (size_t i = 1; i < lines.size(); ++i)
        {
            std::vector<std::string> fields = splitCsvLine(lines[i]);
            if (fields.size() < 2)
                continue;
            fields[1] = photoForContainer(fields[1], folder, index);
            if (!taken.insert(fields[1]).second)
                continue; // loaded already, from this container or another
            std::string entry;
            for (size_t f = 0; f < fields.size(); ++f)
                entry += (f ? "," : "") + csvField(fields[f]);
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

int loadFacadeContainers(const std::vector<std::string>& containers)
{
    DezeFacades = 0;
    facadeLineState.containersFound = !containers.empty();
    if (containers.empty())
        return 0;
    forgetDrawnLines();
    TSFACADES = facadeEntriesOf(containers);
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
