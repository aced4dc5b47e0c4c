#include "platform/AtomicWrite.h"

#include "platform/FileSystemCalls.h"
#include "platform/FolderTree.h"
#include "platform/RunPlace.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace mx::platform
{
namespace
{

// A descriptor closed at the end of its scope.
class Descriptor
{
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// Where a file goes: its folder, opened without following a link inside the guarded tree, and
// its name there. Every step of a write works on the folder's descriptor, so a folder swapped for
// a link after the check cannot redirect the file.
struct Place
{
    std::string path; // as the caller named it, for messages
    std::string name;
    Descriptor folder;
    bool exists = false;
    struct stat old
    {
    };
};

enum class Replace
{
    Existing, // an old file at the target is replaced
    Never     // anything at the target stays, and the write fails
};

std::string linkRefusal(const std::string& path)
{
    return path + "\nis a link to another file. It was not written, so the file the link points to "
                  "stays as it was; remove the link to write the file here.";
}

std::string readOnlyRefusal(const std::string& path)
{
    return path + "\nis read-only. It was not replaced; make it writable to write it again.";
}

std::string cannotWrite(const std::string& path, int code)
{
    return "Can not write " + path + (code ? ": " + std::string(std::strerror(code)) : std::string());
}

// Opens the target's folder and looks at what stands at the name: a link is refused, and for a
// replacing write so is a read-only file (by its permission bits, which bind the super-user too,
// or by the system's own access check).
bool openPlace(const std::string& path, Replace replace, Place& place, std::string& error)
{
    place.path = path;
    const auto slash = path.find_last_of('/');
    place.name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (place.name.empty() || place.name == "." || place.name == "..")
    {
        error = "Can not write " + path + ": no file name";
        return false;
    }
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    std::string why;
    place.folder.reset(openFolder(folder, why));
    if (place.folder.get() < 0)
    {
        error = errno == ELOOP && !why.empty() ? why : cannotWrite(path, errno);
        return false;
    }
    place.exists = ::fstatat(place.folder.get(), place.name.c_str(), &place.old, AT_SYMLINK_NOFOLLOW) == 0;
    if (place.exists && S_ISLNK(place.old.st_mode))
    {
        error = linkRefusal(path);
        return false;
    }
    if (replace == Replace::Existing && place.exists && S_ISREG(place.old.st_mode) &&
        (!(place.old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) ||
         ::faccessat(place.folder.get(), place.name.c_str(), W_OK, AT_EACCESS) != 0))
    {
        error = readOnlyRefusal(path);
        return false;
    }
    return true;
}

std::string temporaryLeaf(const std::string& name)
{
    static std::atomic<unsigned> counter{0};
    const long thread = ::syscall(SYS_gettid);
    return name + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(thread) + "_" +
           std::to_string(counter.fetch_add(1)) + "_" + runPlace();
}

// Who wrote a temporary: its process id and the place that id belongs to (empty for the names of
// earlier builds, which did not say).
struct TemporaryOwner
{
    long pid = 0;
    std::string_view place;
};

// The owner in what follows ".tmp" in a temporary's name: the process id, the thread id and a
// count joined by "_", then "_" and the run place (earlier builds wrote no place).
std::optional<TemporaryOwner> ownerAfterTmp(std::string_view rest)
{
    long numbers[3] = {};
    for (int k = 0; k < 3; ++k)
    {
        if (rest.empty() || !std::isdigit(static_cast<unsigned char>(rest[0])))
            return std::nullopt;
        const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), numbers[k]);
        if (ec != std::errc())
            return std::nullopt;
        rest.remove_prefix(static_cast<size_t>(end - rest.data()));
        if (k < 2 && (rest.empty() || rest[0] != '_'))
            return std::nullopt;
        if (k < 2)
            rest.remove_prefix(1);
    }
    TemporaryOwner owner{numbers[0], {}};
    if (!rest.empty())
    {
        if (rest[0] != '_' || !isRunPlace(rest.substr(1)))
            return std::nullopt;
        owner.place = rest.substr(1);
    }
    return numbers[0] > 0 ? std::optional<TemporaryOwner>(owner) : std::nullopt;
}

// The new file takes the permissions of the one it replaces, and its owner and group where the
// system lets this process give them; without an old file, the permissions of like (when given).
bool takeModeAndOwner(int fd, const Place& place, const struct stat* like)
{
    const struct stat* from = place.exists && S_ISREG(place.old.st_mode) ? &place.old : like;
    if (!from)
        return true;
    if (from == &place.old && (from->st_uid != ::geteuid() || from->st_gid != ::getegid()) &&
        ::fchown(fd, from->st_uid, from->st_gid) != 0)
        (void)!::fchown(fd, static_cast<uid_t>(-1), from->st_gid); // at least the group, if it may
    return ::fchmod(fd, from->st_mode & 07777) == 0;
}

// Creates a new temporary file beside the place's name, with the old file's permissions.
std::FILE* createTemporary(const Place& place, std::string& temp, std::string& error,
                           const struct stat* like = nullptr)
{
    temp = temporaryLeaf(place.name);
    // O_EXCL: a name left behind by a killed run, or a link planted there, is never written through.
    const int fd = ::openat(place.folder.get(), temp.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        error = cannotWrite(place.path, errno);
        return nullptr;
    }
    std::FILE* f = takeModeAndOwner(fd, place, like) ? ::fdopen(fd, "wb") : nullptr;
    if (!f)
    {
        error = cannotWrite(place.path, errno);
        ::close(fd);
        ::unlinkat(place.folder.get(), temp.c_str(), 0);
    }
    return f;
}

// Renames the temporary onto the place's name; for Replace::Never only when nothing stands
// there. The temporary is removed on failure.
bool commit(const Place& place, const std::string& temp, Replace replace, std::string& error)
{
    const int folder = place.folder.get();
    int result = 0;
    if (replace == Replace::Existing)
    {
        struct stat now
        {
        };
        if (::fstatat(folder, place.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(now.st_mode))
        {
            ::unlinkat(folder, temp.c_str(), 0);
            error = linkRefusal(place.path);
            return false;
        }
        result = fileSystemCalls().renameat(folder, temp.c_str(), folder, place.name.c_str());
    }
    else
    {
        result = ::renameat2(folder, temp.c_str(), folder, place.name.c_str(), RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS))
        {
            // A file system without the no-replace rename: a hard link is made only when the
            // name is free, then the temporary name goes.
            result = ::linkat(folder, temp.c_str(), folder, place.name.c_str(), 0);
            if (result == 0)
                ::unlinkat(folder, temp.c_str(), 0);
        }
    }
    if (result != 0)
    {
        error = errno == EEXIST ? place.path + "\nalready exists and was not replaced."
                                : cannotWrite(place.path, errno);
        ::unlinkat(folder, temp.c_str(), 0);
        return false;
    }
    return true;
}

// Makes the rename itself durable; file systems that cannot sync a folder are no failure.
void syncFolder(const Place& place)
{
    fileSystemCalls().fsync(place.folder.get());
}

struct WriteOptions
{
    SyncToDisk sync = SyncToDisk::Now;
    Replace replace = Replace::Existing;
    const struct stat* like = nullptr; // permissions of a new file (else the system's default)
};

bool writeThrough(const std::string& path, const std::function<bool(std::FILE*)>& write, std::string& error,
                  const WriteOptions& options = {})
{
    Place place;
    if (!openPlace(path, options.replace, place, error))
        return false;
    std::string temp;
    std::FILE* f = createTemporary(place, temp, error, options.like);
    if (!f)
        return false;
    errno = 0;
    bool ok = write(f);
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::ferror(f) == 0) && ok;
    // The data must be on the disk before the name points at it, or a crash could leave an
    // empty file in place of the good one.
    if (options.sync == SyncToDisk::Now)
        ok = (fileSystemCalls().fsync(::fileno(f)) == 0) && ok;
    const int savedErrno = errno;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok)
    {
        error = cannotWrite(path, savedErrno ? savedErrno : errno);
        ::unlinkat(place.folder.get(), temp.c_str(), 0);
        return false;
    }
    if (!commit(place, temp, options.replace, error))
        return false;
    if (options.sync == SyncToDisk::Now)
        syncFolder(place);
    return true;
}

