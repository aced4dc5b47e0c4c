#pragma once
// Reading files that come from outside without trusting them. A file is opened only when it is a
// regular file: a pipe, a device or a folder under its name (or behind a link) is refused at once,
// never waited on. Whole-file reads take at most the caller's number of bytes, and text files are
// read line by line without holding them whole: a line longer than the caller's limit, or more
// lines than the caller's limit, ends the reading at once with a message, so a huge or binary
// file costs neither memory nor time.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mx::platform
{

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Opens path for binary reading when it is a regular file (links followed). The open itself
// never blocks: a pipe or a device is refused before anything is read from it. Null, with error
// set (the cause, without the path), when the file is missing, cannot be opened or is no regular
// file; size (when given) receives the file's size in bytes.
FilePtr openRegularFile(const std::string& path, std::string& error, std::uint64_t* size = nullptr);
// The same as a descriptor (blocking reads, closed by the caller), for readers that take one;
// -1 with error set otherwise.
int openRegularDescriptor(const std::string& path, std::string& error, std::uint64_t* size = nullptr);

// The whole regular file at path when it holds at most maxBytes; false, with error set (the cause,
// without the path) when it cannot be opened or read or is larger. The bound holds for the bytes
// actually read, whatever size the file claims (a file of /proc claims 0 and reads on without
// end): a file that claims more is refused unread, and the reading stops one byte past maxBytes.
bool readRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes, std::string& error);
// The same for a file read whole whatever its size, as a model is: a file that claims more than
// maxBytes is refused unread, and the reading stops one byte past the size the file claims, so a
// file that reads on beyond its claim (a file of /proc claims 0) costs nothing and is refused.
bool readClaimedFile(const std::string& path, std::size_t maxBytes, std::string& bytes, std::string& error);

struct LineLimits
{
    size_t maxLength = 4096; // characters of one line, its end not counted
    size_t maxLines = 1000000;
};

// Hands every line (without its end) and its number (from 1) to take, in order. Returns true
// when the whole file was read. False when the file cannot be read, a limit is passed (error
// says which, naming the line) or take returns false (take sets error itself then).
bool readLines(const std::string& path, const LineLimits& limits,
               const std::function<bool(std::string_view line, size_t number)>& take, std::string& error);

// The first count lines of path (fewer when the file ends before), each without its end, read
// within limits.maxLength; nothing after them is read. False, with error set as readLines sets
// it, when the file cannot be read or one of those lines is too long.
bool readFirstLines(const std::string& path, std::size_t count, const LineLimits& limits,
                    std::vector<std::string>& lines, std::string& error);

} // namespace mx::platform
