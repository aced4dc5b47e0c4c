#pragma once
// What the panel code draws into the scene besides the panels: the text labels above the panels
// (engine billboards) and the sphere markers of the corner snap. Each carries an id of its own
// kind, so the panel code removes exactly what it made and the user's measurements, billboards
// and markers stay.

#include "core/PanelStruct.h"

#include <string>

namespace mx::panels
{

constexpr const char* kLabelIdPrefix = "panel label ";   // + the label text
constexpr const char* kSnapMarkerPrefix = "panel snap "; // + a running number
constexpr double kLabelHeight_m = 0.5;

// Draws text in the colour rgb (0..1 each) as a picture and adds it to the engine as a billboard
// standing at pivot with a line to position (both local coordinates), 0.5 m tall. Nonzero when
// added. The billboard's id is kLabelIdPrefix + text.
int makePanelLabel(const double position[3], const double pivot[3], const std::string& text,
                   const float rgb[3]);

// Adds a sphere marker of diameter_m at the project point in the colour (0x00BBGGRR).
void addSnapMarker(const TGIS_Point3D& projectPoint, double diameter_m, TColor colour);

// Removes the label billboards (ids beginning with kLabelIdPrefix); returns how many.
int removePanelLabels();
// Removes every other billboard (the user's icons and measurement labels); returns how many.
int removeBillboardsButPanelLabels();
// Removes the snap markers (names beginning with kSnapMarkerPrefix); returns how many.
int removeSnapMarkers();

} // namespace mx::panels
