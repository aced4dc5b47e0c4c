#include "models/CompanionFiles.h"

#include "core/Numbers.h"
#include "models/detail/ExistingFile.h"
#include "photos/Exif.h"
#include "photos/PhotoSets.h"
#include "platform/AtomicWrite.h"
#include "platform/FileLookup.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "shell/KorvelFiles.h"
#include "shell/ModelState.h"
#include "photos/PhotosState.h"
#include "shell/ShellState.h"
#include "shell/Trace.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace mx::models
{

namespace
{
using mx::shell::trace;

std::string joinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The lines of a text file without their line ends; false when it cannot be read.
bool readLines(const std::string& path, std::vector<std::string>& lines)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return !in.bad();
}

// True when the converted file exists and is not older than the list it was made from.
bool isUpToDate(const std::string& converted, const std::string& source)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(converted, ec))
        return false;
    const auto made = std::filesystem::last_write_time(converted, ec);
    if (ec)
        return false;
    const auto changed = std::filesystem::last_write_time(source, ec);
    return ec || changed <= made;
}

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
    for (const auto& part : absolute.lexically_normal().parent_path().relative_path())
        if (!part.empty())
            ++depth;
    return depth;
}

// Loads the model's existing ".OPK" file into TSOPK.
void loadDroneList(const std::string& opkFile, PhotoCompanions& result)
{
    std::vector<std::string> lines;
    if (!readLines(opkFile, lines))
    {
        result.problems.push_back("Could not read " + opkFile);
        return;
    }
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
    if (!readLines(opkTxt, lines))
    {
        result.problems.push_back("Could not read " + opkTxt);
        return;
    }
    DroneListConversion conversion = convertDroneList(lines, photoFolder, orientationOf);
    result.problems.insert(result.problems.end(), conversion.problems.begin(), conversion.problems.end());
    if (!conversion.hasLines)
        return;
    result.converted = true;
    TSOPK.clear();
    TSOPK.insert(conversion.opkLines.begin(), conversion.opkLines.end());
    const std::vector<std::string> sorted(TSOPK.begin(), TSOPK.end());
    const std::string opkText = joinLines(sorted);
    const std::string csvFile = detail::fileToWrite(mx::platform::changeExtension(OPKfile, ".CSV"));
    std::string error;
    if (!mx::platform::writeAtomically(OPKfile, opkText, error))
        result.problems.push_back(error);
    if (!mx::platform::writeAtomically(csvFile, joinLines(conversion.csvLines), error))
        result.problems.push_back(error);
    const std::string shown = workFolder + "t.txt";
    if (mx::platform::writeAtomically(shown, opkText, error))
        result.shownList = shown;
    else
        result.problems.push_back(error);
}
} // namespace

// ---- Names ------------------------------------------------------------------------------------

CompanionNames companionNamesOf(const std::string& modelPath)
{
    CompanionNames names;
    const std::string customerFile =
        detail::existingFileNoCase(mx::platform::folderOf(modelPath) + "Customer.TXT");
    if (!customerFile.empty())
        names.customer = StringFromFile(customerFile);
    names.oncFile = detail::fileToWrite(mx::platform::changeExtension(modelPath, ".ONC"));
    names.todeleteFile = detail::fileToWrite(mx::platform::changeExtension(modelPath, "_Todelete.txt"));
    names.flipped = mx::platform::fileNameOf(modelPath).find("Flipped") != std::string::npos;
    return names;
}

void readCompanionNames(const std::string& modelPath)
{
    CompanionNames names = companionNamesOf(modelPath);
    Customer = std::move(names.customer);
    GlobalONCFileName = std::move(names.oncFile);
    TodeleteVerticesFile = std::move(names.todeleteFile);
    FLIPPED = names.flipped;
}

// ---- Offset -----------------------------------------------------------------------------------

std::string offsetFileOf(const std::string& modelPath)
{
    const std::string offsetTxt =
        detail::existingFileNoCase(mx::platform::folderOf(modelPath) + "offset.txt");
    if (!offsetTxt.empty())
        return offsetTxt;
    return detail::existingFileNoCase(mx::platform::changeExtension(modelPath, ".zuz"));
}

namespace
{
bool isOffsetSeparator(char c)
{
    return c == ' ' || c == ',' || c == '\t' || c == '\r';
}

// The whole word as a finite number ("+" allowed); false for any other word.
bool offsetNumber(std::string_view word, double& value)
{
    const auto number = mx::core::parseNumber(word);
    if (number)
        value = *number;
    return number.has_value();
}
} // namespace

namespace
{
// Texts of the lines refused whole, which the user is told about.
constexpr const char* kTooManyNumbers =
    "\" holds more numbers than x y z (decimal commas?); no offset is taken";
constexpr const char* kImplausible = "\" holds an implausible coordinate; no offset is taken";
constexpr const char* kTextAfterXyz = "\" after x y z; no offset is taken";
} // namespace

