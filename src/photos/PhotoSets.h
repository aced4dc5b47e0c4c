#pragma once
// The oblique footprint sets of the open model, as far as opening a model asks for them. Reading
// the footprint shapefiles themselves is not part of this library yet: the call reports no
// photos, so a model opens as one without oblique photos. (The facade containers:
// photos/FacadeContainers.h.)

#include "photos/FacadeContainers.h"

// The footprint list SLANTORSLANTORTXT: returns the number of oblique images of its footprint
// files, 0 (and nothing changed) when the list file does not exist.
int AnalyzeExtentOfslantorSlantor();
