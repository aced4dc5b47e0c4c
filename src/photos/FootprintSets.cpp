/*
 * Reads a model's oblique photo footprint files into one numbered set and answers look-ups on it
 * by uid, by image path and by clicked point. AnalyzeExtentOfslantorSlantor must run first: it
 * reads the list, lets a worker build the entries, then moves them into SlantorExtents and sets
 * DezeSlantorExtents, SHABESH and DezeOblique, on which the look-ups rely. Single-photo look-ups
 * turn a uid into a file and polygon and fetch the shape through its layer in GIS_TMP. The click
 * search instead uses the records kept in each entry, so it reads no shapes.
 */
#include "photos/FootprintSets.h"

#include "core/Numbers.h"
#include "photos/FootprintTable.h"
#include "photos/PhotosState.h"
#include "photos/VectorLayers.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/LongJob.h"
#include "platform/IniFile.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/Trace.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace mx::photos
{

namespace
{

// The section and key of the camera-centre offset that the producer of the footprint files adds
// to the three camera-centre attributes.
constexpr const char* kSettingsSection = "Obliques";
constexpr const char* kOffsetKey = "CameraCentreOffset";

// A hash of text with ASCII letter case ignored (FNV-1a).
std::uint64_t hashNoCase(std::string_view text)
{
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char c : text)
    {
        const char folded = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        // The cast to unsigned char keeps a byte of 0x80 or more within the low eight bits; a
        // signed char would be sign-extended across the whole hash.
        hash = (hash ^ static_cast<unsigned char>(folded)) * 1099511628211ULL;
    }
    return hash;
}

// The file of uid kk: the first file whose uid range holds it; nullptr when none does.
const SLANTOREXTENT* fileOfUid(int kk)
{
    // The ranges do not overlap, so at most one file can match. With files holding 0..4 and 5..7,
    // uid 6 gives the second; a negative uid or 8 gives nullptr.
    for (int k = 0; k < DezeSlantorExtents && k < kMaxFootprintFiles; ++k)
        if (SlantorExtents[k].Nimages > 0 && kk >= SlantorExtents[k].N1 && kk <= SlantorExtents[k].N2)
            return &SlantorExtents[k];
    return nullptr;
}

// Looks in GIS_TMP first and opens the file only when its layer is missing, so a plain look-up may
// add a layer there. The text of a failed open is dropped; callers see only nullptr.
gis::FeatureLayer* layerOf(const SLANTOREXTENT& file)
{
    std::string name, error;
    if (gis::FeatureLayer* layer = GIS_TMP.byPath(file.FileName, &name))
        return layer;
    return MyGisCreateLayer("", file.FileName, error);
}

double offsetSetting()
{
    // Without settings, without the key or with text that yields no number, the offset is 0, which
    // leaves the camera centres as the attributes give them.
    if (!KORVELINI)
        return 0.0;
    const std::string setting = KORVELINI->ReadString(kSettingsSection, kOffsetKey, "0");
    std::string_view text = setting;
    return core::scanNumber(text).value_or(0.0);
}

// The analysis of one footprint file: its entry (with N1 given) with the records of its polygons,
// each with its image when that exists, and the number of those.
bool analyzeFile(gis::FeatureLayer& layer, const std::string& path, int n1, ImageLocator& images,
                 SLANTOREXTENT& entry, int& photos, std::string& problem,
                 const std::function<bool(int done, int total)>& progress)
{
    FootprintSchema schema;
    if (!footprintSchemaOf(layer, schema, problem))
        return false;
    const std::string folder = platform::folderOf(path);
    entry = SLANTOREXTENT{};
    entry.N1 = n1;
    entry.Nimages = layer.lastUid();
    // With n1 = 5 and 3 polygons the range is 5..7. With no polygons N2 is 4, so the next file
    // again starts at 5 and the numbering has no gap.
    entry.N2 = n1 + entry.Nimages - 1;
    entry.FileName = path;
    entry.ext = layer.extent();
    entry.area =
        entry.ext.isEmpty()
            ? 0.0f
            : static_cast<float>((entry.ext.XMax - entry.ext.XMin) * (entry.ext.YMax - entry.ext.YMin));
    bool stopped = false;
    FootprintTable table;
    // An empty path stands for a missing image. The photo count below and collectCandidates both
    // test for that, while the polygon's record stays in place so that uid - 1 remains its index.
    const auto imageOf = [&](std::string_view proj)
    {
        LocatedImage image = images.locate(folder, proj);
        return image.exists ? std::move(image.path) : std::string();
    };
    if (!readFootprintTable(layer, schema, imageOf, table, progress, stopped, problem))
    {
        // A stop by the user is not a problem to report, so only a real read failure gets the
        // extra sentence.
        if (!stopped)
            problem += "\nIts photos are left out.";
        return false;
    }
    entry.FirstDate = std::move(table.firstDate);
    // Counted before the records are moved out of table below; afterwards there would be nothing
    // left to count.
    photos = static_cast<int>(std::count_if(table.records.begin(), table.records.end(),
                                            [](const FootprintRecord& r) { return !r.image.empty(); }));
    // Shared and const, so copying an entry copies only a pointer, and no copy can alter the
    // records under another.
    entry.records = std::make_shared<const std::vector<FootprintRecord>>(std::move(table.records));
    return true;
}

} // namespace

