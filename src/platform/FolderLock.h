#pragma once
// An exclusive lock on a folder, held while a file in it is read, changed and written back (the
// settings file) or while new names are taken in it (panel files), so that two running instances
// never lose each other's changes or take one name twice. It is the system's lock on the folder;
// where the file system refuses that lock (no lock service, a network file system) a lock file in
// the folder, made exclusively, takes its place. A lock file left by a process that no longer
// runs, or older than any holder holds it, is taken over.

#include <string>

namespace mx::platform
{

// The name of the lock file made in the folder when the system's lock is refused.
inline constexpr const char* kFolderLockFileName = ".modelux.lock";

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
    void lockWithFile(const std::string& folder);

    int m_folderFd = -1;
    int m_lockFileFd = -1;
    std::string m_lockFile;
    std::string m_fallbackReason;
};

} // namespace mx::platform
