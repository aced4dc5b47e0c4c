#pragma once
// Reading a text file line by line without holding it whole. Lines end in LF, CR LF or CR. A
// line longer than the caller's limit, or more lines than the caller's limit, ends the reading
// at once with a message, so a huge or binary file costs neither memory nor time.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace mx::platform
{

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

} // namespace mx::platform
