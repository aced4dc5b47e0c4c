#pragma once
// Comma-separated tables as the list window loads them: fields separated by commas; a field that
// begins with a double quote runs to its closing quote and may hold commas, line breaks and
// doubled quotes (each standing for one quote).

#include <string>
#include <vector>

namespace mx::panels
{

using CsvRows = std::vector<std::vector<std::string>>;

// The rows of a CSV text (LF or CR LF line ends; a last line break adds no row).
CsvRows parseCsvTable(const std::string& text);

// The rows of a CSV file (UTF-8, UTF-16 with a byte-order mark, or 8-bit Windows text). False,
// with error set, when it cannot be read.
bool readCsvTable(const std::string& path, CsvRows& rows, std::string& error);

} // namespace mx::panels
