#include "photos/ExifReader.h"

#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace mx::photos
{

namespace
{
// A photo whose metadata the reader cannot finish in this time is given up, so a hung reader
// never freezes the program; a folder run gets this plus a share per photo.
constexpr int kReaderTimeout_ms = 60000;
constexpr int kFolderTimePerPhoto_ms = 500;

constexpr const char* kListingStart = "======== ";

bool isExecutableFile(const std::filesystem::path& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec) && ::access(path.c_str(), X_OK) == 0;
}

// The value of "Name : value" in the listing, for the tags naming the file.
std::string plainTag(const std::vector<std::string>& lines, std::string_view name)
{
    for (const std::string& line : lines)
    {
        const size_t colon = line.find(':');
        if (colon != std::string::npos && mx::platform::trim(std::string_view(line).substr(0, colon)) == name)
            return mx::platform::trim(std::string_view(line).substr(colon + 1));
    }
    return {};
}

std::string absolutePathOf(const std::string& path)
{
    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(path, ec).lexically_normal().string();
    return ec ? std::string() : absolute;
}

} // namespace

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
                     std::string& error, const std::function<bool()>& stop)
{
    listing.clear();
    std::error_code ec;
    // An absolute path can never be taken for one of the reader's options ("-...").
    const std::string absolute = absolutePathOf(image);
    if (absolute.empty() || !std::filesystem::is_regular_file(absolute, ec))
    {
        error = image + "\nCould not be read by exiftool.(Korvel message)";
        return false;
    }
    const std::vector<std::string> arguments = {
        "-api", "RequestAll=3", "-api", "largefilesupport=1", "-n", "-fast", "-c", "%.6f", absolute};
    const mx::platform::ProgramRun run =
        mx::platform::runProgram(reader, arguments, kReaderTimeout_ms, {}, stop);
    if (!run.started || !run.finished || run.crashed)
    {
        error = "In KorvelRunCommand: [" + reader + " " + absolute + "]\n" + run.error;
        return false;
    }
    listing = mx::platform::splitTextLines(run.output);
    if (listing.empty())
    {
        error = image + "\nCould not be read by exiftool.(Korvel message)";
        return false;
    }
    return true;
}

std::vector<PhotoListing> splitListings(const std::string& output)
{
    std::vector<PhotoListing> listings;
    for (std::string& line : mx::platform::splitTextLines(output))
    {
        if (line.rfind(kListingStart, 0) == 0)
            listings.push_back({line.substr(std::string_view(kListingStart).size()), {}});
        else if (!listings.empty())
            listings.back().lines.push_back(std::move(line));
        else if (!line.empty())
        {
            listings.push_back({});
            listings.back().lines.push_back(std::move(line));
        }
    }
    for (PhotoListing& listing : listings)
        if (listing.path.empty())
        {
            const std::string folder = plainTag(listing.lines, "Directory");
            const std::string name = plainTag(listing.lines, "File Name");
            if (!name.empty())
                listing.path =
                    (folder.empty() ? std::string() : mx::platform::withTrailingSlash(folder)) + name;
        }
    return listings;
}

bool readFolderListings(const std::string& reader, const std::string& folder, int photoCount,
                        std::vector<PhotoListing>& listings, std::string& error,
                        const std::function<bool()>& stop)
{
    listings.clear();
    const std::string absolute = mx::platform::withoutFinalSlash(absolutePathOf(folder));
    std::error_code ec;
    if (absolute.empty() || !std::filesystem::is_directory(absolute, ec))
    {
        error = folder + "\nis no folder that can be read.";
        return false;
    }
    // The reader's fast mode stops reading a photo at its image data, where no tag follows. Linked
    // folders are not entered: one link to "/" would have it read the whole disk.
    const std::vector<std::string> arguments = {"-fast", "-n",       "-c",   "%.9f", "-r",
                                                "-i",    "SYMLINKS", "-ext", "jpg",  absolute};
    const int timeout_ms = kReaderTimeout_ms + kFolderTimePerPhoto_ms * std::max(photoCount, 0);
    const mx::platform::ProgramRun run = mx::platform::runProgram(reader, arguments, timeout_ms, {}, stop);
    if (!run.started || !run.finished || run.crashed)
    {
        error = "In KorvelRunCommand: [" + reader + " ... " + absolute + "]\n" + run.error;
        return false;
    }
    listings = splitListings(run.output);
    // The reader ends with 1 when some photo could not be read; the others are still listed.
    if (listings.empty() && run.exitCode != 0)
    {
        error = absolute + "\nCould not be read by exiftool.(Korvel message)";
        return false;
    }
    return true;
}

} // namespace mx::photos