std::vector<std::string> readFootprintList(const std::string& listFile)
{
    // List order is kept because it decides the uids. A path listed twice stays twice and gets two
    // uid ranges.
    std::vector<std::string> paths;
    // Read within the bounds of the text reader: the list comes with the model.
    for (std::string line : platform::readTextLines(listFile))
    {
        line = platform::trim(line);
        if (!line.empty() && platform::isExistingFile(line))
            paths.push_back(line);
    }
    return paths;
}

FootprintAnalysis analyzeFootprintFiles(const std::vector<std::string>& paths, GisWorkArea& area,
                                        ImageLocator& images,
                                        const std::function<bool(int percent)>& progress)
{
    FootprintAnalysis result;
    // First uid of the next file that is read successfully; a file left out takes no uids.
    int uid = 0;
    const int taken = std::min(static_cast<int>(paths.size()), kMaxFootprintFiles);
    for (int k = 0; k < taken; ++k)
    {
        const std::string& path = paths[static_cast<std::size_t>(k)];
        std::string problem;
        std::string name;
        gis::FeatureLayer* layer = area.byPath(path, &name);
        if (!layer)
            if (auto opened = gis::FeatureLayer::open(path, problem))
                layer = &area.add(StripPoints(path), std::move(opened));
        if (!layer)
        {
            result.problems.push_back(problem + "\nIts photos are left out; the model opens without them.");
            continue;
        }
        SLANTOREXTENT entry;
        int photos = 0;
        bool keepGoing = true;
        // Notes the answer in keepGoing, since analyzeFile returns false both for a stop and for a
        // failure, and the loop below must tell them apart.
        auto fileProgress = [&](int done, int total)
        {
            // Each file gets an equal share of the bar whatever its size: the second of 4 files,
            // half read, gives (100 + 50) / 4 = 37 percent. The max avoids a division by zero when
            // total is 0.
            keepGoing = !progress ||
                        progress(static_cast<int>((100.0 * k + 100.0 * done / std::max(total, 1)) / taken));
            return keepGoing;
        };
        if (!analyzeFile(*layer, path, uid, images, entry, photos, problem, fileProgress))
        {
            // The file being read at a stop is dropped whole; the entries already in result.files
            // stay valid.
            if (!keepGoing)
                break;
            result.problems.push_back(problem);
            continue;
        }
        uid = entry.N2 + 1;
        result.photos += photos;
        result.files.push_back(std::move(entry));
        if (progress && !progress(100 * (k + 1) / taken))
            break;
    }
    if (static_cast<int>(paths.size()) > kMaxFootprintFiles)
    {
        std::string left;
        for (std::size_t k = kMaxFootprintFiles; k < paths.size(); ++k)
            left += "\n" + paths[k];
        result.problems.push_back("Only the first " + std::to_string(kMaxFootprintFiles) +
                                  " footprint files of an oblique photo set are used. Left out:" + left);
    }
    return result;
}

