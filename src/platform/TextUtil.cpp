/*
 * Trims, compares, escapes, splits and formats text for the other parts of the program. Case
 * changes touch ASCII letters only and follow no locale, so the bytes of UTF-8 characters pass
 * through unchanged. Reading a file goes through the bounded regular-file reader and a line count
 * before the text is split, and failures come back as a message. The functions share no state.
 */
#include "platform/TextUtil.h"

#include "platform/LineReader.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <vector>

namespace mx::platform
{

std::string trim(std::string_view text)
{
    const char* blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

std::string escapeMarkup(std::string_view text, std::string_view apostrophe)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (const char c : text)
    {
        switch (c)
        {
        // Each input character is handled once, so the ampersands of entities already written are
        // not escaped again.
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += apostrophe;
            break;
        case '\t':
        case '\n':
        case '\r':
            out.push_back(c);
            break;
        default:
            // Other control characters have no place in XML, not even as references.
            if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
                out.push_back(c);
        }
    }
    return out;
}

std::string csvTextCell(std::string_view text)
{
    // The first character alone decides, so a negative number such as -5 also counts as a formula
    // and is written as "'-5".
    const bool formula =
        !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
    if (!formula && text.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(text);
    // A formula is quoted even without a comma or quote in it, with the apostrophe inside the
    // quotes: =1+2 becomes "'=1+2".
    std::string cell = formula ? "\"'" : "\"";
    for (const char c : text)
        cell += c == '"' ? std::string("\"\"") : std::string(1, c);
    return cell + "\"";
}

std::string withoutFinalSlash(std::string text)
{
    // Removes every slash at the end, so "a//" gives "a" and "/" gives an empty string.
    while (!text.empty() && text.back() == '/')
        text.pop_back();
    return text;
}

namespace
{
char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char upperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
} // namespace

bool equalsNoCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first because std::equal takes its length from a alone and would read
    // past a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

std::string toUpperAscii(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), upperAscii);
    return out;
}

std::string toLowerAscii(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), lowerAscii);
    return out;
}

bool endsWithNoCase(std::string_view text, std::string_view suffix)
{
    // The size test keeps the unsigned subtraction from wrapping when the suffix is longer. An
    // empty suffix matches any text.
    return text.size() >= suffix.size() && equalsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

std::vector<std::string> splitTextLines(std::string_view text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.emplace_back(line);
        // After a last line without LF this passes the end and stops the loop. "a\r\n\nb" gives
        // "a", an empty line and "b".
        start = end + 1;
    }
    return lines;
}

bool readTextLines(const std::string& fileName, std::vector<std::string>& lines, std::string& error)
{
    // Cleared before anything can fail, so a false return leaves no lines; the overload below
    // relies on this to return an empty list.
    lines.clear();
    std::string text;
    if (!readRegularFile(fileName, kMaxTextFileBytes, text, error))
        return false;
    // Each line costs more than its bytes: a file of line ends alone is refused by its count.
    const auto ends = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    if (ends > kMaxTextFileLines)
    {
        error = "has more than " + std::to_string(kMaxTextFileLines) + " lines";
        return false;
    }
    lines = splitTextLines(text);
    return true;
}

std::vector<std::string> readTextLines(const std::string& fileName)
{
    std::vector<std::string> lines;
    std::string ignored;
    readTextLines(fileName, lines, ignored);
    return lines;
}

std::string exceptionText(const std::exception_ptr& error)
{
    try
    {
        // Rethrowing is the way to reach the type behind the pointer. The pointer must hold an
        // exception, as rethrowing a null one is undefined.
        std::rethrow_exception(error);
    }
    catch (const std::bad_alloc&)
    {
        // bad_alloc derives from std::exception, so its handler has to come first.
        return "not enough memory";
    }
    catch (const std::exception& e)
    {
        return e.what();
    }
    catch (...)
    {
        return "an unknown error";
    }
}

std::string format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    va_list copy;
    va_copy(copy, args);
    // The first pass only measures, and it uses up the list it is given, so it gets the copy and
    // the second pass the original. For "%d" with 42 it returns 2, and the buffer takes 3 bytes
    // with the final NUL.
    const int n = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    std::string out;
    // An empty result and a formatting error, which is negative, both give an empty string.
    if (n > 0)
    {
        std::vector<char> buf(static_cast<size_t>(n) + 1);
        std::vsnprintf(buf.data(), buf.size(), fmt, args);
        out.assign(buf.data(), static_cast<size_t>(n));
    }
    va_end(args);
    return out;
}

} // namespace mx::platform