// Copies the rest of fd into out; false on a read or write error.
bool copyAll(int fd, std::FILE* out)
{
    char buffer[1 << 16];
    for (;;)
    {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        if (std::fwrite(buffer, 1, static_cast<size_t>(got), out) != static_cast<size_t>(got))
            return false;
    }
}

// The owner of a name temporaryNameBeside gave ("<name>.tmp<pid>_<thread>_<count>_<place>"),
// also when libzip's own temporary of such a name adds "." and six letters or digits.
std::optional<TemporaryOwner> temporaryOwner(std::string_view name)
{
    const auto owner = [](std::string_view text) -> std::optional<TemporaryOwner>
    {
        const auto at = text.rfind(".tmp");
        if (at == std::string_view::npos || at == 0)
            return std::nullopt;
        return ownerAfterTmp(text.substr(at + 4));
    };
    if (const auto found = owner(name))
        return found;
    const bool libzipSuffix = name.size() > 7 && name[name.size() - 7] == '.' &&
                              std::all_of(name.end() - 6, name.end(),
                                          [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
    return libzipSuffix ? owner(name.substr(0, name.size() - 7)) : std::nullopt;
}

// True when the temporary seen as info was left by a run that ended: one of this place whose
// process is gone, or one of another place (another machine, container or boot, or an earlier
// build that named no place) that nobody changed for kForeignTemporaryAge.
bool leftByEndedRun(const TemporaryOwner& owner, const struct stat& info)
{
    if (owner.place == runPlace())
        return owner.pid != ::getpid() && !processRuns(owner.pid);
    const auto age = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(info.st_mtime);
    return age > kForeignTemporaryAge;
}

// True when the file system of device holds target's folder: the folder opened for the write, or
// else (the folder refused or missing) the nearest folder above it that exists.
bool onFileSystemOf(const std::string& target, const Place& place, dev_t device)
{
    struct stat folder
    {
    };
    if (place.folder.get() >= 0)
        return ::fstat(place.folder.get(), &folder) == 0 && folder.st_dev == device;
    std::string path = target;
    for (auto slash = path.find_last_of('/'); slash != std::string::npos && slash > 0;
         slash = path.find_last_of('/'))
    {
        path.resize(slash);
        if (::stat(path.c_str(), &folder) == 0)
            return folder.st_dev == device;
    }
    return ::stat(path.empty() || path[0] != '/' ? "." : "/", &folder) == 0 && folder.st_dev == device;
}

} // namespace

std::string temporaryNameBeside(const std::string& target)
{
    const auto slash = target.find_last_of('/');
    return slash == std::string::npos ? temporaryLeaf(target)
                                      : target.substr(0, slash + 1) + temporaryLeaf(target.substr(slash + 1));
}

bool isTemporaryNameFor(std::string_view fileName, std::string_view targetName)
{
    return fileName.size() > targetName.size() + 4 && fileName.substr(0, targetName.size()) == targetName &&
           fileName.substr(targetName.size(), 4) == ".tmp" &&
           ownerAfterTmp(fileName.substr(targetName.size() + 4)).has_value();
}

int removeTemporariesOfEndedRuns(const std::string& folder, std::string_view targetName)
{
    std::string error;
    const Descriptor fd(openFolder(folder, error));
    const int listFd = fd.get() < 0 ? -1 : ::dup(fd.get());
    DIR* listing = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!listing)
    {
        if (listFd >= 0)
            ::close(listFd);
        return 0;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing))
        names.emplace_back(entry->d_name);
    ::closedir(listing);
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    int removed = 0;
    for (const std::string& name : names)
    {
        const auto owner = temporaryOwner(name);
        struct stat info
        {
        };
        if (!owner || (!targetName.empty() && !isTemporaryNameFor(name, targetName)) ||
            ::fstatat(fd.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !leftByEndedRun(*owner, info))
            continue;
        if (S_ISREG(info.st_mode))
            removed += ::unlinkat(fd.get(), name.c_str(), 0) == 0 ? 1 : 0;
        else if (S_ISDIR(info.st_mode)) // a staging folder of a set of files
            removed += removeTree(base + name, error) ? 1 : 0;
    }
    return removed;
}

