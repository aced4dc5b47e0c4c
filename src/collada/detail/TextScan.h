#pragma once
// Reading values out of Collada text the way the C library reads numbers, independent of the
// locale, and reading large text files line by line without holding them whole.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace mx::collada::detail
{

// Like atoi: leading blanks skipped, an optional sign, digits as far as they go; 0 without any
// (and for values beyond int, which are clamped).
int leadingInt(std::string_view text);
// Like atof with "." as the decimal point: leading blanks skipped, the longest number at the
// start; 0 when the text does not start with one.
double leadingDouble(std::string_view text);

// The text between the first open in text and the first close after it; false when either is
// missing.
bool between(std::string_view text, std::string_view open, std::string_view close, std::string& value);

// Scans text from its start with a scanf-like pattern holding literal text, "%lf" (a number into
// numbers[]) and "%d" (the same, integral); a blank in the pattern matches any run of blanks,
// and a number skips leading blanks. Returns how many values were read before the first part
// that does not match.
int scanPattern(std::string_view text, std::string_view pattern, double* numbers, int capacity);

// Lines of a text file read in chunks; a line longer than maxLine keeps its first maxLine bytes.
// A UTF-8 byte-order mark at the start is skipped; CR LF, LF and CR end lines.
class LineReader
{
public:
    explicit LineReader(const std::string& path, std::size_t maxLine = 65536);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    bool isOpen() const { return m_file != nullptr; }
    // The next line without its end; false at the end of the file.
    bool next(std::string& line);
    // Starts again at the first line.
    void rewind();

private:
    bool fill();
    std::FILE* m_file = nullptr;
    std::size_t m_maxLine;
    std::string m_buffer;
    std::size_t m_at = 0;
    bool m_eof = false;
    bool m_first = true;
    bool m_pendingCr = false;
};

} // namespace mx::collada::detail
