/*
 * Turns a byte stream into lines and lines back into a byte stream, with stateless parsers for
 * vertex and face text in between. A caller takes a line from the reader, asks for its kind,
 * parses or rewrites it, appends the outcome to the writer and ends the line in the style the
 * reader saw. Lines and the words cut from them are views into the reader's buffer, so they must
 * be used or copied before the next line is taken. Neither class closes its stream, and finish()
 * has to run last, because the writer holds text in memory until a block is full.
 */
#include "models/ObjStream.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace mx::models
{

namespace
{

// 1 MiB: the reader's starting buffer size and the amount of text at which the writer flushes.
constexpr std::size_t kBlock = std::size_t(1) << 20;

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view skipBlanks(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    return text.substr(i);
}

// The next blank-separated word of text, removed from it.
std::string_view nextWord(std::string_view& text)
{
    text = skipBlanks(text);
    std::size_t i = 0;
    while (i < text.size() && !isBlank(text[i]))
        ++i;
    const std::string_view word = text.substr(0, i);
    text.remove_prefix(i);
    return word;
}

// Accepts a word only when all of it is one finite number: "1.5x", "nan", "inf" and values out of
// range fail. from_chars takes no leading "+", so one is removed first.
bool parseWhole(std::string_view word, double& value)
{
    if (!word.empty() && word.front() == '+')
        word.remove_prefix(1);
    if (word.empty() || word.front() == '+')
        return false;
    const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), value);
    return ec == std::errc() && end == word.data() + word.size() && std::isfinite(value);
}

// The whole text must be a decimal integer that fits; a minus sign is accepted, a plus sign is
// not.
bool parseIndex(std::string_view text, long long& value)
{
    if (text.empty())
        return false;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

} // namespace

// ---- Reading and writing ---------------------------------------------------------------------

ObjLineReader::ObjLineReader(std::FILE* file) : m_file(file), m_buffer(kBlock) {}

// Adds bytes behind the unread ones. False means nothing was added, at the end of the file or on a
// read error. The move and the resize both invalidate views handed out before.
bool ObjLineReader::fill()
{
    if (m_eof || m_failed)
        return false;
    if (m_begin > 0)
    {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    // Still full after the move, so the unread part is one unfinished line and only a larger
    // buffer makes room for more of it.
    if (m_end == m_buffer.size())
        m_buffer.resize(m_buffer.size() * 2); // a line longer than the buffer
    const std::size_t got = std::fread(m_buffer.data() + m_end, 1, m_buffer.size() - m_end, m_file);
    m_end += got;
    if (got == 0)
    {
        m_eof = true;
        m_failed = std::ferror(m_file) != 0;
        return false;
    }
    return true;
}

bool ObjLineReader::next(std::string_view& line)
{
    std::size_t searchFrom = m_begin;
    for (;;)
    {
        const char* start = m_buffer.data() + searchFrom;
        const void* nl = std::memchr(start, '\n', m_end - searchFrom);
        if (nl)
        {
            const std::size_t at = static_cast<const char*>(nl) - m_buffer.data();
            std::size_t len = at - m_begin;
            m_crlf = len > 0 && m_buffer[at - 1] == '\r';
            if (m_crlf)
                --len;
            line = std::string_view(m_buffer.data() + m_begin, len);
            m_consumed += at + 1 - m_begin;
            m_begin = at + 1;
            ++m_lineNumber;
            return true;
        }
        // Counted from m_begin because fill() may move the data. With m_begin 1000 and m_end 5000,
        // 4000 bytes are done and the search resumes at 4000 once m_begin is 0, so a long line is
        // not searched again from its start.
        const std::size_t scanned = m_end - m_begin;
        if (!fill())
            break;
        searchFrom = m_begin + scanned;
    }
    // After a read error the unfinished tail is not handed out as a line.
    if (m_begin == m_end || m_failed)
        return false;
    // The last line without a line end.
    std::size_t len = m_end - m_begin;
    m_crlf = false;
    if (m_buffer[m_end - 1] == '\r')
        --len;
    line = std::string_view(m_buffer.data() + m_begin, len);
    m_consumed += m_end - m_begin;
    m_begin = m_end;
    ++m_lineNumber;
    return true;
}

ObjWriter::ObjWriter(std::FILE* file) : m_file(file)
{
    m_buffer.reserve(kBlock + 4096);
}

// Does not write what is still in the buffer; only finish() does.
ObjWriter::~ObjWriter() = default;

void ObjWriter::appendFixed(double value, int decimals)
{
    char text[64];
    decimals = std::clamp(decimals, 0, 9);
    auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        end = text + std::snprintf(text, sizeof text, "%.*f", decimals, value);
    m_buffer.append(text, end);
}

void ObjWriter::endLine(bool crlf)
{
    if (crlf)
        m_buffer.push_back('\r');
    m_buffer.push_back('\n');
    flushIfLarge();
}

void ObjWriter::flushIfLarge()
{
    if (m_buffer.size() < kBlock)
        return;
    // fwrite stands before m_ok so that it runs even after an earlier failure, while a failure
    // once recorded stays recorded.
    m_ok = std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) == m_buffer.size() && m_ok;
    m_buffer.clear();
}