bool writeAtomically(const std::string& path, const std::function<bool(std::FILE*)>& write,
                     std::string& error)
{
    return writeThrough(path, write, error);
}

bool writeAtomically(const std::string& path, const std::string& content, std::string& error, SyncToDisk sync)
{
    return writeThrough(path,
                        [&content](std::FILE* f)
                        { return std::fwrite(content.data(), 1, content.size(), f) == content.size(); },
                        error, {.sync = sync});
}

bool createAtomically(const std::string& path, const std::string& content, std::string& error)
{
    return writeThrough(path,
                        [&content](std::FILE* f)
                        { return std::fwrite(content.data(), 1, content.size(), f) == content.size(); },
                        error, {.replace = Replace::Never});
}

bool copyFileAtomically(const std::string& from, const std::string& to, std::string& error)
{
    // Non-blocking, so a pipe under the name cannot hold the program; only a plain file is read.
    const Descriptor fd(::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info
    {
    };
    if (fd.get() < 0 || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
    {
        error = "Can not read " + from +
                (fd.get() < 0 ? ": " + std::string(std::strerror(errno)) : std::string());
        return false;
    }
    return writeThrough(
        to, [&fd](std::FILE* out) { return copyAll(fd.get(), out); }, error);
}

std::FILE* createTemporaryBeside(const std::string& target, std::string& temporary, std::string& error)
{
    Place place;
    if (!openPlace(target, Replace::Never, place, error))
        return nullptr;
    std::string leaf;
    std::FILE* f = createTemporary(place, leaf, error);
    const auto slash = target.find_last_of('/');
    temporary = f ? (slash == std::string::npos ? leaf : target.substr(0, slash + 1) + leaf) : std::string();
    return f;
}

bool moveIntoPlace(const std::string& temporary, const std::string& target, std::string& error)
{
    const Descriptor source(::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    const int openError = errno;
    struct stat info
    {
    };
    const bool readable = source.get() >= 0 && ::fstat(source.get(), &info) == 0 && S_ISREG(info.st_mode);
    Place place;
    const bool placed = openPlace(target, Replace::Existing, place, error);
    // A failure removes the source only where it lies on the target's file system, as a staged
    // temporary does; one from another file system may be the only copy of the new file.
    const auto fail = [&](const std::string& why)
    {
        error = why;
        if (source.get() < 0 || (readable && onFileSystemOf(target, place, info.st_dev)))
            std::remove(temporary.c_str());
        else
            error += "\nThe new file stays at " + temporary;
        return false;
    };
    if (!placed)
        return fail(error);
    if (!readable)
        return fail(cannotWrite(target, source.get() < 0 ? openError : EINVAL));
    // The data first, then the name: otherwise a power loss can leave the name on an empty file.
    if (!takeModeAndOwner(source.get(), place, nullptr) || fileSystemCalls().fsync(source.get()) != 0)
        return fail(cannotWrite(target, errno));
    if (fileSystemCalls().renameat(AT_FDCWD, temporary.c_str(), place.folder.get(), place.name.c_str()) == 0)
    {
        syncFolder(place);
        return true;
    }
    if (errno != EXDEV)
        return fail(cannotWrite(target, errno));
    // On another file system: copied beside the target and renamed there; the source goes only
    // once the copy stands in place, and stays when the copy cannot be made.
    if (::lseek(source.get(), 0, SEEK_SET) != 0 ||
        !writeThrough(target, [&source](std::FILE* out) { return copyAll(source.get(), out); }, error,
                      {.like = &info}))
    {
        error += "\nThe new file stays at " + temporary;
        return false;
    }
    ::unlink(temporary.c_str());
    return true;
}

bool linkStandsAt(const std::string& path, std::string& error)
{
    struct stat info
    {
    };
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        return false;
    error = linkRefusal(path);
    return true;
}

std::FILE* startFileForWriting(const std::string& path, std::string& error)
{
    Place place;
    if (!openPlace(path, Replace::Existing, place, error))
        return nullptr;
    std::string temp;
    std::FILE* f = createTemporary(place, temp, error);
    if (!f)
        return nullptr;
    if (!commit(place, temp, Replace::Existing, error))
    {
        std::fclose(f);
        return nullptr;
    }
    return f;
}

bool syncFileSystemOf(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::syncfs(fd) == 0;
    ::close(fd);
    return synced;
}

bool writeAtomically(const std::string& path, const std::string& content, std::string& error)
{
    return writeAtomically(path, content, error, SyncToDisk::Now);
}

} // namespace mx::platform
