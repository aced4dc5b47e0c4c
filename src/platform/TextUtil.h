#pragma once
// Small text helpers shared by every subsystem: trimming, case-free comparison and locale-free
// number formatting.

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace mx::platform
{

// The text without leading and trailing blanks, tabs and line ends.
std::string trim(std::string_view text);
// ASCII case-insensitive equality, as file and key names compare on the original system.
bool equalsNoCase(std::string_view a, std::string_view b);
std::string toUpperAscii(std::string_view text);
std::string toLowerAscii(std::string_view text);
bool endsWithNoCase(std::string_view text, std::string_view suffix);
// text with &, <, > and " written as entities, for XML and HTML text and attribute values; an
// apostrophe is written as the given text (its entity, or "'" where the format keeps it).
// Control characters other than tab, CR and LF are left out: XML allows them in no form.
std::string escapeMarkup(std::string_view text, std::string_view apostrophe);
// Outside text as one cell of a CSV file that spreadsheets open: in double quotes (a quote
// inside doubled) when it holds a comma, a quote or a line end, and with an apostrophe in front
// when it begins like a formula ("=", "+", "-", "@", a tab or a CR), so it shows as the text it
// is instead of being calculated.
std::string csvTextCell(std::string_view text);
// A service's base address without the "/" at its end, so paths can be appended to it.
std::string withoutFinalSlash(std::string text);
// The lines of a text without their line ends (LF or CR LF); a final line end makes no empty line.
std::vector<std::string> splitTextLines(std::string_view text);
// The lines of a text file without their line ends (LF or CR LF), read through the regular-file
// reader within kMaxTextFileBytes by the bytes read and kMaxTextFileLines; empty when it cannot be
// read, is no plain file or passes a bound.
std::vector<std::string> readTextLines(const std::string& fileName);
// The same, false with error set (the cause, without the path) when the file cannot be read or
// passes a bound.
bool readTextLines(const std::string& fileName, std::vector<std::string>& lines, std::string& error);
// The bounds of readTextLines: far beyond any text file the program reads whole (control points,
// photo lists, shading results of a year, catalogues of models), so that a huge, sparse or endless
// file under such a name costs neither memory nor time.
constexpr std::size_t kMaxTextFileBytes = std::size_t(64) << 20;
constexpr std::size_t kMaxTextFileLines = 1'000'000;
// What a caught exception says, for the user: "not enough memory" for a failed allocation, the
// exception's own text otherwise, "an unknown error" for anything that is no std::exception.
std::string exceptionText(const std::exception_ptr& error);
// printf-style formatting into a std::string; numbers always use "." (LC_NUMERIC is "C").
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

} // namespace mx::platform
