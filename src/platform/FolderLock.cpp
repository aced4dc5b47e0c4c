#include "platform/FolderLock.h"

#include "platform/FileSystemCalls.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace mx::platform
{
namespace
{

// A holder keeps the lock for the few milliseconds of one write; a lock file this old was left by
// a run that ended, whatever machine made it.
constexpr auto kLongestHold = std::chrono::seconds(60);
// How long a waiter waits before it takes the lock file over.
constexpr auto kLongestWait = std::chrono::seconds(10);

std::string hostName()
{
    char name[256] = "";
    ::gethostname(name, sizeof name - 1);
    return name;
}

// True when the lock file seen as info was left by a process that no longer runs on this machine,
// or is older than any holder keeps it.
bool isStale(const std::string& lockFile, const struct stat& info)
{
    if (std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(info.st_mtime) >
        kLongestHold)
        return true;
    std::ifstream in(lockFile);
    long pid = 0;
    std::string host;
    if (!(in >> pid >> host) || host != hostName() || pid <= 0)
        return false; // still being written, or another machine's: its age decides
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

FolderLock::FolderLock(const std::string& folder)
{
    const std::string& path = folder;
    const int fd = folder.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    int result = 0;
    while ((result = fileSystemCalls().flock(fd, LOCK_EX)) != 0 && errno == EINTR)
    {
    }
    if (result == 0)
    {
        m_folderFd = fd;
        return;
    }
    const int code = errno;
    ::close(fd);
    m_fallbackReason = "The system can not lock the folder " + path + " (" + std::strerror(code) +
                       "); a lock file there keeps two running instances of the program from losing "
                       "each other's changes instead.";
    lockWithFile(path);
}

void FolderLock::lockWithFile(const std::string& folder)
{
    m_lockFile = folder + (folder.back() == '/' ? "" : "/") + kFolderLockFileName;
    const std::string owner = std::to_string(::getpid()) + " " + hostName() + "\n";
    const auto giveUp = fileSystemCalls().steadyNow() + kLongestWait;
    for (;;)
    {
        const int fd = ::open(m_lockFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            m_lockFileFd = fd;
            if (::write(fd, owner.data(), owner.size()) != static_cast<ssize_t>(owner.size()))
                (void)!::ftruncate(fd, 0); // an empty lock file is judged by its age alone
            return;
        }
        if (errno != EEXIST)
            return; // no lock file can be made here (a read-only folder): not held
        struct stat info
        {
        };
        if (::lstat(m_lockFile.c_str(), &info) != 0)
            continue; // released meanwhile
        if (!S_ISREG(info.st_mode))
            return; // something else of that name is never removed
        if (isStale(m_lockFile, info) || fileSystemCalls().steadyNow() > giveUp)
        {
            struct stat now
            {
            };
            // Only the file judged stale goes, not one a faster waiter made meanwhile.
            if (::lstat(m_lockFile.c_str(), &now) == 0 && now.st_ino == info.st_ino &&
                now.st_dev == info.st_dev)
                ::unlink(m_lockFile.c_str());
            continue;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

FolderLock::~FolderLock()
{
    if (m_folderFd >= 0)
        ::close(m_folderFd); // closing releases the lock
    if (m_lockFileFd < 0)
        return;
    struct stat mine
    {
    }, now{};
    // A waiter that took an old lock file over owns the name now; its file stays.
    if (::fstat(m_lockFileFd, &mine) == 0 && ::lstat(m_lockFile.c_str(), &now) == 0 &&
        mine.st_ino == now.st_ino && mine.st_dev == now.st_dev)
        ::unlink(m_lockFile.c_str());
    ::close(m_lockFileFd);
}

} // namespace mx::platform
