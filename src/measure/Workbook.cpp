/*
 * Carries a table of text cells between memory and CSV, XML or spreadsheet files, with the
 * lower-cased file extension choosing the format. Exports build their content in memory first and
 * then hand it to the atomic writer or the zip packer. The first row is the header: XML turns it
 * into element names and the spreadsheet keeps it as text, while CSV treats it like any other row.
 * Failures come back through the error string, and an unknown extension is reported as ignored
 * instead of failed.
 */
#include "measure/Workbook.h"

#include "collada/FixedNumber.h"
#include "core/Numbers.h"
#include "measure/MeasurementShapes.h"
#include "panels/CsvTable.h"
#include "platform/AtomicWrite.h"
#include "platform/TextUtil.h"
#include "platform/Zip.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace mx::measure
{

namespace
{

// XML text: the five entities escaped, and the control characters that XML 1.0 cannot carry
// (all below 0x20 but tab, line feed and carriage return) dropped.
std::string xmlText(const std::string& text)
{
    // The cast to unsigned matters: where char is signed, UTF-8 bytes from 0x80 up would be
    // negative, fall below 0x20 and be dropped. Filtering comes before escaping, so the entities
    // are added to text that is already reduced.
    std::string clean;
    clean.reserve(text.size());
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 || c == '\t' || c == '\n' || c == '\r')
            clean += c;
    }
    return mx::collada::xmlEscape(clean);
}

// An XML element name from a column header: letters, digits and "_" kept, other characters
// become "_"; a name that would start with a digit gets "_" in front.
std::string elementName(const std::string& header, size_t column)
{
    std::string name;
    for (const char c : mx::platform::trim(header))
    {
        const auto byte = static_cast<unsigned char>(c);
        // The 0x80 test keeps the result to ASCII even if the locale counts higher bytes as
        // letters. A two-byte UTF-8 letter therefore becomes two underscores, and "Area m2"
        // becomes "Area_m2".
        name += (std::isalnum(byte) && byte < 0x80) || c == '_' ? c : '_';
    }
    // A header with nothing usable gets its position as name, counted from 1: "---" in column
    // index 2 gives "Column3".
    if (name.empty() || std::all_of(name.begin(), name.end(), [](char c) { return c == '_'; }))
        return "Column" + std::to_string(column + 1);
    if (std::isdigit(static_cast<unsigned char>(name.front())))
        name.insert(name.begin(), '_');
    return name;
}

// The spreadsheet's column letters: 0 is "A", 25 "Z", 26 "AA".
std::string columnLetters(size_t column)
{
    std::string letters;
    // These letters have no zero digit, hence the n - 1 in both places. Column 27 starts with n =
    // 28: 27 % 26 = 1 gives "B", then n = 27 / 26 = 1 gives "A" in front, so "AB".
    for (size_t n = column + 1; n > 0; n = (n - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
    return letters;
}

// Text is stored inline in its cell, so the package needs no shared-strings part.
std::string sheetXml(const WorkbookRows& rows)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                      "<sheetData>";
    for (size_t r = 0; r < rows.size(); ++r)
    {
        const std::string rowNumber = std::to_string(r + 1);
        xml += "<row r=\"" + rowNumber + "\">";
        for (size_t c = 0; c < rows[r].size(); ++c)
        {
            // An empty cell can be left out because each written cell carries its own reference:
            // "a", "", "c" in the first row gives A1 and C1.
            const std::string& cell = rows[r][c];
            if (cell.empty())
                continue;
            // Below the header, text that parseNumber accepts is written trimmed as a numeric
            // value; other text keeps its outer spaces through xml:space.
            const std::string ref = columnLetters(c) + rowNumber;
            // The header row stays text even where a header reads as a number.
            if (r > 0 && mx::core::parseNumber(mx::platform::trim(cell)))
                xml += "<c r=\"" + ref + "\"><v>" + mx::platform::trim(cell) + "</v></c>";
            else
                xml += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + xmlText(cell) +
                       "</t></is></c>";
        }
        xml += "</row>";
    }
    return xml + "</sheetData></worksheet>\n";
}

// The part names here must match the entry names in writeWorkbookXlsx, with a leading slash added.
const char* kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "</Types>\n";

// The entry point of the package: the target is relative to the zip's root and leads to the
// workbook part.
const char* kPackageRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
    "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>\n";

// The sheet's r:id must equal the Id in kWorkbookRels; that link is how the sheet's file is found.
const char* kWorkbook = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                        "<sheets><sheet name=\"Sheet 1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>\n";

// The target is relative to the workbook's folder, so it resolves to xl/worksheets/sheet1.xml.
const char* kWorkbookRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" "
    "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
    "Target=\"worksheets/sheet1.xml\"/></Relationships>\n";

// Includes the dot, so "Roof.XLSX" gives ".xlsx". A path without an extension gives an empty
// string, which import and export both ignore.
std::string extensionOf(const std::string& path)
{
    return mx::platform::toLowerAscii(std::filesystem::path(path).extension().string());
}

} // namespace

