/*
 * Holds the one shared ShellEvents, made on first use; without droppingWork observers, mayDropWork
 * answers true.
 */
#include "shell/ShellEvents.h"

namespace mx::shell
{

ShellEvents& shellEvents()
{
    static ShellEvents events;
    return events;
}

bool mayDropWork(const std::string& caption)
{
    bool goOn = true;
    shellEvents().droppingWork.notify(caption, goOn);
    return goOn;
}

} // namespace mx::shell
