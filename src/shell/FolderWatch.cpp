#include "shell/FolderWatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <new>
#include <poll.h>
#include <sys/stat.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace
{

constexpr std::size_t kBufferSize = 65536;
// How often a removed inbox folder is looked for again [ms].
constexpr int kFolderRetry_ms = 200;

// The system's folder-notification filter bits.
constexpr std::uint32_t kNotifyFileName = 0x1;
constexpr std::uint32_t kNotifyDirName = 0x2;
constexpr std::uint32_t kNotifyAttributes = 0x4;
constexpr std::uint32_t kNotifySize = 0x8;
constexpr std::uint32_t kNotifyLastWrite = 0x10;
constexpr std::uint32_t kNotifySecurity = 0x100;

constexpr std::uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

// The inotify events that stand for a notification filter. Last access (0x20) is left out: the
// reaction's own reading of a changed file would be reported as a new change. Creation time
// (0x40) has no Linux equal beyond the creation of the entry itself.
std::uint32_t inotifyMaskFor(std::uint32_t flags)
{
    std::uint32_t mask = 0;
    if (flags & (kNotifyFileName | kNotifyDirName))
        mask |= kNameEvents;
    if (flags & (kNotifyAttributes | kNotifySecurity))
        mask |= IN_ATTRIB;
    if (flags & kNotifySize)
        mask |= IN_MODIFY;
    if (flags & kNotifyLastWrite)
        mask |= IN_MODIFY | IN_CLOSE_WRITE;
    return mask;
}

// The action code of an inotify event (1 added, 2 removed, 3 modified, 4 old name, 5 new
// name); 0 when the filter does not ask for it.
unsigned actionFor(std::uint32_t eventMask, std::uint32_t flags)
{
    if (eventMask & kNameEvents)
    {
        const bool wanted = (eventMask & IN_ISDIR) ? (flags & kNotifyDirName) : (flags & kNotifyFileName);
        if (!wanted)
            return 0;
        if (eventMask & IN_CREATE)
            return 1;
        if (eventMask & IN_DELETE)
            return 2;
        if (eventMask & IN_MOVED_FROM)
            return 4;
        return 5;
    }
    if (eventMask & (IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE))
        return 3;
    return 0;
}

} // namespace

// ---- TDirectoryThreadEx ------------------------------------------------------------------------

