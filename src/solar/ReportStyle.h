#pragma once
// The style sheet of the HTML analysis report: row grades, the table, the summary box and the
// decorative classes of the explanation pages.

#include <string>

namespace mx::solar
{

void WriteHTMLStyles(std::string& out);

} // namespace mx::solar
