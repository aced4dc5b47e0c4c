#include "collada/detail/TextScan.h"

#include <charconv>
#include <climits>
#include <cstring>

namespace mx::collada::detail
{

namespace
{

std::string_view skipBlanks(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\f' || text[i] == '\v'))
        ++i;
    return text.substr(i);
}

// Reads a number at the start of text (after blanks); advances text past it. False when none.
bool readNumber(std::string_view& text, double& value)
{
    std::string_view rest = skipBlanks(text);
    bool negative = false;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-'))
    {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    const auto result = std::from_chars(rest.data(), rest.data() + rest.size(), value);
    if (result.ec == std::errc::invalid_argument)
        return false;
    if (result.ec == std::errc::result_out_of_range)
        value = 0;
    if (negative)
        value = -value;
    text = rest.substr(static_cast<size_t>(result.ptr - rest.data()));
    return true;
}

} // namespace

int leadingInt(std::string_view text)
{
    std::string_view rest = skipBlanks(text);
    bool negative = false;
    if (!rest.empty() && (rest[0] == '+' || rest[0] == '-'))
    {
        negative = rest[0] == '-';
        rest.remove_prefix(1);
    }
    long long value = 0;
    for (const char c : rest)
    {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        if (value > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(negative ? -value : value);
}

double leadingDouble(std::string_view text)
{
    double value = 0;
    return readNumber(text, value) ? value : 0.0;
}

bool between(std::string_view text, std::string_view open, std::string_view close, std::string& value)
{
    const auto start = text.find(open);
    if (start == std::string_view::npos)
        return false;
    const auto from = start + open.size();
    const auto end = text.find(close, from);
    if (end == std::string_view::npos)
        return false;
    value.assign(text.substr(from, end - from));
    return true;
}

int scanPattern(std::string_view text, std::string_view pattern, double* numbers, int capacity)
{
    int read = 0;
    while (!pattern.empty())
    {
        if (pattern.substr(0, 3) == "%lf" || pattern.substr(0, 2) == "%d")
        {
            const bool integral = pattern[1] == 'd';
            pattern.remove_prefix(integral ? 2 : 3);
            double value = 0;
            if (read >= capacity)
                return read;
            if (integral)
            {
                const std::string_view rest = skipBlanks(text);
                size_t digits = (!rest.empty() && (rest[0] == '-' || rest[0] == '+')) ? 1 : 0;
                const size_t signLength = digits;
                while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
                    ++digits;
                if (digits == signLength)
                    return read;
                value = leadingInt(rest);
                text = rest.substr(digits);
            }
            else if (!readNumber(text, value))
                return read;
            numbers[read++] = value;
        }
        else if (pattern[0] == ' ')
        {
            pattern.remove_prefix(1);
            text = skipBlanks(text);
        }
        else
        {
            if (text.empty() || text[0] != pattern[0])
                return read;
            text.remove_prefix(1);
            pattern.remove_prefix(1);
        }
    }
    return read;
}

LineReader::LineReader(const std::string& path, std::size_t maxLine) : m_maxLine(maxLine)
{
    m_file = std::fopen(path.c_str(), "rb");
}

LineReader::~LineReader()
{
    if (m_file)
        std::fclose(m_file);
}

void LineReader::rewind()
{
    if (!m_file)
        return;
    std::rewind(m_file);
    m_buffer.clear();
    m_at = 0;
    m_eof = false;
    m_first = true;
    m_pendingCr = false;
}

bool LineReader::fill()
{
    if (m_eof || !m_file)
        return false;
    m_buffer.erase(0, m_at);
    m_at = 0;
    char chunk[1 << 16];
    const size_t got = std::fread(chunk, 1, sizeof chunk, m_file);
    if (got == 0)
    {
        m_eof = true;
        return false;
    }
    m_buffer.append(chunk, got);
    if (m_first)
    {
        m_first = false;
        if (m_buffer.compare(0, 3, "\xEF\xBB\xBF") == 0)
            m_at = 3;
    }
    return true;
}

bool LineReader::next(std::string& line)
{
    line.clear();
    bool any = false;
    while (true)
    {
        if (m_at >= m_buffer.size() && !fill())
            return any;
        if (m_pendingCr)
        {
            m_pendingCr = false;
            if (m_buffer[m_at] == '\n')
                ++m_at;
            continue;
        }
        const char* begin = m_buffer.data() + m_at;
        const size_t left = m_buffer.size() - m_at;
        const void* lf = std::memchr(begin, '\n', left);
        const void* cr = std::memchr(begin, '\r', left);
        const char* end = static_cast<const char*>(lf);
        if (cr && (!end || cr < end))
            end = static_cast<const char*>(cr);
        const size_t length = end ? static_cast<size_t>(end - begin) : left;
        if (line.size() < m_maxLine)
            line.append(begin, std::min(length, m_maxLine - line.size()));
        any = true;
        m_at += length;
        if (!end)
            continue; // the line goes on in the next chunk
        m_pendingCr = *end == '\r';
        ++m_at;
        return true;
    }
}

} // namespace mx::collada::detail
