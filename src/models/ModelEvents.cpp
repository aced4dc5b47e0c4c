/*
 * Holds the one ModelEvents shared by all callers, created on first use.
 */
#include "models/ModelEvents.h"

namespace mx::models
{

ModelEvents& modelEvents()
{
    static ModelEvents events;
    return events;
}

} // namespace mx::models
