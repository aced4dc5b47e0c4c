/*
 * Gathers the photo data that belongs to a model when it is opened and publishes it in shared
 * counts and lists. readPhotoCompanions first empties those lists, reads the facade containers,
 * and then takes one of two ways: footprint files if there are some, otherwise a drone photo list,
 * loaded from its converted form or converted anew into TSOPK. What goes wrong is collected rather
 * than thrown: problems end up in the trace, notes in the messages for the opened model.
 * joinPhotoObservers ties this to the model events, so the lists are dropped when the scene is
 * cleared and filled when a model is placed.
 */
#include "photos/PhotoCompanions.h"

#include "models/ModelEvents.h"
#include "models/ModelOpen.h"
#include "photos/Exif.h"
#include "photos/ExifReader.h"
#include "photos/FootprintSets.h"
#include "photos/FacadeContainers.h"
#include "photos/PhotosState.h"
#include "platform/AtomicWrite.h"
#include "platform/ExistingFile.h"
#include "platform/FileLookup.h"
#include "platform/LineReader.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/KorvelFiles.h"
#include "shell/LongJob.h"
#include "shell/ModelState.h"
#include "shell/Preferences.h"
#include "shell/ShellEvents.h"
#include "shell/ShellState.h"
#include "shell/Trace.h"

#include <filesystem>

namespace mx::photos
{

namespace
{
using mx::shell::trace;

// Every line gets a line end, the last one too; an empty list gives an empty text.
std::string joinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// A drone flight of a model holds a few thousand photos: lists longer than this are cut, so a
// damaged or hostile list cannot hold the open for long.
constexpr size_t kMaxDronePhotos = 100000;
// The new list is shown to the user up to this many lines; the file itself holds them all.
constexpr size_t kShownDroneLines = 1000;

// The lines of a list without their line ends, at most maxLines (a longer list is cut, and
// cut says where); false, with problem set, when it cannot be read or holds a line that is far
// too long.
bool readListLines(const std::string& path, size_t maxLines, std::vector<std::string>& lines,
                   std::string& cut, std::string& problem)
{
    // One line more than wanted is allowed, so the callback below can tell a list of exactly
    // maxLines from a longer one.
    const mx::platform::LineLimits limits{.maxLength = 4096, .maxLines = maxLines + 1};
    std::string error;
    const bool whole = mx::platform::readLines(
        path, limits,
        [&](std::string_view line, size_t number)
        {
            if (number > maxLines)
            {
                cut = path + ": only the first " + std::to_string(maxLines) + " lines are read";
                return false;
            }
            // Copies the text, so the list does not depend on the reader's buffer.
            lines.emplace_back(line);
            return true;
        },
        error);
    // Returning false from the callback is how a long list is cut, so a filled cut means success,
    // not a failed read.
    if (whole || !cut.empty())
        return true;
    // Lines read before the failure stay in lines; the callers drop them by returning.
    problem = error.empty() ? "Could not read " + path : error;
    return false;
}

// True when the converted file exists and is not older than the list it was made from.
bool isUpToDate(const std::string& converted, const std::string& source)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(converted, ec))
        return false;
    // A converted file whose time cannot be read counts as outdated, which leads to a new
    // conversion.
    const auto made = std::filesystem::last_write_time(converted, ec);
    if (ec)
        return false;
    const auto changed = std::filesystem::last_write_time(source, ec);
    // Equal times count as up to date. When the source's time cannot be read, the converted file
    // is kept in use.
    return ec || changed <= made;
}

// Normalizing first means "/a/.." is recognized as the root too. An empty path also counts as
// root, which findFootprintFiles relies on.
bool isRootFolder(const std::string& folder)
{
    return std::filesystem::path(folder).lexically_normal().relative_path().empty();
}

// Folders between the root and path's own folder ("/a/b/c/x.shp" gives 3).
int folderDepth(const std::string& path)
{
    int depth = 0;
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    // Normalizing keeps ".." from adding depth: "/a/b/../c/x.shp" gives 2. If no absolute path can
    // be formed the result is 0.
    for (const auto& part : absolute.lexically_normal().parent_path().relative_path())
        if (!part.empty())
            ++depth;
    return depth;
}

// For problems the user should see as well: the text goes to the opening notes and, through
// problems, to the trace.
void note(PhotoCompanions& result, const std::string& text)
{
    result.notes.push_back(text);
    result.problems.push_back(text);
}

// Loads the model's existing ".OPK" file into TSOPK.
void loadDroneList(const std::string& opkFile, PhotoCompanions& result)
{
    std::vector<std::string> lines;
    std::string cut, problem;
    if (!readListLines(opkFile, kMaxDronePhotos, lines, cut, problem))
    {
        note(result, problem);
        return;
    }
    if (!cut.empty())
        note(result, cut);
    // Lines of only blanks and tabs are left out, so they do not count as photos in DezeOPK.
    for (const std::string& line : lines)
        if (line.find_first_not_of(" \t") != std::string::npos)
            TSOPK.insert(line);
}

