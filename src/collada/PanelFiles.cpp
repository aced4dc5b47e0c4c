/*
 * Works out where panel files live, mostly on text alone; only the search for the highest number
 * touches the disk, by listing the folder. panelFilePath passes the name through panelSafeName
 * first, so a slash becomes part of a flat file name, while a backslash or ".." gives an empty
 * path. Callers must take that empty result as "no file".
 */
#include "collada/PanelFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <strings.h>

namespace mx::collada
{

std::string panelSafeName(const std::string& panelName)
{
    std::string safe = panelName;
    for (char& c : safe)
        if (c == '/')
            c = '_';
    return safe;
}

std::string panelFilePath(const std::string& panelsFolder, const std::string& panelName)
{
    const std::string safe = panelSafeName(panelName);
    if (panelsFolder.empty() || safe.empty() || safe.find('\\') != std::string::npos ||
        safe.find("..") != std::string::npos)
        return {};
    std::string folder = panelsFolder;
    if (folder.back() != '/')
        folder += '/';
    return folder + "Panel-" + safe + ".dae";
}

long highestPanelFileNumber(const std::string& panelsFolder)
{
    long highest = 0;
    std::error_code ec;
    if (panelsFolder.empty())
        return 0;
    for (std::filesystem::directory_iterator it(panelsFolder, ec), end; !ec && it != end; it.increment(ec))
    {
        const std::string name = it->path().filename().string();
        if (name.size() < 8 || strncasecmp(name.c_str(), "Panel-", 6) != 0)
            continue;
        long number = 0;
        size_t p = 6;
        // The bound keeps the value within a 32-bit long: 99999999 may still grow to 999999999,
        // then the loop stops. A digit left over is not "_", so such a name is not counted.
        while (p < name.size() && name[p] >= '0' && name[p] <= '9' && number < 100000000)
            number = number * 10 + (name[p++] - '0');
        if (p > 6 && p < name.size() && name[p] == '_')
            highest = std::max(highest, number);
    }
    return highest;
}

bool isInsideFolder(const std::string& path, const std::string& folder)
{
    if (path.empty() || folder.empty())
        return false;
    namespace fs = std::filesystem;
    const fs::path file = fs::path(path).lexically_normal();
    fs::path parent = fs::path(folder).lexically_normal();
    if (!parent.has_filename())
        parent = parent.parent_path(); // "a/b/" names the folder "a/b"
    return file.has_filename() && file.parent_path() == parent;
}

std::string colladaBuildDate()
{
    static const char* kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const char* date = __DATE__; // "Mmm dd yyyy"
    char month[4] = {date[0], date[1], date[2], 0};
    // The offset in kMonths divided by three gives the month: "Oct" is found at 27, and 27 / 3 + 1
    // is 10.
    const int monthNumber = static_cast<int>((std::strstr(kMonths, month) - kMonths) / 3) + 1;
    // atoi skips the space that pads a day below 10.
    const int day = std::atoi(date + 4);
    const int year = std::atoi(date + 7);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT00:00:00", year, monthNumber, day);
    return text;
}

} // namespace mx::collada
