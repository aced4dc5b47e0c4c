#pragma once
// The measurements workbook's table as text: loaded from a CSV listing, and exported as CSV,
// XML, an Office Open XML spreadsheet or, from the listing's own CSV file, a shapefile.

#include <string>
#include <vector>

namespace mx::measure
{

// The cells of the workbook grid, row by row; row 0 is the header row.
using WorkbookRows = std::vector<std::vector<std::string>>;

// What an import or export did with its file.
enum class WorkbookFile
{
    Done,
    Ignored, // an extension the workbook does not read or write: nothing done
    Failed,
};

// The rows of a CSV file split at ","; a field that begins with a double quote runs to its closing
// quote and may hold commas and doubled quotes. False, with error set, when the file cannot be read.
bool readWorkbookCsv(const std::string& path, WorkbookRows& rows, std::string& error);

// The rows of an XML file as workbookXml writes it: the element names of the first record are the
// header. False, with error set, when it cannot be read or is no such file.
bool readWorkbookXml(const std::string& path, WorkbookRows& rows, std::string& error);

// The rows of the first sheet of an Office Open XML workbook (texts, shared texts and numbers).
// False, with error set, when it cannot be read.
bool readWorkbookXlsx(const std::string& path, WorkbookRows& rows, std::string& error);

// Reads the rows of the file by its extension (any case): ".csv", ".xml", ".xls" or ".xlsx" (an
// Office Open XML workbook); anything else is ignored. Failed, with error set, when it cannot be read.
WorkbookFile importWorkbook(const std::string& path, WorkbookRows& rows, std::string& error);

// The rows as CSV: cells joined by ",", a cell holding a comma, a quote or a line break quoted
// (inner quotes doubled), lines ending in CR LF.
std::string workbookCsv(const WorkbookRows& rows);

// The rows as XML: the list element "AA" holds one record element "BB" per row after the header,
// each cell an element named after its column's header (letters, digits and "_"; "Column" and the
// column number when the header gives no name). Texts are escaped.
std::string workbookXml(const WorkbookRows& rows);

// Writes the rows as an Office Open XML workbook with one sheet "Sheet 1": cells that read whole
// as numbers are numbers, the others texts. False, with error set, when it cannot be written;
// the old file is then unchanged.
bool writeWorkbookXlsx(const std::string& path, const WorkbookRows& rows, std::string& error);

// Exports the rows to target by its extension (any case): ".csv", ".xml", ".xls" and ".xlsx"
// (both the Office Open XML workbook) from the rows; ".shp" the shapefile of the listing's
// own file globalCsv, written as every vector file is (writeShapesFromMeasurementCsv; edits in
// the grid are not in it); anything else is ignored. Every file is written under a temporary name
// and moved into place. Failed, with error set, on failure.
WorkbookFile exportWorkbook(const WorkbookRows& rows, const std::string& target, const std::string& globalCsv,
                            std::string& error);

} // namespace mx::measure
