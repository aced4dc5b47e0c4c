/*
 * Keeps one process-wide table of replaceable system calls, filled with the real ones on first
 * use; callers get a reference, so a replaced entry or a reset shows at the next call through it.
 */
#include "platform/FileSystemCalls.h"

#include <cstdio>
#include <sys/file.h>
#include <unistd.h>

namespace mx::platform
{
namespace
{

FileSystemCalls systemCalls()
{
    return {
        [](int fd) { return ::fsync(fd); },
        [](int fromFolder, const char* from, int toFolder, const char* to)
        { return ::renameat(fromFolder, from, toFolder, to); },
        [](int fd, int operation) { return ::flock(fd, operation); },
        [] { return std::chrono::steady_clock::now(); },
    };
}

} // namespace

FileSystemCalls& fileSystemCalls()
{
    static FileSystemCalls calls = systemCalls();
    return calls;
}

void resetFileSystemCalls()
{
    fileSystemCalls() = systemCalls();
}

} // namespace mx::platform
