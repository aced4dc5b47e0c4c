#pragma once
// An exclusive lock on a folder, held while a file in it is read, changed and written back (the
// settings file) or while new names are taken in it (panel files), so that two running instances
// never lose each other's changes or take one name twice. It is the system's lock on the folder;
// where the file system refuses that lock (no lock service, a network file system) a lock file in
// the folder, made exclusively, takes its place.
//
// The lock file names its holder: process id, machine, run place (RunPlace.h) and the process's
// start, and a beat the holder rewrites every kLockFileBeat while it holds the lock. A waiter
// never takes over the lock file of a holder that runs in its own place, however long it holds
// it; one whose process has ended there is taken over at once. The lock file of another place
// (another workstation on a shared folder, a container) or of an earlier build is judged by its
// age: it is taken over once its beat has not changed for kForeignLockQuiet as the waiter sees it,
// or once it was last changed longer than kAbandonedLockAge ago.

#include <chrono>
#include <memory>
#include <string>

namespace mx::platform
{

// The name of the lock file made in the folder when the system's lock is refused.
inline constexpr const char* kFolderLockFileName = ".modelux.lock";
// How often a holder rewrites its lock file.
inline constexpr std::chrono::seconds kLockFileBeat{2};
// How long the lock file of another place must stay unchanged before a waiter takes it over:
// many beats, and longer than a network file system keeps an attribute in its cache.
inline constexpr std::chrono::seconds kForeignLockQuiet{60};
// A lock file unchanged for this long by the clocks of the file system is left behind, wherever
// it was made (no holder misses its beat that long; no machine's clock is off that much).
inline constexpr std::chrono::hours kAbandonedLockAge{1};

class FolderLock
{
public:
    // Waits until the folder is locked. An empty name or a folder that cannot be opened is not
    // locked (held() false): whatever the caller then writes there fails on its own.
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool held() const { return m_folderFd >= 0 || m_lockFileFd >= 0; }
    // Empty while the system's lock holds; else a text for the user saying that the system
    // refused its lock (and why) and that the lock file stands in for it.
    const std::string& fallbackReason() const { return m_fallbackReason; }

private:
    struct Beat;
    void lockWithFile(const std::string& folder);

    int m_folderFd = -1;
    int m_lockFileFd = -1;
    std::string m_lockFile;
    std::string m_fallbackReason;
    std::unique_ptr<Beat> m_beat; // rewrites the lock file while it is held
};

} // namespace mx::platform