int collectCandidates(double x, double y, const SLANTOREXTENT* files, int fileCount, const GisWorkArea& area,
                      double cameraCentreOffset, OBLIQUE* out, int capacity, std::FILE* trace)
{
    const gis::Envelope box{x - kCandidateReach_m, y - kCandidateReach_m, x + kCandidateReach_m,
                            y + kCandidateReach_m};
    // The images taken, by the hash of their paths without regard to case: the index in out of the
    // first with that hash.
    std::unordered_multimap<std::uint64_t, int> accepted;
    accepted.reserve(static_cast<std::size_t>(std::max(capacity, 0)));
    // The hash only narrows the search; the comparison of the paths decides, so two different
    // images with equal hashes are both kept.
    auto taken = [&](const std::string& image, std::uint64_t hash)
    {
        const auto [first, last] = accepted.equal_range(hash);
        return std::any_of(first, last,
                           [&](const auto& entry)
                           { return platform::equalsNoCase(out[entry.second].Proj, image); });
    };
    int count = 0;
    for (int k = 0; k < fileCount; ++k)
    {
        const SLANTOREXTENT& file = files[k];
        std::string name;
        const gis::FeatureLayer* layer = area.byPath(file.FileName, &name);
        if (!layer)
            continue;
        if (trace)
            std::fprintf(trace, "\n ---- LUID %d  Name %s  File %s \n", layer->lastUid(), name.c_str(),
                         file.FileName.c_str());
        if (!file.records)
            continue;
        for (int uid : layer->uidsMeeting(box))
        {
            // The box index comes from the layer but the records from the analysis, so a uid
            // beyond the records is skipped rather than read past their end.
            if (uid > static_cast<int>(file.records->size()))
                continue;
            const FootprintRecord& footprint = (*file.records)[static_cast<std::size_t>(uid - 1)];
            if (footprint.image.empty())
                continue;
            const std::uint64_t hash = hashNoCase(footprint.image);
            if (taken(footprint.image, hash))
                continue;
            // The index stored is the slot of out filled just below; no look-up happens in
            // between.
            accepted.emplace(hash, count);
            OBLIQUE record = obliqueFromRecord(footprint, layer->boxOf(uid), cameraCentreOffset);
            // The layer counts polygons from 1 and the set counts from 0: polygon 2 of a file with
            // N1 = 5 has the uid 6.
            record.PseudoGlobalUid = file.N1 + uid - 1;
            record.PseudoIndex = count;
            out[count++] = std::move(record);
            if (count >= capacity)
                return count;
        }
    }
    return count;
}

} // namespace mx::photos

int AnalyzeExtentOfslantorSlantor()
{
    if (SLANTORSLANTORTXT.empty() || !mx::platform::isExistingFile(SLANTORSLANTORTXT))
        return 0;
    const std::vector<std::string> paths = mx::photos::readFootprintList(SLANTORSLANTORTXT);
    // Kept for the whole session of the model: GetO8s and OGetFromShp apply this same value, so
    // both give one photo the same camera centre.
    SHABESH = mx::photos::offsetSetting();
    mx::photos::imageLocator().clear(); // photos may have come or gone since the last open
    mx::photos::FootprintAnalysis result;
    // Read on a worker: a set of many thousand photos takes seconds. Cancelled, the model opens
    // with the footprint files read so far.
    std::string error;
    // The worker fills result by reference, so it is read only after runLongJob has returned. The
    // job returns true even when progress asked it to stop, which keeps the files read up to then.
    const mx::shell::JobEnd end = mx::shell::runLongJob(
        {.title = "Reading the oblique photo footprints"},
        [&](mx::shell::JobControl& job)
        {
            result = mx::photos::analyzeFootprintFiles(paths, GIS_TMP, mx::photos::imageLocator(),
                                                       [&job](int percent) { return job.progress(percent); });
            return true;
        },
        error);
    if (end == mx::shell::JobEnd::Failed)
        result.problems.push_back("The oblique photo footprints could not be read: " + error);
    DezeSlantorExtents = 0;
    LL = nullptr;
    for (SLANTOREXTENT& file : result.files)
    {
        // Must come before the move, which takes FileName out of file. After the loop LL is the
        // layer of the last file, or nullptr when there is none.
        LL = GIS_TMP.byPath(file.FileName);
        SlantorExtents[DezeSlantorExtents++] = std::move(file);
    }
    for (const std::string& problem : result.problems)
        mx::shell::trace(problem);
    if (!result.problems.empty())
    {
        std::string text;
        for (const std::string& problem : result.problems)
            text += (text.empty() ? "" : "\n\n") + problem;
        ShowMessage(text);
    }
    DezeOblique = result.photos;
    return result.photos;
}

mx::gis::FeatureLayer* MyGisCreateLayer(const std::string& Name_In, const std::string& _path,
                                        std::string& error)
{
    std::string name;
    // A layer already there is returned under the name it has; Name_In is not applied to it and
    // error is left untouched.
    if (mx::gis::FeatureLayer* layer = GIS_TMP.byPath(_path, &name))
        return layer;
    auto opened = mx::gis::FeatureLayer::open(_path, error);
    if (!opened)
        return nullptr;
    // GIS_TMP takes ownership, so callers must not delete the returned layer.
    return &GIS_TMP.add(StripPoints(Name_In.empty() ? _path : Name_In), std::move(opened));
}

