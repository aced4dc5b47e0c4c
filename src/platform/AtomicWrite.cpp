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

bool writeThrough(const std::string& path, const std::function<bool(std::FILE*)>& write, std::string& error,
                  SyncToDisk sync)
{
    const std::string temp = temporaryNameFor(path);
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
        return false;
    }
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
    if (std::rename(temp.c_str(), path.c_str()) != 0)
    {
        error = "Can not write " + path + ": " + std::strerror(errno);
        std::remove(temp.c_str());
        return false;
    }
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
