/*
 * Holds the program's one ViewEvents, made at the first call.
 */
#include "view/ViewEvents.h"

namespace mx::view
{

ViewEvents& viewEvents()
{
    static ViewEvents events;
    return events;
}

} // namespace mx::view
