#pragma once
// One line of comma-separated text: fields may stand in double quotes (then holding commas and
// doubled quotes, each standing for one quote), and a field is written in quotes where it needs
// them.

#include <string>
#include <string_view>
#include <vector>

namespace mx::platform
{

// The fields of one CSV line; a quoted field loses its quotes. A line end at its end is dropped.
std::vector<std::string> splitCsvLine(std::string_view line);

// The field as written into a CSV line: in double quotes, its quotes doubled, when it holds a
// comma, a quote or a line break; as it is otherwise.
std::string csvField(std::string_view field);

// The fields joined into one line (without a line end).
std::string csvLine(const std::vector<std::string>& fields);

} // namespace mx::platform
