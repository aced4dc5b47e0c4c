#include "shell/ShellEvents.h"

namespace mx::shell
{

ShellEvents& shellEvents()
{
    static ShellEvents events;
    return events;
}

} // namespace mx::shell
