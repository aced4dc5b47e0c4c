#pragma once
// Look-up of a companion file that data made on Windows may spell in any letter case.

#include "platform/FileLookup.h"

#include <filesystem>
#include <string>

namespace mx::platform
{

// The existing regular file path names, as spelled or in another letter case; empty when none.
inline std::string existingFileNoCase(const std::string& path)
{
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec))
        return path;
    const std::string found = mx::platform::resolvePathNoCase(path);
    return !found.empty() && std::filesystem::is_regular_file(found, ec) ? found : std::string();
}

// The existing folder (ending with "/"), as spelled or in another letter case; empty when none.
inline std::string existingFolderNoCase(const std::string& folder)
{
    std::string path = folder;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    std::error_code ec;
    std::string found =
        std::filesystem::is_directory(path, ec) ? path : mx::platform::resolvePathNoCase(path);
    if (found.empty() || !std::filesystem::is_directory(found, ec))
        return {};
    if (found.back() != '/')
        found += '/';
    return found;
}

// The spelling to use for a file the program writes: an existing file of another letter case
// keeps its own, so each file has one spelling.
inline std::string fileToWrite(const std::string& path)
{
    const std::string existing = existingFileNoCase(path);
    return existing.empty() ? path : existing;
}

} // namespace mx::platform
