#pragma once
// What measuring tells the libraries above it (the photo tools). They join from above in their
// connect...Commands; measuring never names their code.

#include "core/ObserverList.h"

#include <string>

namespace mx::measure
{

struct MeasureEvents
{
    // A picked measure item names an existing photo file (a facade line; Facade1X .. Facade2Z
    // hold its ends): the photo window shows that photo.
    mx::core::ObserverList<const std::string&> facadeLinePicked;
};

MeasureEvents& measureEvents();

} // namespace mx::measure