bool ObjWriter::finish()
{
    if (!m_buffer.empty())
        m_ok = std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_file) == m_buffer.size() && m_ok;
    m_buffer.clear();
    return m_ok;
}

// ---- Lines -------------------------------------------------------------------------------------

ObjLineKind objLineKind(std::string_view line)
{
    line = skipBlanks(line);
    // A keyword needs a blank after it, so a lone "f" or "v" is Other.
    if (line.size() < 2)
        return ObjLineKind::Other;
    if (line[0] == 'f')
        return isBlank(line[1]) ? ObjLineKind::Face : ObjLineKind::Other;
    if (line[0] != 'v')
        return ObjLineKind::Other;
    if (isBlank(line[1]))
        return ObjLineKind::Vertex;
    if (line.size() > 2 && isBlank(line[2]))
    {
        if (line[1] == 't')
            return ObjLineKind::Texture;
        if (line[1] == 'n')
            return ObjLineKind::Normal;
    }
    return ObjLineKind::Other;
}

int decimalsOf(std::string_view number)
{
    const std::size_t dot = number.find('.');
    const std::size_t exponent = number.find_first_of("eE");
    int decimals = 0;
    if (dot != std::string_view::npos)
    {
        const std::size_t digitsEnd = exponent == std::string_view::npos ? number.size() : exponent;
        decimals = digitsEnd > dot ? static_cast<int>(digitsEnd - dot - 1) : 0;
    }
    if (exponent != std::string_view::npos)
    {
        long long power = 0;
        std::string_view e = number.substr(exponent + 1);
        if (!e.empty() && e.front() == '+')
            e.remove_prefix(1);
        // A negative exponent adds digits, a positive one removes them: "1.5e-3" gives 1 + 3 = 4,
        // "1.25e1" gives 2 - 1 = 1. The clamp keeps the cast to int in range.
        if (parseIndex(e, power))
            decimals -= static_cast<int>(std::clamp(power, -20LL, 20LL));
    }
    return std::clamp(decimals, 0, 9);
}

// On failure triple may already hold the coordinates read before the bad word, so it is usable
// only after true.
bool parseObjTriple(std::string_view line, ObjTriple& triple)
{
    std::string_view rest = line;
    nextWord(rest); // the keyword
    triple.decimals = 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        const std::string_view word = nextWord(rest);
        double value = 0;
        if (!parseWhole(word, value))
            return false;
        triple.p[axis] = value;
        triple.decimals = std::max(triple.decimals, decimalsOf(word));
    }
    // Starts with the blank after the third number, so appending it directly after new coordinates
    // keeps the separator.
    triple.rest = rest;
    return true;
}

// Copies the line in alternating runs of blanks and corners and leaves the line end to the caller.
void appendFaceWithoutNormals(ObjWriter& writer, std::string_view line)
{
    std::size_t i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    while (i < line.size() && !isBlank(line[i])) // the keyword
        ++i;
    writer.append(line.substr(0, i));
    while (i < line.size())
    {
        const std::size_t wordStart = i;
        while (i < line.size() && isBlank(line[i]))
            ++i;
        writer.append(line.substr(wordStart, i - wordStart));
        if (i < line.size() && line[i] == '#') // a comment after the corners
        {
            writer.append(line.substr(i));
            return;
        }
        const std::size_t cornerStart = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        const std::string_view corner = line.substr(cornerStart, i - cornerStart);
        const std::size_t first = corner.find('/');
        const std::size_t second = first == std::string_view::npos ? first : corner.find('/', first + 1);
        // Cuts at the second slash: "7/2/5" has slashes at 1 and 3 and becomes "7/2". "7//5" has
        // them at 1 and 2, so it is cut at the first and leaves no dangling slash. With fewer than
        // two slashes there is no normal index to remove.
        if (second == std::string_view::npos)
            writer.append(corner);
        else
            writer.append(corner.substr(0, second == first + 1 ? first : second)); // "v//vn" is "v"
    }
}

bool parseFaceVertices(std::string_view line, std::uint64_t vertexCount, std::uint64_t totalVertices,
                       std::vector<std::uint32_t>& corners)
{
    corners.clear();
    std::string_view rest = line;
    nextWord(rest); // "f"
    for (;;)
    {
        const std::string_view word = nextWord(rest);
        if (word.empty())
            break;
        if (word.front() == '#') // a comment after the corners
            break;
        long long index = 0;
        // Only the part before the first slash is read; texture and normal indices are not
        // checked.
        if (!parseIndex(word.substr(0, word.find('/')), index) || index == 0)
            return false;
        // With 10 vertices above the line, -1 becomes 10 and -10 becomes 1, while -11 becomes 0
        // and is refused below.
        if (index < 0)
            index += static_cast<long long>(vertexCount) + 1;
        // Checked against totalVertices, not vertexCount, so a face may name a vertex further down
        // when the caller passes a larger total.
        if (index < 1 || static_cast<std::uint64_t>(index) > totalVertices)
            return false;
        corners.push_back(static_cast<std::uint32_t>(index - 1));
    }
    return !corners.empty();
}

} // namespace mx::models
