#pragma once
// The photo look-ups of a click in the 3D view: Alt+click shows the best oblique or drone photo
// of the clicked point, Ctrl+click lists the oblique photos that see it and counts them. Both
// act only while the open model has oblique photos or drone photo positions.

#include "core/PanelStruct.h"

#include <string>
#include <vector>

namespace mx::phototools
{

// The clicked project point brought back to the model's size before any scaling, about the
// model's centre: (p - shift) / scale + shift on each axis; M = 0.
TGIS_Point3D photoPointOf(const double project[3], const double shift[3], double scale);

// The engine status text of a visibility count: "%.2lf %.2lf %.2lf " with the point, then
// " Visible from <lines - 1> Cameras out of <obliques>".
std::string visibilityText(const TGIS_Point3D& point, int listLines, int obliques);

// Alt+click at a project point: sets ForOBLIpoint and shows its best photo. False, and nothing
// done, while the model has no oblique photos and no drone photo positions.
bool obliqueLookupAt(const double project[3]);

// Ctrl+click at a project point: sets ForOBLIpoint, writes the list of photos that see it to
// KORVEL_T + "txt.txt", opens that file and shows the count in the engine's status strip.
// False, and nothing done, while the model has no oblique photos and no drone photo positions.
bool visibilityCountAt(const double project[3]);

} // namespace mx::phototools
