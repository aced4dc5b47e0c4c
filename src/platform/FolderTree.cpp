/*
 * Opens, makes and removes folders by stepping from one open descriptor to the next, so that a
 * link put in place of a folder is noticed instead of followed. One guarded root, shared under a
 * mutex, decides how walkTo goes: below it each folder is opened relative to its parent, elsewhere
 * the whole path goes to the system at once. Removing a single file also goes through walkTo,
 * while removeTree has its own descent. The last two functions instead resolve links fully and
 * compare the real paths.
 */
#include "platform/FolderTree.h"

#include "platform/FileLookup.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace mx::platform
{
namespace
{

struct GuardedTree
{
    std::mutex lock;
    std::string folder;
};

GuardedTree& guarded()
{
    static GuardedTree tree;
    return tree;
}

// The path made absolute and normal, without a trailing "/" ("" stays "").
fs::path normalPath(const std::string& path)
{
    if (path.empty())
        return {};
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec).lexically_normal();
    if (ec)
        p = fs::path(path).lexically_normal();
    // A trailing "/" leaves an empty last component, which as part of the root would match no real
    // folder in pathBelow; "/m/a/../b/" becomes "/m/b/" and here "/m/b".
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path())
        p = p.parent_path();
    return p;
}

// True when path is root or lies inside it; below gets the components after root.
bool pathBelow(const fs::path& path, const fs::path& root, std::vector<std::string>& below)
{
    // Whole components are compared, not characters: "/m/ab" is not below "/m/a", while "/m/a/b/c"
    // gives "b" and "c". A path equal to root is accepted with nothing added to below.
    auto p = path.begin();
    for (auto r = root.begin(); r != root.end(); ++r, ++p)
        if (p == path.end() || *p != *r)
            return false;
    for (; p != path.end(); ++p)
        if (!p->empty() && *p != ".")
            below.push_back(p->string());
    return true;
}

std::string linkedFolderRefusal(const std::string& folder)
{
    return folder + "\nis a link to another folder. Nothing was written through it, so the folder it "
                    "points to stays as it was; make it a real folder of the model to write files there.";
}

enum class Walk
{
    Open,  // every folder must exist
    Create // missing folders are made
};

// Opens folder, inside the guarded tree one folder at a time without following a link below the
// tree's own folder. linkFound tells a refused link from other failures.
int walkTo(const std::string& folder, Walk walk, std::string& error, bool* linkFound = nullptr)
{
    const fs::path target = normalPath(folder);
    const fs::path root = normalPath(guardedFolderTree());
    std::vector<std::string> below;
    if (root.empty() || !pathBelow(target, root, below))
    {
        if (walk == Walk::Create)
        {
            std::error_code ec;
            fs::create_directories(target, ec);
        }
        const int fd = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
        {
            const int code = errno;
            error = "Can not use folder " + folder + ": " + std::strerror(code);
            errno = code;
        }
        return fd;
    }
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && walk == Walk::Create)
    {
        std::error_code ec;
        fs::create_directories(root, ec);
        fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (fd < 0)
    {
        const int code = errno;
        error = "Can not use folder " + root.string() + ": " + std::strerror(code);
        errno = code;
        return -1;
    }
    // fd is the folder reached so far and each name is looked up inside it, so renaming a parent
    // during the walk can not lead the next step elsewhere. reached only serves the messages.
    fs::path reached = root;
    for (const std::string& name : below)
    {
        reached /= name;
        int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // EEXIST means somebody else made the name between the two calls. The second open refuses
        // a link just as the first did, so whatever took the name is still checked.
        if (next < 0 && errno == ENOENT && walk == Walk::Create &&
            (::mkdirat(fd, name.c_str(), 0777) == 0 || errno == EEXIST))
            next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0)
        {
            const int code = errno;
            struct stat info
            {
            };
            // The failed open does not tell a link from a plain file for certain, since ENOTDIR
            // can stand for both, so the entry itself is asked.
            const bool link =
                ::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
            error = link ? linkedFolderRefusal(reached.string())
                         : "Can not use folder " + reached.string() + ": " + std::strerror(code);
            // Written only when a step below the root fails, so a caller has to start it at false.
            if (linkFound)
                *linkFound = link;
            ::close(fd);
            errno = link ? ELOOP : code;
            return -1;
        }
        ::close(fd);
        fd = next;
    }
    return fd;
}

// Limits the recursion of removeContents, where each level keeps a descriptor open and uses stack;
// the top folder is depth 0, so depth 256 is still emptied and 257 refused.
constexpr int kDeepestTree = 256;

// The innermost cause is met first; the folders above it then fail merely because they are not
// empty, and those messages are dropped.
void keepFirst(std::string& error, const std::string& problem)
{
    if (error.empty())
        error = problem;
}

