#pragma once
// The folder watcher: a worker thread blocks on inotify for changes in one folder (not its
// sub-folders) and hands each changed entry to the user-interface thread, waiting there until
// the change has been handled. A folder that is removed or moved away is watched again once a
// folder stands at its path again; the entries it then holds are handed over as added. The
// watcher stops and joins its thread when it is destroyed.
//
// What the two threads share (the entry handed over, the handles released at the end, the start
// error) is guarded by a lock of its own besides Qt's hand-over and join, so the order of their
// accesses is plain to a race checker, which cannot see into Qt.

#include <QObject>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class TFolderWatchObjectEx;

// The worker thread of a TFolderWatchObjectEx. Only the watcher makes, starts and ends it.
class TDirectoryThreadEx : public QThread
{
public:
    explicit TDirectoryThreadEx(TFolderWatchObjectEx* owner);
    ~TDirectoryThreadEx() override;

    // The error that ended the thread before it could watch; empty otherwise.
    std::string ErrorText() const;
    // True while the thread waits for or hands over changes.
    bool ReadActive() const { return FbDirectoryReadActive.load(); }

protected:
    void run() override { Execute(); }

private:
    friend class TFolderWatchObjectEx;

    void Execute();
    // Waits until a folder stands at the watched path again and watches it; false when the
    // thread was asked to end meanwhile.
    bool WaitForFolder();
    // Hands one changed entry to the user-interface thread and waits until it was handled.
    void HandOver(const std::string& name, unsigned action);
    // Hands every entry of the folder over as added.
    void HandOverEntries();
    // Runs on the user-interface thread while the worker waits: passes the entry to the owner.
    void Update();
    // Wakes the blocking wait so the thread sees the termination request.
    void CancelWait();
    // Releases the inotify handle and the buffer when they are still held.
    void ThreadOnTerminateEx();
    void fail(const char* text);
    // The thread's last step: releases what it holds and marks the read inactive.
    void finish();

    TFolderWatchObjectEx* FFolderWatchObjectEx;
    std::uint32_t FWatchFlags = 0;
    std::string FPathToMonitor;
    std::atomic<bool> FbDirectoryReadActive{false};
    int FhDirectory = -1; // the inotify instance; -1 when none
    int FWatch = -1;      // the watch on the folder; -1 while the folder is gone
    std::uint32_t FMask = 0;
    int FhWake = -1; // eventfd that interrupts the wait
    std::unique_ptr<unsigned char[]> FlpBuffer;
    mutable std::mutex FShared; // guards FAction, FwchFileName, FError and the release of the handles
    unsigned FAction = 0;
    std::string FwchFileName; // the entry being handed over, relative to the folder
    std::atomic<bool> FTerminate{false};
    std::string FError;
};

class TFolderWatchObjectEx : public QObject
{
    Q_OBJECT

public:
    // The change filter of the system's folder notifications: names of files and folders,
    // attributes, size, last write, last access, creation time and security (0x17F).
    static constexpr std::uint32_t kDefaultWatchFlags = 0x17F;

    explicit TFolderWatchObjectEx(QObject* parent = nullptr, std::uint32_t watchFlags = kDefaultWatchFlags);
    ~TFolderWatchObjectEx() override;

    // Stores the folder; the first call also starts the worker on it. Later calls change nothing
    // in the running thread.
    void SetPathToMonitor(const std::string& path);
    // Calls FOnChangeFile with this watcher as the sender, when it is set.
    void UpdateNotify();

    // The name of the last changed entry, relative to the folder, and its action code (1 added,
    // 2 removed, 3 modified, 4 old name and 5 new name of a renamed entry).
    const std::string& ResultFileName() const { return FResultFileName; }
    std::uint32_t ResultAction() const { return FResultAction; }
    const TDirectoryThreadEx& Thread() const { return *FThread; }

    std::function<void(QObject* Sender)> FOnChangeFile;

private:
    friend class TDirectoryThreadEx;

    // Run on this object's thread by the worker's blocking call: takes the entry handed over.
    Q_INVOKABLE void TakeHandOver();

    std::unique_ptr<TDirectoryThreadEx> FThread;
    std::uint32_t FWatchFlags;
    std::string FPathToMonitor;
    std::string FResultFileName;
    std::uint32_t FResultAction = 0;
    bool FPathSet = false;
};

// The main window's inbox watcher; null while there is none.
extern TFolderWatchObjectEx* FolderWatchObjectEx;
