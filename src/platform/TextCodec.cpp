/*
 * Cleans, decodes and splits text that comes from outside. Decoding tests the whole input as UTF-8
 * first and otherwise converts every byte as Windows-1252, so one bad sequence switches the entire
 * text. The CSV reader and the file line reader each make a single pass, close a field or line
 * through a local lambda, and flush what is still open when the input ends. Neither of them
 * decodes what it reads, and no state outlives a call.
 */
#include "platform/TextCodec.h"

#include "platform/LineReader.h"

#include <cstdio>
#include <memory>

namespace mx::platform
{

namespace
{

// Code points of 0x80..0x9F in Windows-1252; the five bytes the code page leaves undefined keep
// their Latin-1 meaning.
constexpr char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Writes one to three bytes, so the code point must lie below 0x10000; Latin-1 bytes and the table
// above stay within that. 0xB0 becomes C2 B0, and 0x20AC becomes E2 82 AC.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80)
        out.push_back(static_cast<char>(c));
    else if (c < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Goes sequence by sequence: the lead byte gives the length and the top bits, and each following
// byte adds six more. E2 82 AC builds up 0x2, 0x82 and then 0x20AC. Empty text is valid.
bool isValidUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size())
    {
        const auto b = static_cast<unsigned char>(text[i]);
        size_t extra = 0;
        char32_t c = 0;
        if (b < 0x80)
        {
            ++i;
            continue;
        }
        // C0 and C1 could only begin overlong two-byte forms; leaving them out here is why the
        // check after the loop has no two-byte case.
        if (b >= 0xC2 && b <= 0xDF)
            extra = 1, c = b & 0x1F;
        else if (b >= 0xE0 && b <= 0xEF)
            extra = 2, c = b & 0x0F;
        else if (b >= 0xF0 && b <= 0xF4)
            extra = 3, c = b & 0x07;
        else
            return false;
        // A sequence cut off by the end of the text is invalid, and the reads below stay in
        // bounds.
        if (i + extra >= text.size())
            return false;
        for (size_t k = 1; k <= extra; ++k)
        {
            const auto n = static_cast<unsigned char>(text[i + k]);
            if ((n & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (n & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        if ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
            (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

bool isControl(char c)
{
    // Where char is signed, bytes from 0x80 up are negative and would pass as below 0x20, turning
    // UTF-8 letters into control characters.
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
}

} // namespace

std::string windowsTextToUtf8(std::string_view bytes)
{
    if (isValidUtf8(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    for (const char ch : bytes)
    {
        const auto b = static_cast<unsigned char>(ch);
        // Outside 0x80 to 0x9F the byte value is already the code point; inside, 0x80 takes entry
        // 0 of the table, 0x20AC.
        appendUtf8(out, b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char32_t{b});
    }
    return out;
}

bool hasControlCharacters(std::string_view text)
{
    for (const char c : text)
        if (isControl(c) && c != '\t' && c != '\r' && c != '\n')
            return true;
    return false;
}

std::string withoutControlCharacters(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
    {
        if (c == '\t' || c == '\r' || c == '\n')
        {
            // A CR LF pair leaves one blank, since the LF finds the one the CR just wrote. Blanks
            // already in the text are copied as they are.
            if (out.empty() || out.back() != ' ')
                out.push_back(' ');
        }
        else if (!isControl(c))
            out.push_back(c);
    }
    return out;
}

std::string csvField(std::string_view text)
{
    std::string clean;
    clean.reserve(text.size());
    for (const char c : text)
        if (!isControl(c) || c == '\r' || c == '\n')
            clean.push_back(c);
    // Decided on the cleaned text, so a blank that comes to the edge once a control character is
    // dropped still gets its quotes.
    const bool quote = clean.find_first_of(",\"\r\n") != std::string::npos ||
                       (!clean.empty() && (clean.front() == ' ' || clean.back() == ' '));
    if (!quote)
        return clean;
    std::string out = "\"";
    for (const char c : clean)
    {
        if (c == '"')
            out.push_back('"');
        out.push_back(c);
    }
    out.push_back('"');
    return out;
}

std::vector<std::vector<std::string>> csvRecords(std::string_view text)
{
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> record;
    std::string field;
    // quoted marks a field that had quotes, inQuotes that the scan is inside them now, and any
    // that the current record has begun. Through any, "a," gives two fields and an empty line
    // gives no record.
    bool quoted = false, inQuotes = false, any = false;
    const auto endField = [&]
    {
        // Blanks inside quotes are data, so only unquoted fields are trimmed.
        if (!quoted)
        {
            const size_t first = field.find_first_not_of(" \t");
            field = first == std::string::npos
                        ? std::string()
                        : field.substr(first, field.find_last_not_of(" \t") - first + 1);
        }
        record.push_back(std::move(field));
        field.clear();
        quoted = false;
    };
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (inQuotes)
        {
            // Commas and line ends are plain data here. Of a doubled quote one is kept and both
            // are passed over; a single one closes the field, so "a""b" reads as a"b.
            if (c != '"')
                field.push_back(c);
            else if (i + 1 < text.size() && text[i + 1] == '"')
                field.push_back(text[++i]);
            else
                inQuotes = false;
            continue;
        }
        // A quote opens a field only when nothing but blanks came before it; in ab"c it is an
        // ordinary character.
        if (c == '"' && field.find_first_not_of(" \t") == std::string::npos)
        {
            field.clear(); // blanks before an opening quote belong to no field
            inQuotes = quoted = any = true;
        }
        else if (c == ',')
        {
            endField();
            any = true;
        }
        else if (c == '\n' || c == '\r')
        {
            // CR LF counts as one line end, and a CR or LF alone ends the record too.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            if (any || !field.empty())
                endField();
            if (!record.empty())
                records.push_back(std::move(record));
            // A moved-from vector has no specified content, so it is emptied before the next
            // record.
            record.clear();
            any = false;
        }
        else if (!quoted)
        {
            field.push_back(c);
            any = true;
        }
    }
    // The last record may lack a line end and is closed here.
    if (any || !field.empty())
        endField();
    if (!record.empty())
        records.push_back(std::move(record));
    return records;
}

bool readBoundedLines(const std::string& path, size_t maxLineBytes, size_t maxLines, BoundedLines& out)
{
    out = {};
    std::string error;
    const FilePtr file = openRegularFile(path, error);
    if (!file)
        return false;
    std::string line;
    bool overLong = false;
    size_t number = 0;
    const auto finish = [&]
    {
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // The CR is gone by now, so only the text is measured. With a limit of 4, "abcd" plus CR
        // passes and "abcde" does not; a flag raised while reading stays raised.
        overLong = overLong || line.size() > maxLineBytes;
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
            line.erase(0, 3);
        if (overLong)
        {
            out.tooLong.push_back(number);
            line.clear();
        }
        // A too long line still adds an empty one, so that index plus 1 remains the line number.
        out.lines.push_back(std::move(line));
        line.clear();
        overLong = false;
    };
    char buffer[65536];
    size_t got = 0;
    bool pending = false;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
    {
        for (size_t i = 0; i < got; ++i)
        {
            // Tested when another byte has arrived, so a file of exactly maxLines lines with a
            // final LF does not set moreLines.
            if (out.lines.size() >= maxLines)
            {
                out.moreLines = true;
                return true;
            }
            const char c = buffer[i];
            if (c == '\n')
            {
                finish();
                pending = false;
                continue;
            }
            pending = true;
            // One byte past the limit is kept, for a CR before the LF; a line that goes on
            // beyond it is too long, and the rest of it is skipped unread.
            if (line.size() <= maxLineBytes)
                line.push_back(c);
            else
                overLong = true;
        }
    }
    // Bytes after the last LF form a line of their own; a final LF adds none.
    if (pending)
    {
        if (out.lines.size() >= maxLines)
            out.moreLines = true;
        else
            finish();
    }
    return true;
}

} // namespace mx::platform
