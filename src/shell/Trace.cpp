#include "shell/Trace.h"

#include "shell/ShellGlobals.h"

#include <cstdio>

namespace mx::shell
{

void trace(const std::string& text)
{
    if (!fp_prt)
        return;
    std::fprintf(fp_prt, "%s\n", text.c_str());
    std::fflush(fp_prt);
}

} // namespace mx::shell