bool parseOffsetLine(std::string_view line, double (&offset)[3], std::string& problem)
{
    offset[0] = offset[1] = offset[2] = 0;
    if (line.substr(0, 3) == "\xEF\xBB\xBF") // a byte-order mark written by Windows editors
        line.remove_prefix(3);
    std::vector<std::string_view> words;
    for (size_t i = 0; i < line.size();)
    {
        while (i < line.size() && isOffsetSeparator(line[i]))
            ++i;
        const size_t start = i;
        while (i < line.size() && !isOffsetSeparator(line[i]))
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    double read[3] = {0, 0, 0};
    for (size_t axis = 0; axis < 3 && axis < words.size(); ++axis)
        if (!offsetNumber(words[axis], read[axis]))
        {
            problem = "the offset line \"" + std::string(line) + "\" holds \"" + std::string(words[axis]) +
                      "\" where number " + std::to_string(axis + 1) + " of x y z should stand";
            std::copy(read, read + axis, offset);
            return false;
        }
    // A fourth number means the line is not "x y z" at all, most often decimal commas
    // ("700000,5 3550000,5 0"): taking three of its numbers would place the model elsewhere.
    double extra = 0;
    if (words.size() > 3 && offsetNumber(words[3], extra))
    {
        problem = "the offset line \"" + std::string(line) + kTooManyNumbers;
        return false;
    }
    // Anything else after the numbers ("700000 3550000 0 junk 99") means the line is not what
    // this file holds either.
    if (words.size() > 3)
    {
        std::string_view rest = line.substr(static_cast<size_t>(words[3].data() - line.data()));
        while (!rest.empty() && isOffsetSeparator(rest.back()))
            rest.remove_suffix(1);
        problem =
            "the offset line \"" + std::string(line) + "\" holds \"" + std::string(rest) + kTextAfterXyz;
        return false;
    }
    for (const double value : read)
        if (!isPlausibleCoordinate(value))
        {
            problem = "the offset line \"" + std::string(line) + kImplausible;
            return false;
        }
    std::copy(read, read + 3, offset);
    return true;
}

bool readOffsetFile(const std::string& file, double (&offset)[3], std::string& problem)
{
    offset[0] = offset[1] = offset[2] = 0;
    std::ifstream in(file, std::ios::binary);
    if (!in)
    {
        problem = "Could not read the offset file " + file;
        return false;
    }
    std::string line;
    std::getline(in, line);
    if (in.bad())
    {
        problem = "Could not read the offset file " + file;
        return false;
    }
    if (!parseOffsetLine(line, offset, problem))
    {
        problem = file + ": " + problem;
        return false;
    }
    return true;
}

std::string readModelOffset(const std::string& modelPath, std::string* refused)
{
    Offset[0] = Offset[1] = Offset[2] = 0;
    const std::string file = offsetFileOf(modelPath);
    if (file.empty())
        return {};
    std::string problem;
    if (!readOffsetFile(file, Offset, problem))
    {
        trace(problem +
              mx::platform::format(" (offset taken: %.3lf %.3lf %.3lf)", Offset[0], Offset[1], Offset[2]));
        if (refused && (problem.ends_with(kTooManyNumbers) || problem.ends_with(kImplausible) ||
                        problem.ends_with(kTextAfterXyz)))
            *refused = problem;
    }
    return file;
}

// ---- Oblique footprints -----------------------------------------------------------------------

std::vector<std::string> findFootprintFiles(const std::string& modelFolder)
{
    std::vector<std::string> taken;
    std::error_code ec;
    // A model named without a folder lies in the current one.
    const std::string folder =
        modelFolder.empty() ? std::filesystem::current_path(ec).string() + "/" : modelFolder;
    if (ec || isRootFolder(std::filesystem::absolute(folder, ec).string()))
        return taken;
    for (const std::string& file : mx::platform::findFiles(folder, "slantorslantor.shp", true))
        if (folderDepth(file) >= 3)
            taken.push_back(file);
    return taken;
}

// ---- Photo files ------------------------------------------------------------------------------

void forgetPhotoLists()
{
    DezeOblique = 0;
    DezeOPK = 0;
    DezeFacades = 0;
    DezeSlantorExtents = 0;
    OPKfile.clear();
    DIR_OPK.clear();
    TSOPK.clear();
}

PhotoCompanions readPhotoCompanions(const std::string& modelPath, const std::string& workFolder,
                                    const OrientationReader& orientationOf)
{
    PhotoCompanions result;
    forgetPhotoLists();
    const std::string modelFolder = mx::platform::folderOf(modelPath);
    SLANTORSLANTORTXT = detail::fileToWrite(modelFolder + "SlantorSlantor.txt");

    result.footprints = findFootprintFiles(modelFolder);
    LoadFacades();
    if (!result.footprints.empty())
    {
        std::string error;
        if (!mx::platform::writeAtomically(SLANTORSLANTORTXT, joinLines(result.footprints), error))
            result.problems.push_back(error);
        DezeOblique = AnalyzeExtentOfslantorSlantor();
        INDOOR = false;
    }
    else
    {
        ShowObliques = ", Alt+LClick for INDOOR";
        INDOOR = true;
        const std::string photoFolder = detail::existingFolderNoCase(modelFolder + "SLANTORS/");
        const std::string opkTxt =
            photoFolder.empty() ? std::string() : detail::existingFileNoCase(photoFolder + "OPK.TXT");
        if (!opkTxt.empty())
        {
            OPKfile = detail::fileToWrite(
                photoFolder + mx::platform::changeExtension(mx::platform::fileNameOf(modelPath), ".OPK"));
            if (isUpToDate(OPKfile, opkTxt))
                loadDroneList(OPKfile, result);
            else
                convertAndSaveDroneList(opkTxt, photoFolder, workFolder, orientationOf, result);
            DezeOPK = static_cast<int>(TSOPK.size());
            DIR_OPK = mx::platform::folderOf(OPKfile);
        }
    }
    for (const std::string& problem : result.problems)
        trace(problem);
    return result;
}

PhotoCompanions readPhotoCompanions(const std::string& modelPath)
{
    const PhotoCompanions result = readPhotoCompanions(
        modelPath, KORVEL_T, [](const std::string& photo) { return AnalyzeExif(photo, false).Orientation; });
    if (!result.shownList.empty())
        ShowKorvelTextFile(result.shownList);
    return result;
}

} // namespace mx::models
