#pragma once
// Lines for the trace file of the run (fp_prt); nothing is written while it is not open.

#include <string>

namespace mx::shell
{

// Writes text and a line end to the trace file and flushes it.
void trace(const std::string& text);
// Writes text as given (its own line ends included) and flushes it.
void traceText(const std::string& text);

} // namespace mx::shell
