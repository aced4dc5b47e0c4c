#pragma once
// File look-up without regard to case. Data made on Windows names its files in any case
// ("OPK.TXT", "*.jpg", ".prj"); every look-up by a name or a mask goes through these helpers so
// "opk.txt" or "IMG_1.JPG" are found on a case-sensitive file system. Paths use "/".

#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace mx::platform
{

// True when name matches the mask: "*" any run, "?" one character, letters compared without
// case. "*" and "*.*" match every name, as on Windows.
bool matchesMask(std::string_view name, std::string_view mask);

// The existing path whose components equal path's without regard to case; path itself when it
// exists as spelled. Empty when no such path exists (or the match is ambiguous: then the
// exact spelling is needed).
std::string resolvePathNoCase(const std::string& path);

// The regular files of one folder, listed once, for many look-ups by name without regard to case.
class FolderIndex
{
public:
    explicit FolderIndex(const std::string& folder);

    // The path of the file named name in the folder: as spelled, else the only file whose name
    // differs in letter case alone; empty when there is none (or several of that kind).
    std::string find(const std::string& name) const;
    // True when the file at path (as find gave it) is a link to a file elsewhere.
    bool isLink(const std::string& path) const;

private:
    std::string m_folder;                                 // ending with "/"
    std::unordered_set<std::string> m_names;              // as spelled
    std::unordered_set<std::string> m_links;              // names that are links
    std::unordered_map<std::string, std::string> m_lower; // lower case -> spelling; "" when ambiguous
};

// Full paths of the regular files (links followed) in folder whose names match mask, sorted by
// name; with recursive, the files of every sub-folder follow, folder by folder. A missing
// folder gives an empty list.
std::vector<std::string> findFiles(const std::string& folder, const std::string& mask, bool recursive);

// Sub-folders of folder (each ending in "/") whose names match mask, sorted; with recursive, all
// levels (each folder followed by its own sub-folders).
std::vector<std::string> findFolders(const std::string& folder, const std::string& mask, bool recursive);

} // namespace mx::platform
