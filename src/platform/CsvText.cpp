/*
 * Reads and writes one CSV line at a time: splitCsvLine walks the text once with two flags for the
 * quoting state, while csvLine joins what csvField returns for each field.
 */
#include "platform/CsvText.h"

namespace mx::platform
{

std::vector<std::string> splitCsvLine(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false, wasQuoted = false;
    for (std::size_t i = 0; i < line.size(); ++i)
    {
        const char c = line[i];
        if (quoted)
        {
            if (c != '"')
                field += c;
            else if (i + 1 < line.size() && line[i + 1] == '"')
            {
                field += '"';
                ++i;
            }
            else
                quoted = false;
        }
        else if (c == '"' && !wasQuoted && field.find_first_not_of(" \t") == std::string::npos)
        {
            // A quote opens a field only at its start (blanks before it aside).
            field.clear();
            // wasQuoted stays set until the next comma, so a later quote in the same field is
            // plain text: "a"b" gives ab".
            quoted = wasQuoted = true;
        }
        else if (c == ',')
        {
            fields.push_back(std::move(field));
            // A moved-from string has no specified content, so it is emptied before reuse.
            field.clear();
            wasQuoted = false;
        }
        else
            field += c;
    }
    // The last field has no comma behind it, so it is added here; an empty line gives one empty
    // field and "a," gives two.
    fields.push_back(std::move(field));
    return fields;
}

std::string csvField(std::string_view field)
{
    if (field.find_first_of(",\"\r\n") == std::string_view::npos)
        return std::string(field);
    std::string out = "\"";
    for (const char c : field)
    {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
    return out;
}

std::string csvLine(const std::vector<std::string>& fields)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
    {
        if (i)
            line += ',';
        line += csvField(fields[i]);
    }
    return line;
}

} // namespace mx::platform