TDirectoryThreadEx::TDirectoryThreadEx(TFolderWatchObjectEx* owner) : FFolderWatchObjectEx(owner)
{
    FhWake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

TDirectoryThreadEx::~TDirectoryThreadEx()
{
    {
        const std::lock_guard<std::mutex> lock(FShared);
        ThreadOnTerminateEx();
    }
    if (FhWake >= 0)
        ::close(FhWake);
}

std::string TDirectoryThreadEx::ErrorText() const
{
    // Written by the worker before it ends; read only once the thread has finished.
    if (!isFinished())
        return {};
    const std::lock_guard<std::mutex> lock(FShared);
    return FError;
}

void TDirectoryThreadEx::fail(const char* text)
{
    const std::lock_guard<std::mutex> lock(FShared);
    FError = text;
    ThreadOnTerminateEx();
}

void TDirectoryThreadEx::finish()
{
    const std::lock_guard<std::mutex> lock(FShared);
    ThreadOnTerminateEx();
    FbDirectoryReadActive = false;
}

bool TDirectoryThreadEx::WaitForFolder()
{
    // The folder was removed or moved away: wait until one stands at its path again.
    for (;;)
    {
        struct stat info
        {
        };
        if (::stat(FPathToMonitor.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        {
            FWatch = ::inotify_add_watch(FhDirectory, FPathToMonitor.c_str(), FMask);
            if (FWatch >= 0)
                return true;
        }
        pollfd wake{FhWake, POLLIN, 0};
        const int ready = ::poll(&wake, 1, kFolderRetry_ms);
        if (FTerminate || (ready > 0 && (wake.revents & POLLIN)))
            return false;
    }
}

void TDirectoryThreadEx::HandOver(const std::string& name, unsigned action)
{
    {
        const std::lock_guard<std::mutex> lock(FShared);
        FwchFileName = name;
        FAction = action;
    }
    // Waits until the user-interface thread has handled the change; the owner's destructor
    // releases this wait when it drops the pending call. Called by name, so nothing made on
    // this thread but the entry above is read there.
    QMetaObject::invokeMethod(FFolderWatchObjectEx, "TakeHandOver", Qt::BlockingQueuedConnection);
}

void TDirectoryThreadEx::HandOverEntries()
{
    // Entries made before the folder was watched again count as added.
    DIR* folder = ::opendir(FPathToMonitor.c_str());
    if (!folder)
        return;
    while (const dirent* entry = ::readdir(folder))
    {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && !FTerminate)
            HandOver(name, 1);
    }
    ::closedir(folder);
}

void TDirectoryThreadEx::Execute()
{
    if (FPathToMonitor.empty())
        return fail("TDirectoryThreadEx::Execute: empty path");
    FhDirectory = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    FMask = inotifyMaskFor(FWatchFlags) | IN_ONLYDIR | IN_DELETE_SELF | IN_MOVE_SELF;
    FWatch = FhDirectory < 0 ? -1 : ::inotify_add_watch(FhDirectory, FPathToMonitor.c_str(), FMask);
    if (FhDirectory < 0 || FhWake < 0 || FWatch < 0)
        return fail("TDirectoryThreadEx::Execute: INVALID_HANDLE_VALUE");
    FlpBuffer.reset(new (std::nothrow) unsigned char[kBufferSize]);
    if (!FlpBuffer)
        return fail("TDirectoryThreadEx::Execute: unable to allocate bufffer");

    FbDirectoryReadActive = true;
    bool watching = true;
    while (watching && !FTerminate)
    {
        pollfd fds[2] = {{FhDirectory, POLLIN, 0}, {FhWake, POLLIN, 0}};
        const int ready = ::poll(fds, 2, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (fds[1].revents & POLLIN) || FTerminate)
            break;
        const ssize_t n = ::read(FhDirectory, FlpBuffer.get(), kBufferSize);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            break;
        bool folderGone = false;
        for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= n;)
        {
            inotify_event event;
            std::memcpy(&event, FlpBuffer.get() + offset, sizeof event);
            const char* name = reinterpret_cast<const char*>(FlpBuffer.get() + offset + sizeof event);
            offset += static_cast<ssize_t>(sizeof event + event.len);
            if (offset > n) // a record never runs past the bytes read; stop rather than trust one
                break;
            if (event.wd == FWatch &&
                (event.mask & (IN_IGNORED | IN_UNMOUNT | IN_DELETE_SELF | IN_MOVE_SELF)))
                folderGone = true;
            // Lost changes (queue overflow) and changes of the folder itself carry no name.
            if (event.len == 0 || name[0] == '\0' || FTerminate || event.wd != FWatch)
                continue;
            const unsigned action = actionFor(event.mask, FWatchFlags);
            if (action != 0)
                HandOver(std::string(name, ::strnlen(name, event.len)), action);
        }
        if (folderGone && !FTerminate)
        {
            ::inotify_rm_watch(FhDirectory, FWatch); // a folder moved away is no longer the inbox
            FWatch = -1;
            watching = WaitForFolder();
            if (watching)
                HandOverEntries();
        }
    }
    finish();
}

void TDirectoryThreadEx::Update()
{
    {
        const std::lock_guard<std::mutex> lock(FShared);
        FFolderWatchObjectEx->FResultFileName = FwchFileName;
        FFolderWatchObjectEx->FResultAction = FAction;
    }
    // No exception may cross into the event loop or back to the worker.
    try
    {
        FFolderWatchObjectEx->UpdateNotify();
    }
    catch (...)
    {
    }
}

void TDirectoryThreadEx::CancelWait()
{
    FTerminate = true;
    if (FhWake >= 0)
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(FhWake, &one, sizeof one);
    }
}

void TDirectoryThreadEx::ThreadOnTerminateEx()
{
    if (FhDirectory >= 0)
    {
        ::close(FhDirectory);
        FhDirectory = -1;
    }
    FlpBuffer.reset();
}

// ---- TFolderWatchObjectEx ----------------------------------------------------------------------

TFolderWatchObjectEx::TFolderWatchObjectEx(QObject* parent, std::uint32_t watchFlags)
    : QObject(parent), FThread(std::make_unique<TDirectoryThreadEx>(this)), FWatchFlags(watchFlags)
{
}

TFolderWatchObjectEx::~TFolderWatchObjectEx()
{
    FOnChangeFile = nullptr;
    if (FThread->isRunning())
    {
        FThread->CancelWait();
        // The worker may be waiting for a hand-over that this thread will never run now;
        // dropping the pending call releases it.
        while (!FThread->wait(20))
            QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
    }
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
}

void TFolderWatchObjectEx::SetPathToMonitor(const std::string& path)
{
    FPathToMonitor = path;
    if (FPathSet)
        return;
    FPathSet = true;
    FThread->FWatchFlags = FWatchFlags;
    FThread->FPathToMonitor = FPathToMonitor;
    FThread->start();
}

void TFolderWatchObjectEx::TakeHandOver()
{
    FThread->Update();
}

void TFolderWatchObjectEx::UpdateNotify()
{
    if (FOnChangeFile)
        FOnChangeFile(this);
}
