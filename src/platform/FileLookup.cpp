/*
 * Looks up files and folders by name or mask without regard to letter case. findFiles and
 * findFolders list a folder through sortedEntries at each call and recurse by calling themselves;
 * resolvePathNoCase repairs a path component by component. FolderIndex reads its folder once, in
 * the constructor, and answers from its sets and map afterwards, so it does not notice later
 * changes on disk. In both look-ups by name the exact spelling wins, and several inexact matches
 * give an empty result.
 */
#include "platform/FileLookup.h"

#include "platform/Paths.h"
#include "platform/TextUtil.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include <dirent.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace mx::platform
{
namespace
{

char lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool globMatch(std::string_view name, std::string_view mask)
{
    // Iterative matcher with one back-track point for the last "*": linear in practice.
    size_t n = 0, m = 0, starMask = std::string_view::npos, starName = 0;
    while (n < name.size())
    {
        if (m < mask.size() && (mask[m] == '?' || lower(mask[m]) == lower(name[n])))
        {
            ++n;
            ++m;
        }
        else if (m < mask.size() && mask[m] == '*')
        {
            // The star is first taken to match nothing; its place is kept so that it can grow
            // later. A newer star replaces an older one.
            starMask = m++;
            starName = n;
        }
        else if (starMask != std::string_view::npos)
        {
            // On a mismatch the last star takes one more character and matching restarts behind
            // it. Mask "*ab" on "aab": the star takes nothing, "b" fails against the second "a",
            // then the star takes the first "a" and "ab" fits.
            m = starMask + 1;
            n = ++starName;
        }
        else
            return false;
    }
    // Stars left over match an empty rest, so "a*" matches "a".
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

enum class EntryKind
{
    File,
    Folder
};

// Names in folder of the given kind that match mask, sorted. Linked folders are left out when
// the caller descends, so a link loop cannot recurse for ever.
std::vector<std::string> sortedEntries(const std::string& folder, const std::string& mask, EntryKind kind,
                                       bool skipLinkedFolders = false)
{
    std::vector<std::string> names;
    std::error_code ec;
    // The error_code forms do not report file system errors by exception: a missing folder gives
    // an empty list, and an error on the way ends the listing with the names found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        std::error_code typeError;
        // Both tests follow links, so a linked folder counts as a folder until skipLinkedFolders
        // leaves it out.
        const bool wanted =
            kind == EntryKind::File ? it->is_regular_file(typeError) : it->is_directory(typeError);
        if (wanted && skipLinkedFolders && it->is_symlink(typeError))
            continue;
        const std::string name = it->path().filename().string();
        if (wanted && matchesMask(name, mask))
            names.push_back(name);
    }
    // Directory order is unspecified; sorting makes the results repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

bool matchesMask(std::string_view name, std::string_view mask)
{
    // "*.*" needs its own case because globMatch would insist on a dot and miss "README".
    if (mask.empty() || mask == "*" || mask == "*.*")
        return true;
    return globMatch(name, mask);
}

std::string resolvePathNoCase(const std::string& path)
{
    std::error_code ec;
    if (path.empty())
        return {};
    if (fs::exists(path, ec))
        return path;
    // Walk from the root, keeping each component that exists as spelled and looking the others
    // up among their siblings.
    std::string resolved = path[0] == '/' ? "/" : "";
    size_t start = path[0] == '/' ? 1 : 0;
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        start = end + 1;
        // Empty parts come from doubled slashes or a slash at the end, so "a//b" is resolved as
        // "a/b".
        if (part.empty())
            continue;
        const std::string exact = resolved + part;
        if (fs::exists(exact, ec))
            resolved = exact;
        else
        {
            std::string match;
            int count = 0;
            // A relative path starts with resolved empty; the current folder is listed then, but
            // "." is not added to the result.
            const std::string parent = resolved.empty() ? "." : resolved;
            for (fs::directory_iterator it(parent, ec), stop; !ec && it != stop; it.increment(ec))
            {
                const std::string name = it->path().filename().string();
                if (equalsNoCase(name, part))
                {
                    match = name;
                    ++count;
                }
            }
            // No match and several matches both end the search. With "data/OPK.TXT" on disk,
            // "Data/opk.txt" resolves to it; with "data/opk.TXT" beside it, the result is empty.
            if (count != 1)
                return {};
            resolved += match;
        }
        if (end < path.size())
            resolved += '/';
    }
    return resolved;
}

FolderIndex::FolderIndex(const std::string& folder) : m_folder(withTrailingSlash(folder))
{
    // Listed with the entry types the folder gives, without a path object per entry: photo
    // folders hold tens of thousands of files. Links and entries of unknown type are asked about.
    DIR* dir = m_folder.empty() ? nullptr : ::opendir(m_folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir))
    {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        bool link = entry->d_type == DT_LNK, regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN || link)
        {
            const std::string path = m_folder + name;
            struct stat info
            {
            };
            // lstat looks at the entry itself and tells whether it is a link; stat below follows
            // it. A link to nothing, or to a folder, is not regular and is left out.
            if (entry->d_type == DT_UNKNOWN)
                link = ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
            regular = ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
        }
        if (!regular)
            continue;
        if (link)
            m_links.insert(name);
        // emplace leaves an existing entry alone. With "A.jpg" and "a.jpg" the key "a.jpg" ends up
        // with an empty spelling, so "A.JPG" finds nothing, while both real spellings are still
        // found through m_names.
        const auto [it, added] = m_lower.emplace(toLowerAscii(name), name);
        if (!added)
            it->second.clear(); // two spellings: only the exact one may be taken
        m_names.insert(name);
    }
    ::closedir(dir);
}

std::string FolderIndex::find(const std::string& name) const
{
    if (m_names.count(name))
        return m_folder + name;
    const auto it = m_lower.find(toLowerAscii(name));
    return it == m_lower.end() || it->second.empty() ? std::string() : m_folder + it->second;
}

bool FolderIndex::isLink(const std::string& path) const
{
    // The prefix test comes first: it makes sure that the path is long enough for substr and that
    // what is left is the name relative to this folder.
    return path.rfind(m_folder, 0) == 0 && m_links.count(path.substr(m_folder.size())) != 0;
}

std::vector<std::string> findFiles(const std::string& folder, const std::string& mask, bool recursive)
{
    std::vector<std::string> result;
    const std::string base = withTrailingSlash(folder);
    for (const auto& name : sortedEntries(base, mask, EntryKind::File))
        result.push_back(base + name);
    if (recursive)
        for (const auto& sub : sortedEntries(base, "*", EntryKind::Folder, true))
        {
            auto inner = findFiles(base + sub, mask, true);
            result.insert(result.end(), inner.begin(), inner.end());
        }
    return result;
}

std::vector<std::string> findFolders(const std::string& folder, const std::string& mask, bool recursive)
{
    std::vector<std::string> result;
    const std::string base = withTrailingSlash(folder);
    for (const auto& sub : sortedEntries(base, "*", EntryKind::Folder))
    {
        // The mask decides what is reported, not where the search goes, so a folder that does not
        // match is still entered when recursive.
        if (matchesMask(sub, mask))
            result.push_back(base + sub + "/");
        std::error_code ec;
        // A linked folder can be reported but is not entered, which keeps a link to a parent
        // folder from recursing without end. If the link test itself fails, the folder is not
        // entered either.
        if (recursive && !fs::is_symlink(base + sub, ec) && !ec)
        {
            auto inner = findFolders(base + sub, mask, true);
            result.insert(result.end(), inner.begin(), inner.end());
        }
    }
    return result;
}

} // namespace mx::platform
