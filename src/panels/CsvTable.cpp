/*
 * Reads comma-separated text in one pass, character by character, with two flags as its state:
 * whether the position is inside quotes and whether the current field has begun. Rows may differ
 * in length, and a blank line gives a row with one empty field.
 */
#include "panels/CsvTable.h"

#include "platform/Paths.h"
#include "shell/KorvelFiles.h"

#include <fstream>

namespace mx::panels
{

CsvRows parseCsvTable(const std::string& text)
{
    CsvRows rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false, fieldStarted = false;
    auto endField = [&]
    {
        row.push_back(field);
        field.clear();
        fieldStarted = false;
    };
    auto endRow = [&]
    {
        endField();
        rows.push_back(std::move(row));
        row.clear();
    };
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (quoted)
        {
            if (c != '"')
                field += c;
            else if (i + 1 < text.size() && text[i + 1] == '"')
                field += '"', ++i;
            else
                quoted = false;
            continue;
        }
        // A quote opens a quoted field only as its first character; later on it is ordinary text,
        // so 5"x is kept as it is.
        if (c == '"' && !fieldStarted)
            quoted = fieldStarted = true;
        else if (c == ',')
            endField();
        else if (c == '\n' || c == '\r')
        {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            endRow();
        }
        else
        {
            field += c;
            fieldStarted = true;
        }
    }
    // Adds a last row that has no line break: "a," gives "a" and an empty field, while "a\n"
    // leaves nothing to add.
    if (fieldStarted || !field.empty() || !row.empty())
        endRow();
    return rows;
}

bool readCsvTable(const std::string& path, CsvRows& rows, std::string& error)
{
    rows.clear();
    if (!platform::isExistingFile(path) || !std::ifstream(path, std::ios::binary))
    {
        error = "The file " + path + " cannot be read";
        return false;
    }
    rows = parseCsvTable(StringFromFile(path));
    return true;
}

} // namespace mx::panels