bool IsAlreadyInGIS(const std::string& Path, std::string& Name, const mx::photos::GisWorkArea& GIS)
{
    return GIS.byPath(Path, &Name) != nullptr;
}

OBLIQUE OGetFromShp(int kk, const mx::gis::FeatureLayer* layer, const mx::gis::GisShape* shp_in)
{
    // O8Get in turn calls this function with -1, so the two never call each other endlessly.
    if (kk >= 0)
        return O8Get(kk);
    OBLIQUE none;
    none.PseudoGlobalUid = none.PseudoIndex = -9;
    if (!layer || !shp_in)
        return none;
    mx::photos::FootprintSchema schema;
    std::string problem;
    if (!mx::photos::footprintSchemaOf(*layer, schema, problem))
        return none;
    // schema.proj indexes the layer's fields, so shp_in must be a shape of this same layer with
    // its values read.
    const std::string& text = shp_in->values[static_cast<std::size_t>(schema.proj)].text;
    // Here the located path is passed on without a test of exists, unlike in analyzeFile, where a
    // missing image gives an empty path.
    const mx::photos::LocatedImage image =
        mx::photos::imageLocator().locate(mx::platform::folderOf(layer->path()), text);
    return mx::photos::obliqueFromShape(*shp_in, schema, image.path, SHABESH);
}

OBLIQUE O8Get(int I)
{
    OBLIQUE record;
    record.PseudoGlobalUid = I;
    record.PseudoIndex = -9;
    const SLANTOREXTENT* file = mx::photos::fileOfUid(I);
    if (!file)
        return record;
    const mx::gis::FeatureLayer* layer = mx::photos::layerOf(*file);
    if (!layer)
        return record;
    // The reverse of the numbering in collectCandidates: uid 6 in a file with N1 = 5 is polygon 6
    // + 1 - 5 = 2.
    const auto shape = layer->shapeByUid(I + 1 - file->N1);
    if (!shape)
        return record;
    record = OGetFromShp(-1, layer, &*shape);
    // Set again because the assignment above replaced the whole record, including the uid given at
    // the start.
    record.PseudoGlobalUid = I;
    return record;
}

std::optional<mx::gis::GisShape> GetObliqueShape(int kk)
{
    const SLANTOREXTENT* file = mx::photos::fileOfUid(kk);
    // A missing file also gives a null layer, so the one test below covers both cases before
    // file->N1 is used.
    const mx::gis::FeatureLayer* layer = file ? mx::photos::layerOf(*file) : nullptr;
    if (!layer)
        return std::nullopt;
    return layer->shapeByUid(kk + 1 - file->N1);
}

OBLIQUE OGetFromShpS(const std::string& FN)
{
    OBLIQUE record = O8Get(0);
    int total = 0;
    // One past the highest uid, not the number of photos with an image. The loop below fetches a
    // shape for each uid until one matches, so its cost grows with the set.
    for (int k = 0; k < DezeSlantorExtents; ++k)
        total = std::max(total, SlantorExtents[k].N2 + 1);
    for (int i = 0; i < total; ++i)
    {
        record = O8Get(i);
        if (mx::platform::equalsNoCase(record.Proj, FN))
            break;
    }
    return record;
}

OBLIQUE OGetFromShpS_SQL(const std::string& FN)
{
    OBLIQUE record = O8Get(0);
    // Only Proj is cleared; the other fields remain those of uid 0, so a caller must test Proj to
    // learn that nothing matched.
    record.Proj.clear();
    for (int k = 0; k < DezeSlantorExtents; ++k)
    {
        const mx::gis::FeatureLayer* layer = mx::photos::layerOf(SlantorExtents[k]);
        if (!layer)
            continue;
        // Compares the attribute text itself, not a located path as OGetFromShpS does through
        // O8Get. Polygon uids start at 1, so 0 or less means no match in this file.
        if (const int uid = layer->firstUidWhere("Proj", FN); uid > 0)
            if (const auto shape = layer->shapeByUid(uid))
                return OGetFromShp(-1, layer, &*shape);
    }
    return record;
}

int GetO8s(const mx::gis::GisPoint& P)
{
    // Writes GotO8 from its start at each call; entries at or beyond the returned count may still
    // be those of an earlier search.
    return mx::photos::collectCandidates(P.x, P.y, SlantorExtents,
                                         std::min(DezeSlantorExtents, mx::photos::kMaxFootprintFiles),
                                         GIS_TMP, SHABESH, GotO8, mx::photos::kMaxCandidates, fp_prt);
}
