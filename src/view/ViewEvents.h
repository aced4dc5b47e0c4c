#pragma once
// What the 3D view tells the libraries above it. They join from above (src/app joins them for
// the program and the test sessions); the view never names their code.

#include "core/ObserverList.h"

namespace mx::view
{

struct ViewEvents
{
    // The observer's elevation above point 1 changed (ObserverElevation): measuring looks again
    // for an obstruction on its rubber band.
    mx::core::ObserverList<> observerElevationChanged;
};

ViewEvents& viewEvents();

} // namespace mx::view
