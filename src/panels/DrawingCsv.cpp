/*
 * Holds the parsing rules of the drawing CSV: how a line is classed, split into fields and turned
 * into numbers, colours or page settings. drawingLineKind looks at the first characters, so a line
 * has to go through trimDrawingLine first; '@' lines suit applyMetaLine, and data lines are split
 * by CSVU_SplitCSV before drawingRowKind counts their fields. Numbers that cannot be read become 0
 * instead of raising an error.
 */
#include "panels/DrawingCsv.h"

#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/KorvelFiles.h"

#include <cctype>
#include <charconv>
#include <fstream>

namespace
{

size_t skipBlanks(const std::string& text)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    return at;
}

} // namespace

bool CSVU_SW(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && mx::platform::equalsNoCase(text.substr(0, prefix.size()), prefix);
}

void CSVU_SplitCSV(const std::string& line, std::vector<std::string>& list)
{
    list.clear();
    std::string field;
    // Commas inside brackets do not split, so "RGB(255,128,0)" stays one field and the field
    // counts in drawingRowKind hold. A stray closing bracket is ignored.
    int depth = 0;
    for (const char c : line)
    {
        if (c == '(')
            ++depth;
        else if (c == ')' && depth > 0)
            --depth;
        if (c == ',' && depth == 0)
        {
            list.push_back(mx::platform::trim(field));
            field.clear();
        }
        else
            field += c;
    }
    // Only an empty last field is dropped: "1,2," gives two fields, "1,,2" three.
    const std::string last = mx::platform::trim(field);
    if (!last.empty())
        list.push_back(last);
}

double CSVU_D(const std::string& field)
{
    size_t at = skipBlanks(field);
    // std::from_chars accepts no leading plus sign, so it is skipped here. It ignores the locale,
    // the decimal sign being a point, and stops at the first character that does not fit: "12.5mm"
    // gives 12.5.
    if (at < field.size() && field[at] == '+')
        ++at;
    double value = 0;
    const auto result = std::from_chars(field.data() + at, field.data() + field.size(), value);
    return result.ec == std::errc() ? value : 0.0;
}

int CSVU_I(const std::string& field)
{
    size_t at = skipBlanks(field);
    if (at < field.size() && field[at] == '+')
        ++at;
    int value = 0;
    const auto result = std::from_chars(field.data() + at, field.data() + field.size(), value);
    // A number too large for int gives 0, and "3.7" gives 3.
    return result.ec == std::errc() ? value : 0;
}

bool CSVU_IsInt(const std::string& field)
{
    if (field.empty())
        return false;
    const size_t start = (field[0] == '+' || field[0] == '-') ? 1 : 0;
    for (size_t i = start; i < field.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(field[i])))
            return false;
    return true;
}

bool IsRGBToken(const std::string& field)
{
    return CSVU_SW(field, "RGB(") || CSVU_IsInt(field);
}

long CSVU_ParseRGB(const std::string& field)
{
    // A plain integer is taken as a colour already packed.
    if (!CSVU_SW(field, "RGB("))
        return CSVU_IsInt(field) ? CSVU_I(field) : 0;
    std::vector<std::string> parts;
    // Cuts the four characters of "RGB(" and the closing bracket, leaving "255,128,0".
    CSVU_SplitCSV(field.substr(4, field.size() - 5), parts);
    if (parts.size() != 3)
        return 0;
    // Red is the lowest byte: 255, 128, 0 gives 255 + 32768 + 0 = 33023.
    return CSVU_I(parts[0]) + 256L * CSVU_I(parts[1]) + 65536L * CSVU_I(parts[2]);
}

namespace mx::panels
{

std::string trimDrawingLine(const std::string& line)
{
    size_t start = 0, end = line.size();
    // Compared as unsigned char because UTF-8 bytes from 128 up would be negative in a signed char
    // and be trimmed as blanks. Carriage returns and tabs go too.
    while (start < end && static_cast<unsigned char>(line[start]) <= ' ')
        ++start;
    while (end > start && static_cast<unsigned char>(line[end - 1]) <= ' ')
        --end;
    return line.substr(start, end - start);
}

DrawingLine drawingLineKind(const std::string& trimmed)
{
    if (trimmed.empty())
        return DrawingLine::Blank;
    if (trimmed[0] == '@')
        return DrawingLine::Meta;
    if (trimmed[0] == '#' || trimmed.rfind("//", 0) == 0)
        return DrawingLine::Comment;
    return DrawingLine::Data;
}

DrawingRow drawingRowKind(const std::vector<std::string>& fields)
{
    // Seven fields are enough for a polygon, but six need a colour in the last one. Six without a
    // colour count as a dimension, like four or five.
    if (fields.size() >= 7 || (fields.size() == 6 && IsRGBToken(fields[5])))
        return DrawingRow::Polygon;
    return fields.size() >= 4 ? DrawingRow::Dimension : DrawingRow::Ignored;
}

void applyMetaLine(const std::string& trimmed, CSVU_Meta& meta)
{
    // The line must still begin with its '@', which is cut here. One line may hold several
    // settings, as in "@page=A3, dim_dec=1". Settings not named keep their value in meta, as do
    // unknown keys and page sizes.
    std::vector<std::string> fields;
    CSVU_SplitCSV(trimmed.substr(1), fields);
    for (const std::string& field : fields)
    {
        const auto equals = field.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = platform::toLowerAscii(platform::trim(field.substr(0, equals)));
        const std::string value = platform::trim(field.substr(equals + 1));
        if (key == "page")
        {
            const std::string page = platform::toUpperAscii(value);
            if (page == "A4")
                meta.pageWmm = 297, meta.pageHmm = 210;
            else if (page == "A3")
                meta.pageWmm = 420, meta.pageHmm = 297;
            else if (page == "A2")
                meta.pageWmm = 594, meta.pageHmm = 420;
        }
        else if (key == "rotate_deg")
            meta.rotateDeg = CSVU_D(value);
        else if (key == "margin_mm")
            meta.margin = CSVU_D(value);
        else if (key == "dim_offset_mm")
            meta.dimOffsetMm = CSVU_D(value);
        else if (key == "dim_factor")
            meta.dimFactor = CSVU_D(value);
        else if (key == "dim_dec")
            meta.dimDec = CSVU_I(value);
        else if (key == "interactive")
            meta.interactive = CSVU_I(value);
    }
}

bool readDrawingLines(const std::string& path, std::vector<std::string>& lines, std::string& error)
{
    lines.clear();
    // lines was cleared before this test, so the caller gets an empty list on failure.
    if (!platform::isExistingFile(path) || !std::ifstream(path, std::ios::binary))
    {
        error = "The drawing file " + path + " cannot be read";
        return false;
    }
    const std::string text = StringFromFile(path);
    size_t start = 0;
    while (start < text.size())
    {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return true;
}

} // namespace mx::panels
