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
    };
    return h;
}

} // namespace mx::shell
