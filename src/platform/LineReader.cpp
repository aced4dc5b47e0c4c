#include "platform/LineReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mx::platform
{

int openRegularDescriptor(const std::string& path, std::string& error, std::uint64_t* size)
{
    // Non-blocking, so that opening a pipe returns at once instead of waiting for a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
    {
        error = "cannot be read: " + std::string(std::strerror(errno));
        return -1;
    }
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    {
        error = S_ISDIR(info.st_mode) ? "is a folder, not a file"
                                      : "is no plain file but a pipe, a device or another special file";
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (size)
        *size = static_cast<std::uint64_t>(info.st_size);
    return fd;
}

FilePtr openRegularFile(const std::string& path, std::string& error, std::uint64_t* size)
{
    FilePtr none(nullptr, &std::fclose);
    const int fd = openRegularDescriptor(path, error, size);
    if (fd < 0)
        return none;
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file)
    {
        error = "cannot be read: " + std::string(std::strerror(errno));
        ::close(fd);
        return none;
    }
    return FilePtr(file, &std::fclose);
}

namespace
{

// Reads file to its end into bytes, stopping one byte past maxBytes; claimed (what the file says it
// holds) sizes the first block only. False, with error set, on a read error or more than maxBytes
// (error is overrun then).
bool readToEnd(std::FILE* file, std::uint64_t claimed, std::size_t maxBytes, std::string& bytes,
               std::string& error, const std::string& overrun)
{
    bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(claimed, maxBytes)));
    char buffer[1 << 16];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, std::min(sizeof buffer, maxBytes + 1 - bytes.size()), file)) > 0)
    {
        bytes.append(buffer, got);
        if (bytes.size() > maxBytes)
        {
            error = overrun;
            bytes.clear();
            return false;
        }
    }
    if (std::ferror(file))
    {
        error = "cannot be read: " + std::string(std::strerror(errno));
        bytes.clear();
        return false;
    }
    return true;
}

std::string tooLarge(const std::string& what, std::size_t maxBytes)
{
    return "is too large: " + what + ", at most " + std::to_string(maxBytes) + " bytes are read";
}

// A file that claims more than maxBytes is refused unread. Otherwise the reading goes on until
// its end or one byte past its bound, which is maxBytes, or with claimIsBound the size the file
// claims: what the file claims sizes the first block only, so a file that reads on beyond its
// claim is stopped there.
bool readBounded(const std::string& path, std::size_t maxBytes, bool claimIsBound, std::string& bytes,
                 std::string& error)
{
    bytes.clear();
    std::uint64_t size = 0;
    const FilePtr file = openRegularFile(path, error, &size);
    if (!file)
        return false;
    if (size > maxBytes)
    {
        error = tooLarge(std::to_string(size) + " bytes", maxBytes);
        return false;
    }
    if (claimIsBound)
        return readToEnd(file.get(), size, static_cast<std::size_t>(size), bytes, error,
                         "reads on past the " + std::to_string(size) +
                             " bytes it claims to hold, as no plain file does");
    return readToEnd(file.get(), size, maxBytes, bytes, error,
                     tooLarge("more than " + std::to_string(maxBytes) + " bytes", maxBytes));
}

} // namespace

bool readRegularFile(const std::string& path, std::size_t maxBytes, std::string& bytes, std::string& error)
{
    return readBounded(path, maxBytes, false, bytes, error);
}

bool readClaimedFile(const std::string& path, std::size_t maxBytes, std::string& bytes, std::string& error)
{
    return readBounded(path, maxBytes, true, bytes, error);
}

bool readLines(const std::string& path, const LineLimits& limits,
               const std::function<bool(std::string_view line, size_t number)>& take, std::string& error)
{
    const FilePtr file = openRegularFile(path, error);
    if (!file)
        return false;
    std::string line;
    size_t number = 0;
    bool lineOpen = false, afterCr = false;
    const auto finishLine = [&]() -> bool
    {
        ++number;
        if (number > limits.maxLines)
        {
            error = "has more than " + std::to_string(limits.maxLines) + " lines";
            return false;
        }
        const bool go = take(line, number);
        line.clear();
        lineOpen = false;
        return go;
    };
    char buffer[1 << 16];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
    {
        for (size_t i = 0; i < got; ++i)
        {
            const char c = buffer[i];
            if (c == '\n' && afterCr)
            {
                afterCr = false; // the LF of a CR LF pair
                continue;
            }
            afterCr = c == '\r';
            if (c == '\n' || c == '\r')
            {
                if (!finishLine())
                    return false;
                continue;
            }
            if (line.size() >= limits.maxLength)
            {
                error = "line " + std::to_string(number + 1) + " is longer than " +
                        std::to_string(limits.maxLength) + " characters";
                return false;
            }
            line.push_back(c);
            lineOpen = true;
        }
    }
    if (std::ferror(file.get()))
    {
        error = "cannot be read: " + std::string(std::strerror(errno));
        return false;
    }
    return !lineOpen || finishLine();
}

bool readFirstLines(const std::string& path, std::size_t count, const LineLimits& limits,
                    std::vector<std::string>& lines, std::string& error)
{
    lines.clear();
    if (count == 0)
        return true;
    bool enough = false;
    const bool whole = readLines(
        path, limits,
        [&](std::string_view line, size_t)
        {
            lines.emplace_back(line);
            enough = lines.size() >= count;
            return !enough;
        },
        error);
    if (!whole && !enough)
        lines.clear();
    return whole || enough;
}

} // namespace mx::platform
