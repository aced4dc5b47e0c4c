/*
 * Turns path strings into the form the rest of the program uses, and makes folders. The splitting
 * helpers work on the text alone, while absolutePath, windowsPathToLocal, isExistingFile and the
 * folder makers also ask the system. windowsPathToLocal builds on folderOf and fileNameOf, which
 * cut at the same separator, so their results joined give the original path again.
 */
#include "platform/Paths.h"

#include "platform/FileLookup.h"
#include "platform/FolderTree.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace mx::platform
{

std::string absolutePath(const std::string& path)
{
    if (path.empty())
        return path;
    // With an error_code, a current folder that cannot be determined does not throw; the caller
    // gets the path back unchanged, possibly still relative.
    std::error_code ec;
    fs::path full = fs::absolute(fs::path(path), ec);
    if (ec)
        return path;
    std::string text = full.lexically_normal().string();
    // lexically_normal keeps a trailing separator as an empty last element; "a/.." ends in "/".
    if (path.back() == '/' && (text.empty() || text.back() != '/'))
        text += '/';
    return text;
}

std::string withTrailingSlash(std::string folder)
{
    // Surplus slashes go one at a time: "a///" shrinks to "a/", and "//" to "/", where the size
    // test stops.
    while (folder.size() > 1 && folder.back() == '/' && folder[folder.size() - 2] == '/')
        folder.pop_back();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder;
}

std::string fileNameOf(const std::string& path)
{
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string folderOf(const std::string& path)
{
    const auto cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::string changeExtension(const std::string& path, const std::string& newExtension)
{
    const auto dot = path.find_last_of('.');
    // A dot before the last separator belongs to a folder: "v1.2/mesh" with ".obj" gives
    // "v1.2/mesh.obj", not "v1.obj".
    const auto slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + newExtension;
    return path.substr(0, dot) + newExtension;
}

std::string windowsPathToLocal(const std::string& path, const std::string& referencingFile)
{
    std::string local = path;
    for (char& c : local)
        if (c == '\\')
            c = '/';
    const bool driveLetter =
        local.size() >= 2 && std::isalpha(static_cast<unsigned char>(local[0])) && local[1] == ':';
    const bool unc = local.rfind("//", 0) == 0;
    if (!driveLetter && !unc)
        return local;
    std::error_code ec;
    if (fs::exists(local, ec))
        return local;
    // "C:\tex\Wood.png" named in "/m/a.obj" is looked for as "/m/Wood.png". When no spelling of it
    // is found, that candidate is still returned, so the result may name a missing file.
    const std::string candidate = folderOf(referencingFile) + fileNameOf(local);
    const std::string found = resolvePathNoCase(candidate);
    return found.empty() ? candidate : found;
}

std::string makeUniqueFolder(const std::string& parent, const std::string& prefix, std::string& error)
{
    const std::string pattern =
        withTrailingSlash(parent.empty() ? std::string("./") : parent) + prefix + "XXXXXX";
    // mkdtemp writes the chosen characters over the X's, so it needs a writable buffer with its
    // own terminating null.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
    {
        error = "Can not create a folder in " + parent + ": " + std::strerror(errno);
        return {};
    }
    // mkdtemp makes the folder for its owner only; it holds a model the user may share.
    ::chmod(name.data(), 0755);
    return std::string(name.data()) + "/";
}

bool createFolders(const std::string& folder, std::string& error)
{
    return makeFolderTree(folder, error);
}

bool isExistingFile(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

} // namespace mx::platform
