/*
 * Keeps the replaceable calls in one static object; endProcess closes the logs before the exit
 * hook, because the default std::_Exit need not flush open streams.
 */
#include "shell/ShellHooks.h"

#include "shell/ModelState.h"
#include "shell/ShellState.h"

#include <cstdio>
#include <cstdlib>

namespace mx::shell
{

ShellHooks& hooks()
{
    static ShellHooks h{
        .exitProcess = [](int code) { std::_Exit(code); },
        .openStartupModel = nullptr,
        .appMessage = nullptr,
        .showListing = nullptr,
    };
    return h;
}

void closeRunFiles()
{
    if (fp_prt)
        std::fclose(fp_prt);
    // Null makes a second call skip fclose on a closed stream.
    fp_prt = nullptr;
    closeComprehensiveLog();
}

void endProcess(int code)
{
    closeRunFiles();
    hooks().exitProcess(code);
}

bool showCsvListing(const CsvListing& listing)
{
    if (!hooks().showListing)
        return false;
    hooks().showListing(listing);
    return true;
}

} // namespace mx::shell