// Converts "OPK.TXT" and saves the ".OPK", ".CSV" and shown copy of the new list.
void convertAndSaveDroneList(const std::string& opkTxt, const std::string& photoFolder,
                             const std::string& workFolder, const OrientationReader& orientationOf,
                             PhotoCompanions& result)
{
    std::vector<std::string> lines;
    std::string cut, problem;
    if (!readListLines(opkTxt, kMaxDronePhotos + 2, lines, cut, problem))
    {
        note(result, problem);
        return;
    }
    if (!cut.empty())
        note(result,
             cut + ": the photos after line " + std::to_string(kMaxDronePhotos + 2) + " are left out");
    // Finding the first photo, asking its orientation and converting a long list take seconds:
    // all of it runs on a worker, the window responsive. Cancelled, the list is left unconverted.
    DroneListConversion conversion;
    std::string failure;
    // The job works on this function's locals by reference, and conversion is read only once the
    // end is Done. orientationOf is called on the worker, so a reader passed in must be able to
    // run there.
    const mx::shell::JobEnd end = mx::shell::runLongJob(
        {.title = "Converting the drone photo list"},
        [&](mx::shell::JobControl& job)
        {
            const DroneOrientation orientation =
                droneListOrientation(lines, photoFolder, orientationOf, [&job] { return !job.cancelled(); });
            // A cancelled search for the orientation must not feed the conversion.
            if (job.cancelled())
                return false;
            conversion =
                convertDroneList(lines, orientation, [&job](int percent) { return job.progress(percent); });
            return !job.cancelled();
        },
        failure);
    // TSOPK has not been touched yet and no file has been written, so the list still counts as
    // unconverted at the next opening.
    if (end != mx::shell::JobEnd::Done)
    {
        note(result,
             opkTxt + " was not converted: " +
                 (end == mx::shell::JobEnd::Failed ? failure : std::string("the conversion was stopped")));
        return;
    }
    result.problems.insert(result.problems.end(), conversion.problems.begin(), conversion.problems.end());
    // The user gets just the number; the conversion's own problem texts go to the trace.
    if (conversion.unreadLines > 0)
        result.notes.push_back(opkTxt + ": " + std::to_string(conversion.unreadLines) +
                               " lines that could not be read were left out (see the trace)");
    if (conversion.beforeFirstPhoto > 0)
        note(result, opkTxt + ": " + std::to_string(conversion.beforeFirstPhoto) +
                         " lines before the first photo found in " + photoFolder + " were left out");
    // With nothing converted, the files of an earlier conversion stay as they are.
    if (!conversion.hasLines)
        return;
    result.converted = true;
    TSOPK.clear();
    TSOPK.insert(conversion.opkLines.begin(), conversion.opkLines.end());
    // Taken back out of TSOPK, so the saved list has the same order and content as the one in
    // memory.
    const std::vector<std::string> sorted(TSOPK.begin(), TSOPK.end());
    const std::string opkText = joinLines(sorted);
    const std::string csvFile = mx::platform::fileToWrite(mx::platform::changeExtension(OPKfile, ".CSV"));
    std::string error;
    // A failed write is only recorded: TSOPK is already filled, so the photos work in this session
    // and the other files are still tried.
    if (!mx::platform::writeAtomically(OPKfile, opkText, error))
        result.problems.push_back(error);
    if (!mx::platform::writeAtomically(csvFile, joinLines(conversion.csvLines), error))
        result.problems.push_back(error);
    // The name is appended directly, so workFolder must end with a separator.
    const std::string shown = workFolder + "t.txt";
    std::string shownText = opkText;
    // With 1500 lines the first 1000 are shown, followed by "... 500 more lines" and the name of
    // the whole list.
    if (sorted.size() > kShownDroneLines)
        shownText = joinLines({sorted.begin(), sorted.begin() + kShownDroneLines}) + "... " +
                    std::to_string(sorted.size() - kShownDroneLines) + " more lines; the whole list is " +
                    OPKfile + "\n";
    // shownList is set only after a successful write, so the caller never opens a copy that was
    // not made.
    if (mx::platform::writeAtomically(shown, shownText, error))
        result.shownList = shown;
    else
        result.problems.push_back(error);
}
} // namespace

// ---- Oblique footprints -----------------------------------------------------------------------

std::vector<std::string> findFootprintFiles(const std::string& modelFolder)
{
    std::vector<std::string> taken;
    std::error_code ec;
    // A model named without a folder lies in the current one.
    const std::string folder =
        modelFolder.empty() ? std::filesystem::current_path(ec).string() + "/" : modelFolder;
    // An error in the second absolute call needs no test of its own: it yields an empty path,
    // which isRootFolder treats as root.
    if (ec || isRootFolder(std::filesystem::absolute(folder, ec).string()))
        return taken;
    // A footprint file must lie at least three folders deep: "/a/b/c/slantorslantor.shp" is taken,
    // "/a/b/slantorslantor.shp" is not.
    for (const std::string& file : mx::platform::findFiles(folder, "slantorslantor.shp", true))
        if (folderDepth(file) >= 3)
            taken.push_back(file);
    return taken;
}

// ---- Photo files ------------------------------------------------------------------------------

