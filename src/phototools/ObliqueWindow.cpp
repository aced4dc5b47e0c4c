/*
 * Accepts the searched point and leaves the program's state unchanged.
 */
#include "phototools/ObliqueWindow.h"

void StretchOblique(const TGIS_Point3D& /*point*/) {}
