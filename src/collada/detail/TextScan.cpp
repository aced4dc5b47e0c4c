/*
 * Cuts marked values out of text and splits a file into lines with bounded memory. The reader
 * keeps one chunk in m_buffer, with m_at marking the first unread byte; next consumes it and calls
 * fill when it runs out.
 */
#include "collada/detail/TextScan.h"

#include <algorithm>
#include <cstring>

namespace mx::collada::detail
{

// The search for close starts after open, so an earlier close is ignored. On false, value keeps
// its old content.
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

LineReader::LineReader(const std::string& path, std::size_t maxLine) : m_maxLine(maxLine)
{
    // Binary mode delivers CR and LF unchanged, as next handles both itself.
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
    // The mark is at the start again, so it must be skipped again.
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
        // The previous line ended in CR. An LF here, even in a new chunk, belongs to that same
        // line end and must not yield an empty line.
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
        // Whichever end comes first closes the line.
        if (cr && (!end || cr < end))
            end = static_cast<const char*>(cr);
        const size_t length = end ? static_cast<size_t>(end - begin) : left;
        // Bytes beyond the limit are dropped but still consumed below, so the next call starts on
        // the following line.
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
