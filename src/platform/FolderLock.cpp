#include "platform/FolderLock.h"

#include "platform/FileSystemCalls.h"
#include "platform/RunPlace.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace mx::platform
{
namespace
{

// The longest lock file read: one line of a holder.
constexpr std::size_t kLockFileBytes = 512;

std::string hostName()
{
    char name[256] = "";
    ::gethostname(name, sizeof name - 1);
    return name;
}

// The line a holder writes: "<pid> <machine> <place> <start> <beat>", the beat with ten digits so
// that every rewrite has the same length.
std::string holderLine(unsigned long beat)
{
    // Made anew each time: a child forked by this process holds locks under its own id.
    const std::string who = std::to_string(::getpid()) + " " + hostName() + " " + runPlace() + " " +
                            std::to_string(processStartTicks(::getpid())) + " ";
    std::string count = std::to_string(beat % 10000000000UL);
    return who + std::string(10 - count.size(), '0') + count + "\n";
}

// The holder a lock file names, when it names one of this place in the line holderLine writes.
struct Holder
{
    long pid = 0;
    std::uint64_t startTicks = 0;
};

std::optional<Holder> holderHere(const std::string& text)
{
    std::istringstream in(text);
    Holder holder;
    std::string host, place, beat;
    if (!(in >> holder.pid >> host >> place >> holder.startTicks >> beat) || holder.pid <= 0 ||
        place != runPlace())
        return std::nullopt;
    return holder;
}

// What a waiter saw of a lock file and since when (by the waiting clock).
struct Sighting
{
    dev_t device = 0;
    ino_t inode = 0;
    std::string text;
    timespec changed{};
    std::chrono::steady_clock::time_point since{};
    bool made = false;
};

// True when the lock file seen as info with text was left behind: its holder of this place has
// ended, or the file (another place's, an earlier build's, one still empty) stayed as it was too
// long.
bool leftBehind(const struct stat& info, const std::string& text, Sighting& seen)
{
    if (const auto holder = holderHere(text))
        return !processRuns(holder->pid, holder->startTicks);
    const auto age = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(info.st_mtime);
    if (age > kAbandonedLockAge)
        return true;
    const auto now = fileSystemCalls().steadyNow();
    if (!seen.made || seen.device != info.st_dev || seen.inode != info.st_ino || seen.text != text ||
        seen.changed.tv_sec != info.st_mtim.tv_sec || seen.changed.tv_nsec != info.st_mtim.tv_nsec)
    {
        seen = {info.st_dev, info.st_ino, text, info.st_mtim, now, true};
        return false;
    }
    return now - seen.since > kForeignLockQuiet;
}

// Reads the lock file at path; false when there is none now or it is no plain file (then left).
// Opening it anew each time also makes a network file system fetch its attributes again.
bool readLockFile(const std::string& path, struct stat& info, std::string& text, bool& gone)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    gone = fd < 0 && errno == ENOENT;
    if (fd < 0)
        return false;
    text.assign(kLockFileBytes, '\0');
    const ssize_t got =
        ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? ::read(fd, text.data(), text.size()) : -1;
    ::close(fd);
    text.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    return got >= 0;
}

} // namespace

// Rewrites the holder's line with a new beat every kLockFileBeat until it is stopped.
struct FolderLock::Beat
{
    explicit Beat(int fd)
        : thread(
              [this, fd]
              {
                  std::unique_lock<std::mutex> lock(mutex);
                  for (unsigned long beat = 1; !wake.wait_for(lock, kLockFileBeat, [this] { return stop; });
                       ++beat)
                  {
                      const std::string line = holderLine(beat);
                      (void)!::pwrite(fd, line.data(), line.size(), 0);
                  }
              })
    {
    }
    ~Beat()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        wake.notify_one();
        thread.join();
    }

    std::mutex mutex;
    std::condition_variable wake;
    bool stop = false;
    std::thread thread; // last: starts once the members it uses are made
};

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
    Sighting seen;
    const auto start = fileSystemCalls().steadyNow();
    for (;;)
    {
        const int fd = ::open(m_lockFile.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0)
        {
            m_lockFileFd = fd;
            const std::string line = holderLine(0);
            if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
                (void)!::ftruncate(fd, 0); // an empty lock file is judged by its age alone
            m_beat = std::make_unique<Beat>(fd);
            return;
        }
        if (errno != EEXIST)
            return; // no lock file can be made here (a read-only folder): not held
        struct stat info
        {
        };
        std::string text;
        bool gone = false;
        if (!readLockFile(m_lockFile, info, text, gone))
        {
            if (gone)
                continue; // released meanwhile
            return;       // something else of that name (a link, a folder) is never removed
        }
        if (leftBehind(info, text, seen))
        {
            struct stat now
            {
            };
            // Only the file judged left behind goes, not one a faster waiter made meanwhile.
            if (::lstat(m_lockFile.c_str(), &now) == 0 && now.st_ino == info.st_ino &&
                now.st_dev == info.st_dev)
                ::unlink(m_lockFile.c_str());
            seen = {};
            continue;
        }
        // Quick turns for a holder of a moment; a long hold is looked at less often.
        const bool longHold = fileSystemCalls().steadyNow() - start > std::chrono::seconds(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(longHold ? 50 : 2));
    }
}

FolderLock::~FolderLock()
{
    if (m_folderFd >= 0)
        ::close(m_folderFd); // closing releases the lock
    if (m_lockFileFd < 0)
        return;
    m_beat.reset();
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
