/*
 * Appends text to the open trace file, flushing each time so that lines survive a crash.
 */
#include "shell/Trace.h"

#include "shell/ShellState.h"

#include <cstdio>

namespace mx::shell
{

void trace(const std::string& text)
{
    traceText(text + "\n");
}

void traceText(const std::string& text)
{
    if (!fp_prt)
        return;
    std::fputs(text.c_str(), fp_prt);
    std::fflush(fp_prt);
}

} // namespace mx::shell
