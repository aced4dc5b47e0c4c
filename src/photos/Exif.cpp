#include "photos/Exif.h"

#include "core/Numbers.h"
#include "platform/AtomicWrite.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/ShellState.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace
{
// A photo whose metadata the reader cannot finish in this time is given up, so a hung reader
// never freezes the program.
constexpr int kReaderTimeout_ms = 60000;

// Blanks and control characters around a name or value.
std::string trimControls(std::string_view text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ')
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ')
        --end;
    return std::string(text.substr(begin, end - begin));
}

int leadingInt(const std::string& text)
{
    const std::string value = trimControls(text);
    std::string_view digits = value;
    return mx::core::scanInteger(digits).value_or(0);
}

bool isExecutableFile(const std::filesystem::path& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}
} // namespace

std::string GetExifTag(const std::vector<std::string>& TS, const std::string& Tag)
{
    std::string best;
    for (const std::string& line : TS)
    {
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        if (!mx::platform::equalsNoCase(trimControls(std::string_view(line).substr(0, colon)), Tag))
            continue;
        std::string rest = line.substr(colon + 1);
        if (rest.size() > best.size())
            best = std::move(rest);
    }
    const size_t dots = Tag.find("...");
    if (best.empty() && dots != std::string::npos && dots > 0)
    {
        const std::string prefix = Tag.substr(0, dots);
        for (const std::string& line : TS)
        {
            const size_t colon = line.find(':');
            if (colon != std::string::npos && line.find(prefix) != std::string::npos)
                best = line.substr(colon + 1);
        }
    }
    return trimControls(best);
}

EXIF GetExifFromTS(const std::vector<std::string>& TS)
{
    EXIF exif;
    exif.Orientation = leadingInt(GetExifTag(TS, "Orientation"));
    return exif;
}

EXIF AnalyzeExif(const std::string& FN, bool display)
{
    const std::string reader = mx::photos::exifReaderPath(ROZ_Path);
    if (reader.empty())
    {
        ShowMessage(ROZ_Path + "exiftool" + "does nor exist");
        return EXIF{};
    }
    std::vector<std::string> listing;
    std::string error;
    if (!mx::photos::readExifListing(reader, FN, listing, error))
    {
        ShowMessage(error);
        return EXIF{};
    }
    const EXIF exif = GetExifFromTS(listing);
    if (display)
    {
        const std::string report =
            KORVEL_T + mx::platform::fileNameOf(mx::platform::changeExtension(FN, "_.TXT"));
        std::string text;
        for (const std::string& line : listing)
            text += line + "\n";
        if (mx::platform::writeAtomically(report, text, error))
            ShowKorvelTextFile(report);
        else
            ShowMessage(error);
    }
    return exif;
}

namespace mx::photos
{

std::string exifReaderPath(const std::string& executableFolder)
{
    if (!executableFolder.empty())
    {
        const std::filesystem::path beside = std::filesystem::path(executableFolder) / "exiftool";
        if (isExecutableFile(beside))
            return beside.string();
    }
    const char* searchPath = std::getenv("PATH");
    std::string_view folders = searchPath ? searchPath : "";
    while (!folders.empty())
    {
        const size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        folders = colon == std::string_view::npos ? std::string_view() : folders.substr(colon + 1);
        if (folder.empty())
            continue; // an empty entry would mean the current folder, which is never searched
        const std::filesystem::path candidate = std::filesystem::path(folder) / "exiftool";
        if (isExecutableFile(candidate))
            return candidate.string();
    }
    return {};
}

bool readExifListing(const std::string& reader, const std::string& image, std::vector<std::string>& listing,
                     std::string& error)
{
    listing.clear();
    std::error_code ec;
    // An absolute path can never be taken for one of the reader's options ("-...").
    const std::string absolute = std::filesystem::absolute(image, ec).string();
    if (ec || !std::filesystem::is_regular_file(absolute, ec))
    {
        error = image + "\nCould not be read by exiftool.(Korvel message)";
        return false;
    }
    const std::vector<std::string> arguments = {"-api",  "largefilesupport=1", "-n", "-fast", "-c", "%.6f",
                                                absolute};
    const mx::platform::ProgramRun run = mx::platform::runProgram(reader, arguments, kReaderTimeout_ms);
    if (!run.started || !run.finished || run.crashed)
    {
        error = "In KorvelRunCommand: [" + reader + " " + absolute + "]\n" + run.error;
        return false;
    }
    listing = splitLines(run.output);
    if (listing.empty())
    {
        error = image + "\nCould not be read by exiftool.(Korvel message)";
        return false;
    }
    return true;
}

} // namespace mx::photos
