/*
 * Hands out one shared MeasureEvents, built on the first call.
 */
#include "measure/MeasureEvents.h"

namespace mx::measure
{

MeasureEvents& measureEvents()
{
    static MeasureEvents events;
    return events;
}

} // namespace mx::measure