// Removes everything inside the open folder fd (shown as shown in messages); sub-folders are
// entered by descriptor without following a link, and links are removed as names.
bool removeContents(int fd, const std::string& shown, int depth, std::string& error)
{
    if (depth > kDeepestTree)
    {
        keepFirst(error, "Can not remove " + shown + ": the folders nest too deep");
        return false;
    }
    // fdopendir takes its descriptor over and closedir closes it, so the listing gets a duplicate
    // and fd stays open for the *at() calls below.
    const int listFd = ::dup(fd);
    DIR* listing = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!listing)
    {
        if (listFd >= 0)
            ::close(listFd);
        keepFirst(error, "Can not read " + shown + ": " + std::strerror(errno));
        return false;
    }
    // All names are collected before the first removal, because removing entries while readdir
    // runs may disturb the listing. It also lets the listing be closed before going deeper.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    ::closedir(listing);
    bool removed = true;
    for (const std::string& name : names)
    {
        const std::string path = shown + "/" + name;
        struct stat info
        {
        };
        if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // gone meanwhile
        if (S_ISDIR(info.st_mode))
        {
            const int sub = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub >= 0)
            {
                removed = removeContents(sub, path, depth + 1, error) && removed;
                ::close(sub);
            }
            // Tried even when the folder could not be opened: an empty one without read permission
            // can still be removed.
            if (::unlinkat(fd, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT)
                continue;
        }
        else if (::unlinkat(fd, name.c_str(), 0) == 0 || errno == ENOENT)
            continue;
        keepFirst(error, "Can not remove " + path + ": " + std::strerror(errno));
        removed = false;
    }
    return removed;
}

} // namespace

void guardFolderTree(const std::string& folder)
{
    const std::lock_guard<std::mutex> hold(guarded().lock);
    guarded().folder = folder;
}

std::string guardedFolderTree()
{
    const std::lock_guard<std::mutex> hold(guarded().lock);
    return guarded().folder;
}

int openFolder(const std::string& folder, std::string& error)
{
    return walkTo(folder.empty() ? std::string(".") : folder, Walk::Open, error);
}

bool makeFolderTree(const std::string& folder, std::string& error)
{
    if (folder.empty())
    {
        error = "No folder name";
        return false;
    }
    std::string why;
    bool link = false;
    const int fd = walkTo(folder, Walk::Create, why, &link);
    if (fd >= 0)
    {
        ::close(fd);
        return true;
    }
    error = link ? why : "Can not create directory " + folder + ": " + std::strerror(errno);
    return false;
}

// The walk makes nothing, and a failure other than a link, such as a missing folder, gives false
// and leaves error as it was.
bool linkedFolderOnTheWay(const std::string& path, std::string& error)
{
    const std::string root = guardedFolderTree();
    const auto slash = path.find_last_of('/');
    if (root.empty() || slash == std::string::npos)
        return false;
    bool link = false;
    std::string why;
    const int fd = walkTo(path.substr(0, slash + 1), Walk::Open, why, &link);
    if (fd >= 0)
        ::close(fd);
    if (link)
        error = why;
    return link;
}

bool removeFile(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string error;
    const int fd = openFolder(slash == std::string::npos ? "." : path.substr(0, slash + 1), error);
    // A missing folder means nothing stands at path, so that is success; a refused link arrives as
    // ELOOP and gives false.
    if (fd < 0)
        return errno == ENOENT;
    const bool removed = ::unlinkat(fd, name.c_str(), 0) == 0 || errno == ENOENT;
    ::close(fd);
    return removed;
}

bool removeTree(const std::string& path, std::string& error)
{
    // With a slash left at the end, lstat would follow a link there; "/w/tmp/" is cut to "/w/tmp",
    // so the link itself is seen.
    const fs::path normal = fs::path(path).lexically_normal();
    fs::path p = normal.has_filename() ? normal : normal.parent_path();
    const std::string name = p.filename().string();
    if (path.empty() || name.empty() || name == "." || name == ".." || p == p.root_path())
    {
        error = "Refused to remove [" + path + "]";
        return false;
    }
    const std::string shown = p.string();
    struct stat info
    {
    };
    if (::lstat(shown.c_str(), &info) != 0)
    {
        if (errno == ENOENT)
            return true;
        error = "Can not remove " + shown + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(info.st_mode))
    {
        const int fd = ::open(shown.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0)
        {
            removeContents(fd, shown, 0, error);
            ::close(fd);
        }
        if (::rmdir(shown.c_str()) != 0 && errno != ENOENT)
            keepFirst(error, "Can not remove " + shown + ": " + std::strerror(errno));
    }
    else if (::unlink(shown.c_str()) != 0 && errno != ENOENT)
        keepFirst(error, "Can not remove " + shown + ": " + std::strerror(errno));
    // The answer comes from what is on the disk now, not from the steps above, so an entry
    // somebody else removed meanwhile counts as removed.
    if (::lstat(shown.c_str(), &info) != 0 && errno == ENOENT)
        return true;
    keepFirst(error, "Can not remove " + shown);
    return false;
}

bool liesInFolderTree(const std::string& path, const std::string& folder)
{
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    if (ec)
        return false;
    const fs::path root = fs::canonical(folder.empty() ? std::string(".") : folder, ec);
    if (ec)
        return false;
    // Inside means that every component of root was matched; the folder itself therefore counts as
    // inside.
    const auto mismatch = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    return mismatch.first == root.end();
}

std::string resolveInFolderTree(std::string_view name, const std::string& folder, const std::string& tree,
                                std::string& error)
{
    std::string local(name);
    std::replace(local.begin(), local.end(), '\\', '/');
    if (local.empty())
    {
        error = "names no file";
        return {};
    }
    const std::string path =
        local.front() == '/' ? local : withTrailingSlash(folder.empty() ? std::string(".") : folder) + local;
    const std::string found = resolvePathNoCase(path);
    if (found.empty())
    {
        error = "was not found";
        return {};
    }
    // Checked on the path the lookup found, not on the one asked for, since a name in another case
    // may be a different entry, even a link.
    if (!liesInFolderTree(found, tree))
    {
        error = "leads outside the folder " + withTrailingSlash(tree.empty() ? std::string(".") : tree) +
                ", so it is not read";
        return {};
    }
    return found;
}

} // namespace mx::platform
