// Reading tables into the workbook: its own XML export and Office Open XML spreadsheets.
#include "measure/Workbook.h"

#include "platform/FolderTree.h"
#include "platform/LineReader.h"
#include "platform/Paths.h"
#include "platform/Zip.h"

#include <QByteArray>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace mx::measure
{

namespace
{

// The largest table read: a workbook of measurements holds some thousand rows.
constexpr std::size_t kMaxWorkbookFileBytes = std::size_t(256) << 20;

// Loads the whole file into bytes for the two readers below. On failure bytes stays untouched, and
// error joins the path to the reason the platform call gave.
bool readXmlFile(const std::string& path, QByteArray& bytes, std::string& error)
{
    std::string text, why;
    if (!mx::platform::readRegularFile(path, kMaxWorkbookFileBytes, text, why))
    {
        error = "Could not read " + path + ": it " + why;
        return false;
    }
    bytes = QByteArray::fromStdString(text);
    return true;
}

// The column of a cell reference such as "AB12" (from 0); -1 when it names none.
int columnOfReference(const QString& reference)
{
    int column = 0, letters = 0;
    for (const QChar c : reference)
    {
        if (c < 'A' || c > 'Z')
            break;
        // Letters are base-26 digits running from 1 to 26, so the sum is one too high for a column
        // counted from 0: "AB12" gives 1 * 26 + 2 = 28, returned as 27.
        column = column * 26 + (c.unicode() - 'A' + 1);
        // A fourth letter gives up, which also keeps the int from overflowing. "ZZZ" still passes
        // as 18277, and the column limit in sheetRows drops it.
        if (++letters > 3)
            return -1;
    }
    return letters == 0 ? -1 : column - 1;
}

// The shared texts in file order, since cells refer to them by position. One entry may be split
// over several "t" runs, which are joined; an entry without text is still pushed, or all later
// positions would shift.
std::vector<std::string> sharedStrings(const QByteArray& xml)
{
    std::vector<std::string> strings;
    QXmlStreamReader reader(xml);
    std::string current;
    while (!reader.atEnd())
    {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"si")
            current.clear();
        else if (reader.isStartElement() && reader.name() == u"t")
            current += reader.readElementText().toStdString();
        else if (reader.isEndElement() && reader.name() == u"si")
            strings.push_back(current);
    }
    return strings;
}

// Reads the sheet's rows; a cell lands in the column its reference names (at most 16384).
bool sheetRows(const QByteArray& xml, const std::vector<std::string>& shared, WorkbookRows& rows,
               std::string& error)
{
    QXmlStreamReader reader(xml);
    std::string type, value;
    int column = 0;
    while (!reader.atEnd())
    {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"row")
            rows.emplace_back();
        else if (reader.isStartElement() && reader.name() == u"c")
        {
            type = reader.attributes().value("t").toString().toStdString();
            const int named = columnOfReference(reader.attributes().value("r").toString());
            // A cell without a usable reference goes right after the last one stored in its row.
            column = named >= 0 ? named : (rows.empty() ? 0 : static_cast<int>(rows.back().size()));
            value.clear();
        }
        else if (reader.isStartElement() && (reader.name() == u"v" || reader.name() == u"t"))
            value += reader.readElementText().toStdString();
        else if (reader.isEndElement() && reader.name() == u"c" && !rows.empty() && column < 16384)
        {
            // Type "s" means the value is a position in the shared texts, not the text itself; a
            // position past their end gives an empty cell.
            if (type == "s")
            {
                const auto index = static_cast<size_t>(std::max(0, std::atoi(value.c_str())));
                value = index < shared.size() ? shared[index] : std::string();
            }
            auto& row = rows.back();
            // Skipped columns become empty cells: "D5" after a single stored cell is column 3, so
            // the row grows to 4 with columns 1 and 2 empty. Rows may therefore differ in length.
            if (row.size() <= static_cast<size_t>(column))
                row.resize(static_cast<size_t>(column) + 1);
            row[static_cast<size_t>(column)] = value;
        }
    }
    // A parse error also ends the loop, so it can only be told from a normal end here; the rows
    // read before it stay in rows.
    if (reader.hasError())
    {
        error = "The spreadsheet is damaged: " + reader.errorString().toStdString();
        return false;
    }
    return true;
}

} // namespace

// Works by nesting depth: 1 is the list, 2 a record, 3 a cell. Element names at the first two
// levels are not checked.
bool readWorkbookXml(const std::string& path, WorkbookRows& rows, std::string& error)
{
    QByteArray bytes;
    if (!readXmlFile(path, bytes, error))
        return false;
    // Row 0 is reserved for the header before any record is seen, so a list without records yields
    // one empty row.
    rows.assign(1, {});
    QXmlStreamReader reader(bytes);
    int depth = 0;
    while (!reader.atEnd())
    {
        reader.readNext();
        if (reader.isStartElement())
        {
            ++depth;
            if (depth == 2)
                rows.emplace_back();
            else if (depth == 3)
            {
                // Two rows mean the first record is being read, the only one that names columns.
                // Later records are matched by position alone. The name must be taken before
                // readElementText moves the reader on.
                if (rows.size() == 2)
                    rows.front().push_back(reader.name().toString().toStdString());
                rows.back().push_back(
                    reader.readElementText(QXmlStreamReader::IncludeChildElements).toStdString());
                --depth; // readElementText consumed the end element
            }
        }
        else if (reader.isEndElement())
            --depth;
    }
    if (reader.hasError())
    {
        error = path + " is no table: " + reader.errorString().toStdString();
        return false;
    }
    return true;
}

// Unpacks the archive into a temporary folder, parses the sheet from there and removes the folder
// whether or not reading worked. If unpacking fails, rows keeps its old content.
bool readWorkbookXlsx(const std::string& path, WorkbookRows& rows, std::string& error)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const std::string folder =
        mx::platform::makeUniqueFolder(fs::temp_directory_path(ec).string() + "/", "xlsx", error);
    if (folder.empty())
        return false;
    bool read = mx::platform::unpackZip(path, folder, error);
    if (read)
    {
        QByteArray sheet, strings;
        read = readXmlFile(folder + "xl/worksheets/sheet1.xml", sheet, error);
        std::string ignored;
        // The shared texts are optional: without them, or when they cannot be read, the list is
        // empty and the sheet is still parsed.
        if (read && fs::exists(folder + "xl/sharedStrings.xml", ec))
            readXmlFile(folder + "xl/sharedStrings.xml", strings, ignored);
        rows.clear();
        read = read && sheetRows(sheet, sharedStrings(strings), rows, error);
    }
    std::string ignored;
    // A failed removal reports into its own string, so it neither changes the result nor
    // overwrites the reason in error.
    mx::platform::removeTree(folder, ignored);
    return read;
}

} // namespace mx::measure
