#pragma once
// Output files are written to a temporary name beside the target and renamed into place, so a
// failed write never leaves a half-written file in place of a good one: the old file or the new
// one, never less. The temporary name is unique per process and thread, so concurrent writers of
// one file never share it; the data is synced to the disk before the rename and the folder after
// it, so a power loss cannot leave an empty file under the name. A file written over keeps its
// permissions (and its owner where the system allows), and a read-only file is refused, not
// replaced. A symbolic link at the target is refused, never written through or replaced, so a
// link planted in a model folder cannot make the program change the file it points to (a hard
// link keeps its other name's content: the rename only replaces the name in the folder); inside
// the open model's folder a linked folder on the way is refused too (see FolderTree.h).

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace mx::platform
{

// Writes content to path. False, with error set to a text for the user, when the file cannot
// be written, is read-only, or a link stands at path or on the way; the old file (if any) is
// then unchanged.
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

// A temporary name beside target that no other thread or process uses at the same time: the
// target's name, ".tmp", then the process id, the thread id, a running count and the run place
// (RunPlace.h) joined by "_". Whoever stages a file by another means names it so, and a later run
// removes it once its process is gone (removeTemporariesOfEndedRuns).
std::string temporaryNameBeside(const std::string& target);

// True when fileName is a temporary name that writeAtomically gives while it writes a file named
// targetName in the same folder (the target's name, ".tmp", then three numbers and the run place
// joined by "_"), or that earlier builds gave (the same without the place).
bool isTemporaryNameFor(std::string_view fileName, std::string_view targetName);

// How long a temporary of another run place (another workstation on a shared model folder, a
// container, an earlier boot, or an earlier build that named no place) must have stayed unchanged
// before a sweep takes it for left behind: its process id tells nothing here, and a write of that
// place may still be going on (a stalled network file system, a long encoding).
inline constexpr std::chrono::hours kForeignTemporaryAge{24};

// Removes from folder (not from its sub-folders) the temporary files and folders of the names
// temporaryNameBeside gives (and earlier builds gave) that runs which ended left behind: those of
// this run place whose process no longer runs, and those of another place older than
// kForeignTemporaryAge. With targetName, only the temporaries of that file. Nothing of another
// name is touched, nor a link. Returns the number removed.
int removeTemporariesOfEndedRuns(const std::string& folder, std::string_view targetName = {});

// Writes content to path as a new file: false, with error set, when anything (a file, a folder,
// a link) already stands at path, which then stays as it was. For files that must never replace
// another.
bool createAtomically(const std::string& path, const std::string& content, std::string& error);

// Copies the file from to the path to, through a temporary file beside to. False, with error set
// and to unchanged, when from cannot be read, a link stands at to or the copy cannot be written.
bool copyFileAtomically(const std::string& from, const std::string& to, std::string& error);

// Creates the temporary file temporaryNameBeside(target) (its name in temporary) for a caller
// that fills it and then hands it to moveIntoPlace. nullptr, with error set, when a link stands
// on the way or the file cannot be made.
std::FILE* createTemporaryBeside(const std::string& target, std::string& temporary, std::string& error);

// Puts a finished file (a temporary written by the caller) in place of target: its data is synced
// to the disk first and target's folder after the rename. A source on another file system is
// copied beside target, put in place the same way, and then removed. A link at target or on the
// way and a read-only target are refused. On a failure target stays as it was and error is set;
// the source is removed, except a source on another file system (or one whose file system cannot
// be told), which stays where it is, as error then says.
bool moveIntoPlace(const std::string& temporary, const std::string& target, std::string& error);

// True when a symbolic link stands at path (dangling or not); error is then set to a text for the
// user that names path.
bool linkStandsAt(const std::string& path, std::string& error);

// Starts path as a new, empty file for a log written while the program runs: the file is created
// under a temporary name beside path and renamed into place at once, so an old file or a hard
// link at path is replaced, never written through; an old file's permissions are kept. A symbolic
// link at path or on the way, and a read-only file, are refused. nullptr, with error set, on failure.
std::FILE* startFileForWriting(const std::string& path, std::string& error);

// Flushes everything written to the file system that holds path (a file or a folder) to the
// disk: the end of a batch written with SyncToDisk::Later. False when it cannot be opened.
bool syncFileSystemOf(const std::string& path);

} // namespace mx::platform
