#pragma once
// Streaming Wavefront OBJ text: lines of any length read in large blocks, the kind of each line,
// vertex lines with the precision they were written in, and face corners of any count and form
// ("v", "v/vt", "v//vn", "v/vt/vn", negative indices counted back from the last element read).
// Used by the commands that write edited copies of a model, which must keep every reference of
// the input valid and lose no digits.

#include "core/VectorMath.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace mx::models
{

// Reads a text file line by line through one large buffer; a line may be of any length.
class ObjLineReader
{
public:
    explicit ObjLineReader(std::FILE* file);

    // The next line without its line end ("\n" or "\r\n"); false at the end of the file or on a
    // read error (see failed()). The view is valid until the next call.
    bool next(std::string_view& line);
    // Whether the line last read ended in "\r\n".
    bool crlf() const { return m_crlf; }
    // 1-based number of the line last read.
    std::uint64_t lineNumber() const { return m_lineNumber; }
    // Bytes consumed so far, line ends included.
    std::uint64_t bytesRead() const { return m_consumed; }
    bool failed() const { return m_failed; }

private:
    bool fill();

    std::FILE* m_file;
    std::vector<char> m_buffer;
    std::size_t m_begin = 0, m_end = 0;
    std::uint64_t m_lineNumber = 0, m_consumed = 0;
    bool m_eof = false, m_failed = false, m_crlf = false;
};

// Collects output text and writes it to a stream in large blocks.
class ObjWriter
{
public:
    explicit ObjWriter(std::FILE* file);
    ~ObjWriter();
    ObjWriter(const ObjWriter&) = delete;
    ObjWriter& operator=(const ObjWriter&) = delete;

    void append(std::string_view text) { m_buffer.append(text); }
    void append(char c) { m_buffer.push_back(c); }
    // Appends value with exactly decimals digits after the "." (0 to 9), as "%.*f" writes it.
    void appendFixed(double value, int decimals);
    // The line end: "\r\n" when crlf, else "\n"; writes the buffer out once it is large.
    void endLine(bool crlf);
    // Writes what is left; false when any write failed.
    bool finish();

private:
    void flushIfLarge();

    std::FILE* m_file;
    std::string m_buffer;
    bool m_ok = true;
};

enum class ObjLineKind
{
    Vertex,  // "v "
    Texture, // "vt"
    Normal,  // "vn"
    Face,    // "f "
    Other    // anything else, comments and blank lines included
};

// The kind of a line by its keyword, which may follow blanks or tabs.
ObjLineKind objLineKind(std::string_view line);

// The three coordinates of a "v" or "vn" line and how they were written.
struct ObjTriple
{
    mx::core::Vector3 p;
    int decimals = 0;      // the most digits after the "." among the three numbers (0 to 9)
    std::string_view rest; // the text after the third number (vertex colours, a weight), verbatim
};

// Reads the keyword and three numbers; false when they cannot be read.
bool parseObjTriple(std::string_view line, ObjTriple& triple);

// Digits after the "." of a number as written ("12.250" has 3, "1.5e-3" counts as 4), 0 to 9.
int decimalsOf(std::string_view number);

// Appends a face line with the normal index of every corner left out ("v/vt/vn" as "v/vt",
// "v//vn" as "v"); everything else of the line (blanks, a trailing comment) as it stands.
void appendFaceWithoutNormals(ObjWriter& writer, std::string_view line);

// The vertex numbers (0-based, counted in file order) of a face line's corners. vertexCount is
// the number of vertex lines before this line, for negative indices. False when a corner cannot
// be read or names no vertex in 1 .. totalVertices (after resolving negative indices); corners
// then holds what was read up to there.
bool parseFaceVertices(std::string_view line, std::uint64_t vertexCount, std::uint64_t totalVertices,
                       std::vector<std::uint32_t>& corners);

} // namespace mx::models
