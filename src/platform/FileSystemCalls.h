#pragma once
// The system calls on which the file writers' promises rest: the data synced before a rename,
// the folder synced after it, a rename that may cross file systems, a lock that a network file
// system may refuse, and the clock a waiter for a lock measures its wait by. The program always uses the
// system's own; a test replaces one of them to see the order of the calls or to make one fail the way a file
// system does where it cannot run (another device, no lock service).

#include <chrono>
#include <functional>

namespace mx::platform
{

struct FileSystemCalls
{
    std::function<int(int fd)> fsync;
    std::function<int(int fromFolder, const char* from, int toFolder, const char* to)> renameat;
    std::function<int(int fd, int operation)> flock;
    // The monotonic clock by which a waiter for a lock file measures how long it has waited.
    std::function<std::chrono::steady_clock::time_point()> steadyNow;
};

// The calls in use (the system's own unless a test replaced one).
FileSystemCalls& fileSystemCalls();

// Puts the system's own calls back.
void resetFileSystemCalls();

} // namespace mx::platform
