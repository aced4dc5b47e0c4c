#pragma once
// Going to a place: File > "Go to Lat/Lon or East/North" and "Find model shift", Viewport >
// "Mark point" and "From Planora", and File > "Export GCP" with the geocoding help.

#include "core/PanelStruct.h"

#include <optional>

class TFormOv3;

// Asks a place; its project X, Y and the surface height Z (also in M). nullopt on Cancel.
std::optional<TGIS_Point3D> EnterLatLonAlt();

// Binds the commands above to their menu items, with the fly-through and observer commands;
// part of connectViewCommands.
void connectPlaceCommands(TFormOv3& form);
