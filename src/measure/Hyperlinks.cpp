/*
 * Keeps the link lists of all billboards in one text file, a line for each list. Reading splits
 * the lines into fields and takes the first line whose leading field matches the id. Saving loads
 * the whole file, drops that line, appends the new record and replaces the file atomically; the
 * lines of other billboards pass through as text and are not quoted anew. Nothing is cached
 * between calls, so each read sees the file as it is on disk. The list box functions at the end
 * apply the same steps to the current model's file.
 */
#include "measure/Hyperlinks.h"

#include "platform/AtomicWrite.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/ModelState.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

namespace mx::measure
{

namespace
{

bool isFieldBreak(char c)
{
    return c == ',' || c == ' ';
}

// Reads the whole links file into lines. A missing file gives no lines; one that exists but
// cannot be read is a failure, so that a save never drops the other billboards' lists.
bool readLines(const std::string& file, std::vector<std::string>& lines, std::string& error)
{
    lines.clear();
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return true;
    // Within the bounds of the text reader: a links file that comes with a model may be anything.
    // The file is written back with LF line ends.
    std::string why;
    if (!mx::platform::readTextLines(file, lines, why))
    {
        error = "Could not read\n" + file + "\nIt " + why;
        return false;
    }
    return true;
}

// A blank line has no fields, so emptiness is tested before front() is used.
bool lineIsFor(const std::string& line, const std::string& id)
{
    const std::vector<std::string> fields = splitLinkFields(line);
    return !fields.empty() && mx::platform::equalsNoCase(fields.front(), id);
}

} // namespace

// Takes one field per turn of the loop. For example, a b,"c d" gives the three fields a, b and c
// d, while a,,b gives a, an empty field and b.
std::vector<std::string> splitLinkFields(const std::string& line)
{
    std::string text = line;
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    // A line of nothing but blanks has no fields at all, rather than one empty field.
    if (i == text.size())
        return fields;
    for (;;)
    {
        std::string field;
        if (i < text.size() && text[i] == '"')
        {
            ++i;
            while (i < text.size())
            {
                if (text[i] == '"')
                {
                    // Inside quotes a doubled quote stands for one character and does not close
                    // the field. A field whose quote is never closed runs to the end of the line.
                    if (i + 1 < text.size() && text[i + 1] == '"')
                    {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += text[i++];
            }
            // Text after the closing quote up to the next break belongs to the same field.
            while (i < text.size() && !isFieldBreak(text[i]))
                field += text[i++];
        }
        else
        {
            while (i < text.size() && !isFieldBreak(text[i]))
                field += text[i++];
        }
        fields.push_back(field);
        // Blanks around a comma and runs of blanks make one break.
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (i < text.size() && text[i] == ',')
        {
            ++i;
            while (i < text.size() && text[i] == ' ')
                ++i;
            if (i == text.size())
            {
                fields.emplace_back(); // "a," ends with an empty field
                break;
            }
        }
        if (i >= text.size())
            break;
    }
    return fields;
}

// The counterpart of splitLinkFields: my file.pdf is written as "my file.pdf" and read back as one
// field. An empty field is written as a pair of quotes.
std::string quoteLinkField(const std::string& field)
{
    if (!field.empty() && field.find_first_of(" ,\"") == std::string::npos)
        return field;
    std::string quoted = "\"";
    for (const char c : field)
    {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::vector<std::string> readLinks(const std::string& file, const std::string& id)
{
    std::vector<std::string> lines;
    std::string error;
    if (!readLines(file, lines, error))
        return {};
    for (const std::string& line : lines)
    {
        std::vector<std::string> fields = splitLinkFields(line);
        // The id itself is left out of the result; a line that holds nothing but the id gives an
        // empty list.
        if (!fields.empty() && mx::platform::equalsNoCase(fields.front(), id))
            return {fields.begin() + 1, fields.end()};
    }
    return {};
}

bool saveLinks(const std::string& file, const std::string& id, const std::vector<std::string>& links,
               std::string& error)
{
    std::vector<std::string> lines;
    if (!readLines(file, lines, error))
        return false;
    for (auto it = lines.begin(); it != lines.end(); ++it)
    {
        if (lineIsFor(*it, id))
        {
            // erase makes the iterator invalid, so the loop has to end here.
            lines.erase(it);
            break;
        }
    }
    // With no links the record is the id alone, so the billboard keeps a line in the file.
    std::string record = quoteLinkField(id);
    for (const std::string& link : links)
        record += "," + quoteLinkField(link);
    lines.push_back(record);

    std::ostringstream text;
    for (const std::string& line : lines)
        text << line << '\n';
    // A bare file name has no parent folder, and then there is nothing to create.
    const std::filesystem::path folder = std::filesystem::path(file).parent_path();
    if (!folder.empty() && !mx::platform::createFolders(folder.string(), error))
        return false;
    return mx::platform::writeAtomically(file, text.str(), error);
}

int appendNewLinks(std::vector<std::string>& list, const std::vector<std::string>& chosen)
{
    int added = 0;
    for (const std::string& path : chosen)
    {
        // The search covers paths added earlier in this loop, so one that is chosen twice goes in
        // once.
        if (std::find(list.begin(), list.end(), path) != list.end())
            continue;
        list.push_back(path);
        ++added;
    }
    return added;
}

std::string hyperlinksFile()
{
    // No separator is inserted, so MEASUREMENTSFOLDER must already end with one.
    return MEASUREMENTSFOLDER + "Hyperlinks.csv";
}

void PopulateListBox(const std::string& TheSymbolName, std::vector<std::string>& ListBox1)
{
    const std::vector<std::string> links = readLinks(hyperlinksFile(), TheSymbolName);
    // Entries already in the list box are neither removed nor compared; filling the same list
    // twice shows its paths twice.
    ListBox1.insert(ListBox1.end(), links.begin(), links.end());
}

bool SaveListBoxPopulation(const std::string& TheSymbolName, const std::vector<std::string>& ListBox1,
                           std::string& error)
{
    return saveLinks(hyperlinksFile(), TheSymbolName, ListBox1, error);
}

} // namespace mx::measure
