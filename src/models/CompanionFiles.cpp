#include "models/CompanionFiles.h"

#include "core/Numbers.h"
#include "platform/ExistingFile.h"
#include "platform/AtomicWrite.h"
#include "platform/FileLookup.h"
#include "platform/LineReader.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "shell/KorvelFiles.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/Trace.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace mx::models
{

namespace
{
using mx::shell::trace;
} // namespace

// ---- Names ------------------------------------------------------------------------------------

CompanionNames companionNamesOf(const std::string& modelPath)
{
    CompanionNames names;
    const std::string customerFile =
        mx::platform::existingFileNoCase(mx::platform::folderOf(modelPath) + "Customer.TXT");
    // Read at every open before the window shows: only a file of a customer text's size is read.
    if (!customerFile.empty())
    {
        std::string problem;
        names.customer = StringFromFile(customerFile, kMaxCustomerBytes, &problem);
        if (!problem.empty())
            names.customerProblem =
                problem +
                ": no customer is taken from it (File > Solar panels > Define Customer writes it anew)";
    }
    names.oncFile = mx::platform::fileToWrite(mx::platform::changeExtension(modelPath, ".ONC"));
    names.todeleteFile = mx::platform::fileToWrite(mx::platform::changeExtension(modelPath, "_Todelete.txt"));
    names.flipped = mx::platform::fileNameOf(modelPath).find("Flipped") != std::string::npos;
    return names;
}

std::string readCompanionNames(const std::string& modelPath)
{
    CompanionNames names = companionNamesOf(modelPath);
    Customer = std::move(names.customer);
    GlobalONCFileName = std::move(names.oncFile);
    TodeleteVerticesFile = std::move(names.todeleteFile);
    FLIPPED = names.flipped;
    return names.customerProblem;
}

// ---- Offset -----------------------------------------------------------------------------------

std::string offsetFileOf(const std::string& modelPath)
{
    const std::string offsetTxt =
        mx::platform::existingFileNoCase(mx::platform::folderOf(modelPath) + "offset.txt");
    if (!offsetTxt.empty())
        return offsetTxt;
    return mx::platform::existingFileNoCase(mx::platform::changeExtension(modelPath, ".zuz"));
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
constexpr const char* kTooLong = " characters; no offset is taken";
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
    // Only the first line counts, and it is read no further than its bound: a huge or endless
    // file (a sparse file, a link into /proc) costs neither memory nor time.
    std::vector<std::string> lines;
    std::string why;
    if (!mx::platform::readFirstLines(file, 1, {.maxLength = kMaxOffsetLine}, lines, why))
    {
        problem = why.rfind("line 1 ", 0) == 0
                      ? file + ": the offset line is longer than " + std::to_string(kMaxOffsetLine) + kTooLong
                      : "Could not read the offset file " + file + ": " + why;
        return false;
    }
    if (!parseOffsetLine(lines.empty() ? std::string_view() : std::string_view(lines.front()), offset,
                         problem))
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
                        problem.ends_with(kTextAfterXyz) || problem.ends_with(kTooLong)))
            *refused = problem;
    }
    return file;
}

} // namespace mx::models