bool readWorkbookCsv(const std::string& path, WorkbookRows& rows, std::string& error)
{
    return mx::panels::readCsvTable(path, rows, error);
}

std::string workbookCsv(const WorkbookRows& rows)
{
    std::string text;
    for (const auto& row : rows)
    {
        for (size_t c = 0; c < row.size(); ++c)
        {
            if (c > 0)
                text += ',';
            const std::string& cell = row[c];
            // Only a comma, a quote or a line break forces quoting. Inner quotes are doubled, so
            // the cell 5" pipe, new becomes "5"" pipe, new".
            if (cell.find_first_of(",\"\r\n") == std::string::npos)
            {
                text += cell;
                continue;
            }
            text += '"';
            for (const char ch : cell)
                text += ch == '"' ? std::string("\"\"") : std::string(1, ch);
            text += '"';
        }
        text += "\r\n";
    }
    return text;
}

std::string workbookXml(const WorkbookRows& rows)
{
    std::vector<std::string> names;
    size_t columns = 0;
    // Names are made for the widest row, not just the header's width, so names[c] below stays in
    // range for every row. Columns past the header are named by position.
    for (const auto& row : rows)
        columns = std::max(columns, row.size());
    for (size_t c = 0; c < columns; ++c)
        names.push_back(elementName(!rows.empty() && c < rows[0].size() ? rows[0][c] : std::string(), c));

    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AA>\n";
    // Starts at 1 because the header row has gone into the names. With no data rows the result is
    // just the empty root element.
    for (size_t r = 1; r < rows.size(); ++r)
    {
        xml += "  <BB>";
        // An empty cell still writes its element, whereas a short row simply ends early.
        for (size_t c = 0; c < rows[r].size(); ++c)
            xml += "<" + names[c] + ">" + xmlText(rows[r][c]) + "</" + names[c] + ">";
        xml += "</BB>\n";
    }
    return xml + "</AA>\n";
}

bool writeWorkbookXlsx(const std::string& path, const WorkbookRows& rows, std::string& error)
{
    const auto entry = [](const char* name, std::string content)
    {
        mx::platform::ZipEntry e;
        e.name = name;
        e.content = std::move(content);
        return e;
    };
    // The relationship and content-type texts refer to these paths, so renaming an entry means
    // changing those constants too.
    const std::vector<mx::platform::ZipEntry> entries = {
        entry("[Content_Types].xml", kContentTypes),
        entry("_rels/.rels", kPackageRels),
        entry("xl/workbook.xml", kWorkbook),
        entry("xl/_rels/workbook.xml.rels", kWorkbookRels),
        entry("xl/worksheets/sheet1.xml", sheetXml(rows)),
    };
    return mx::platform::packZip(path, entries, error);
}

// For an unknown extension neither rows nor error is touched, so callers must tell Ignored from
// Failed before showing the error.
WorkbookFile importWorkbook(const std::string& path, WorkbookRows& rows, std::string& error)
{
    const std::string extension = extensionOf(path);
    bool read = false;
    if (extension == ".csv")
        read = readWorkbookCsv(path, rows, error);
    else if (extension == ".xml")
        read = readWorkbookXml(path, rows, error);
    else if (extension == ".xls" || extension == ".xlsx")
        read = readWorkbookXlsx(path, rows, error);
    else
        return WorkbookFile::Ignored;
    return read ? WorkbookFile::Done : WorkbookFile::Failed;
}

// Shapes are built from the file globalCsv, not from rows; the other formats write rows and do not
// use globalCsv.
WorkbookFile exportWorkbook(const WorkbookRows& rows, const std::string& target, const std::string& globalCsv,
                            std::string& error)
{
    const std::string extension = extensionOf(target);
    bool written = false;
    if (extension == ".shp")
        written = writeShapesFromMeasurementCsv(globalCsv, target, error);
    else if (extension == ".csv")
        written = mx::platform::writeAtomically(target, workbookCsv(rows), error);
    else if (extension == ".xml")
        written = mx::platform::writeAtomically(target, workbookXml(rows), error);
    else if (extension == ".xls" || extension == ".xlsx")
        written = writeWorkbookXlsx(target, rows, error);
    else
        return WorkbookFile::Ignored;
    return written ? WorkbookFile::Done : WorkbookFile::Failed;
}

} // namespace mx::measure
