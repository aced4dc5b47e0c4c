#include "shell/ShellHooks.h"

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

bool showCsvListing(const CsvListing& listing)
{
    if (!hooks().showListing)
        return false;
    hooks().showListing(listing);
    return true;
}

} // namespace mx::shell
