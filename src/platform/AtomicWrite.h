#pragma once
// Output files are written to a temporary name beside the target and renamed into place, so a
// failed write never leaves a half-written file in place of a good one. The temporary name is
// unique per process and thread, so concurrent writers of one file never share it, and the data
// is synced to the disk before the rename.

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace mx::platform
{

// Writes content to path. False, with error set to a text for the user, when the file cannot
// be written; the old file (if any) is then unchanged.
bool writeAtomically(const std::string& path, const std::string& content, std::string& error);

// Lets write() fill the temporary file through a FILE*; write returns false to abandon the
// output. The target is replaced only when write succeeds and the data reached the disk.
bool writeAtomically(const std::string& path, const std::function<bool(std::FILE*)>& write,
                     std::string& error);

// When the data reaches the disk: at once (before the rename), or later, when the caller syncs
// a whole batch of files with syncFileSystemOf(). Later still never leaves a half-written file
// in place of a good one while the system runs; only a crash before the batch's sync may leave
// an empty one.
enum class SyncToDisk
{
    Now,
    Later
};
bool writeAtomically(const std::string& path, const std::string& content, std::string& error,
                     SyncToDisk sync);

// True when fileName is a temporary name that writeAtomically gives while it writes a file named
// targetName in the same folder (the target's name, ".tmp", then three numbers joined by "_").
bool isTemporaryNameFor(std::string_view fileName, std::string_view targetName);

// Flushes everything written to the file system that holds path (a file or a folder) to the
// disk: the end of a batch written with SyncToDisk::Later. False when it cannot be opened.
bool syncFileSystemOf(const std::string& path);

} // namespace mx::platform
