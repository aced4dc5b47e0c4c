#pragma once
// Picking values out of Collada text (numbers in it are read by core/Numbers.h), and reading
// large text files line by line without holding them whole.

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace mx::collada::detail
{

// The text between the first open in text and the first close after it; false when either is
// missing.
bool between(std::string_view text, std::string_view open, std::string_view close, std::string& value);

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