void forgetPhotoLists()
{
    // Runs both when the scene is cleared and at the start of each reading, so counts of the
    // previous model cannot remain. INDOOR is not reset here; readPhotoCompanions sets it on both
    // of its ways.
    DezeOblique = 0;
    DezeOPK = 0;
    DezeFacades = 0;
    DezeSlantorExtents = 0;
    OPKfile.clear();
    DIR_OPK.clear();
    TSOPK.clear();
}

// The globals are the main result; the returned record holds the footprint files, the messages and
// the copy to show. The emptying must come first, since the steps after it fill the same lists.
PhotoCompanions readPhotoCompanions(const std::string& modelPath, const std::string& workFolder,
                                    const OrientationReader& orientationOf)
{
    PhotoCompanions result;
    forgetPhotoLists();
    const std::string modelFolder = mx::platform::folderOf(modelPath);
    SLANTORSLANTORTXT = mx::platform::fileToWrite(modelFolder + "SlantorSlantor.txt");

    // Photos named by the footprint files and drone lists are taken only inside the model's tree.
    imageLocator().setTree(modelFolder.empty() ? std::string("./") : modelFolder);
    result.footprints = findFootprintFiles(modelFolder);
    std::vector<std::string> facadeProblems;
    if (const std::string refused = facadeFolderRefusal(modelFolder); !refused.empty())
        facadeProblems.push_back(refused);
    loadFacadeContainers(facadeContainersOf(modelFolder), facadeProblems);
    // The trace gets the full text, the user only its first line; a text without a line break is
    // shown whole.
    for (const std::string& problem : facadeProblems)
    {
        result.problems.push_back(problem);
        result.notes.push_back(problem.substr(0, problem.find('\n')) + " (see the trace)");
    }
    if (!result.footprints.empty())
    {
        std::string error;
        // A failed write is recorded and the extents are analyzed all the same.
        if (!mx::platform::writeAtomically(SLANTORSLANTORTXT, joinLines(result.footprints), error))
            result.problems.push_back(error);
        DezeOblique = AnalyzeExtentOfslantorSlantor();
        INDOOR = false;
    }
    else
    {
        // Drone lists are looked for only without footprints, so after a reading DezeOblique and
        // DezeOPK are not both above 0.
        ShowObliques = ", Alt+LClick for INDOOR";
        INDOOR = true;
        const std::string photoFolder = mx::platform::existingFolderNoCase(modelFolder + "SLANTORS/");
        const std::string opkTxt =
            photoFolder.empty() ? std::string() : mx::platform::existingFileNoCase(photoFolder + "OPK.TXT");
        if (!opkTxt.empty())
        {
            // The converted list lies beside the photos but is named after the model: "Town.abc"
            // gives "Town.OPK".
            OPKfile = mx::platform::fileToWrite(
                photoFolder + mx::platform::changeExtension(mx::platform::fileNameOf(modelPath), ".OPK"));
            if (isUpToDate(OPKfile, opkTxt))
                loadDroneList(OPKfile, result);
            else
                convertAndSaveDroneList(opkTxt, photoFolder, workFolder, orientationOf, result);
            // Counted after either way of filling the list; it stays 0 when reading or converting
            // failed, and the photo search then treats the model as one without drone photos.
            DezeOPK = static_cast<int>(TSOPK.size());
            // takeDronePhotos looks for the images in this folder.
            DIR_OPK = mx::platform::folderOf(OPKfile);
        }
    }
    // Done last, so that the problems of all steps above reach the trace.
    for (const std::string& problem : result.problems)
        trace(problem);
    return result;
}

PhotoCompanions readPhotoCompanions(const std::string& modelPath)
{
    // The reader's path is worked out once and kept by value in the callback, which may be called
    // for several photos.
    const PhotoCompanions result =
        readPhotoCompanions(modelPath, KORVEL_T,
                            [reader = exifReaderPath(ROZ_Path)](const std::string& photo)
                            { return photoOrientation(reader, photo); });
    // Only a fresh conversion sets shownList, so opening a model with an up-to-date list shows no
    // text file.
    if (!result.shownList.empty())
        ShowKorvelTextFile(result.shownList);
    return result;
}

void joinPhotoObservers()
{
    auto& model = mx::models::modelEvents();
    model.sceneCleared.join("photos", forgetPhotoLists);
    model.modelPlaced.join("photos",
                           [](const std::string& path, mx::models::ModelPhotos& photos)
                           {
                               // Must come before the counts are copied, because the reading sets
                               // them. The braces fill photos by position, so their order has to
                               // follow the fields of ModelPhotos.
                               const PhotoCompanions read = readPhotoCompanions(path);
                               photos = {DezeOblique, DezeFacades, DezeOPK};
                               auto& notes = mx::models::openNotes().lines;
                               // Appended, so notes already collected for this opening are kept.
                               notes.insert(notes.end(), read.notes.begin(), read.notes.end());
                           });
    // The count is read each time the menu opens, not when the observer joins, so it fits the
    // current model.
    mx::shell::shellEvents().filesMenuOpening.join("photos", [](mx::shell::FilesMenuInputs& inputs)
                                                   { inputs.obliqueCount = DezeOblique; });
}

} // namespace mx::photos
