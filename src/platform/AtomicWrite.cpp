#include "platform/AtomicWrite.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace mx::platform
{
namespace
{

// A temporary name beside path that no other thread or process uses at the same time: the
// process id, the thread id and a running count. The rename then never crosses file systems.
std::string temporaryNameFor(const std::string& path)
{
    static std::atomic<unsigned> counter{0};
    const long thread = ::syscall(SYS_gettid);
    return path + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(thread) + "_" +
           std::to_string(counter.fetch_add(1));
}

// Makes the rename itself durable; file systems that cannot sync a folder are no failure.
void syncFolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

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

// Renames temp to path; for Replace::Never only when nothing stands at path. The temporary file
// is removed on failure.
bool commit(const std::string& temp, const std::string& path, Replace replace, std::string& error)
{
    int result = 0;
    if (replace == Replace::Existing)
    {
        if (linkStandsAt(path, error))
        {
            std::remove(temp.c_str());
            return false;
        }
        result = std::rename(temp.c_str(), path.c_str());
    }
    else
    {
        result = ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS))
        {
            // A file system without the no-replace rename: a hard link is made only when the
            // name is free, then the temporary name goes.
            result = ::link(temp.c_str(), path.c_str());
            if (result == 0)
                ::unlink(temp.c_str());
        }
    }
    if (result != 0)
    {
        error = errno == EEXIST ? path + "\nalready exists and was not replaced."
                                : "Can not write " + path + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

// Creates a new temporary file beside path for writing.
std::FILE* createTemporary(const std::string& path, std::string& temp, std::string& error)
{
    temp = temporaryNameFor(path);
    // O_EXCL: a name left behind by a killed run, or a link planted there, is never written through.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    std::FILE* f = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (!f)
    {
        error = "Can not write " + path + ": " + std::strerror(errno);
        if (fd >= 0)
        {
            ::close(fd);
            std::remove(temp.c_str());
        }
    }
    return f;
}

bool writeThrough(const std::string& path, const std::function<bool(std::FILE*)>& write, std::string& error,
                  SyncToDisk sync, Replace replace = Replace::Existing)
{
    // Told before any work: the check before the rename below is the one that holds.
    if (linkStandsAt(path, error))
        return false;
    std::string temp;
    std::FILE* f = createTemporary(path, temp, error);
    if (!f)
        return false;
    errno = 0;
    bool ok = write(f);
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::ferror(f) == 0) && ok;
    // The data must be on the disk before the name points at it, or a crash could leave an
    // empty file in place of the good one.
    if (sync == SyncToDisk::Now)
        ok = (::fsync(::fileno(f)) == 0) && ok;
    const int savedErrno = errno;
    ok = (std::fclose(f) == 0) && ok;
    if (!ok)
    {
        const int code = savedErrno ? savedErrno : errno;
        error = "Can not write " + path + (code ? ": " + std::string(std::strerror(code)) : std::string());
        std::remove(temp.c_str());
        return false;
    }
    if (!commit(temp, path, replace, error))
        return false;
    if (sync == SyncToDisk::Now)
        syncFolderOf(path);
    return true;
}

} // namespace

bool isTemporaryNameFor(std::string_view fileName, std::string_view targetName)
{
    if (fileName.size() <= targetName.size() + 4 || fileName.substr(0, targetName.size()) != targetName ||
        fileName.substr(targetName.size(), 4) != ".tmp")
        return false;
    // The process id, the thread id and the count: three runs of digits joined by "_".
    int numbers = 0;
    bool inNumber = false;
    for (const char c : fileName.substr(targetName.size() + 4))
    {
        if (c >= '0' && c <= '9')
        {
            numbers += inNumber ? 0 : 1;
            inNumber = true;
        }
        else if (c == '_' && inNumber)
            inNumber = false;
        else
            return false;
    }
    return numbers == 3 && inNumber;
}

bool writeAtomically(const std::string& path, const std::function<bool(std::FILE*)>& write,
                     std::string& error)
{
    return writeThrough(path, write, error, SyncToDisk::Now);
}

bool writeAtomically(const std::string& path, const std::string& content, std::string& error, SyncToDisk sync)
{
    return writeThrough(
        path,
        [&content](std::FILE* f)
        { return std::fwrite(content.data(), 1, content.size(), f) == content.size(); },
        error, sync);
}

bool createAtomically(const std::string& path, const std::string& content, std::string& error)
{
    return writeThrough(
        path,
        [&content](std::FILE* f)
        { return std::fwrite(content.data(), 1, content.size(), f) == content.size(); },
        error, SyncToDisk::Now, Replace::Never);
}

bool copyFileAtomically(const std::string& from, const std::string& to, std::string& error)
{
    // Non-blocking, so a pipe under the name cannot hold the program; only a plain file is read.
    const int fd = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info
    {
    };
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        error = "Can not read " + from + (fd < 0 ? ": " + std::string(std::strerror(errno)) : std::string());
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    const bool copied = writeAtomically(
        to,
        [fd](std::FILE* out)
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
        },
        error);
    ::close(fd);
    return copied;
}

bool moveIntoPlace(const std::string& temporary, const std::string& target, std::string& error)
{
    return commit(temporary, target, Replace::Existing, error);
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
    if (linkStandsAt(path, error))
        return nullptr;
    std::string temp;
    std::FILE* f = createTemporary(path, temp, error);
    if (!f)
        return nullptr;
    if (!commit(temp, path, Replace::Existing, error))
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
