#pragma once
// The digitizing modes: what the next clicks in the view mean (line, polygon kinds, roof, area,
// block, facade, fly-through path), set by the digitize button's drop-down items. The click
// dispatcher reads these globals, collects the points and hands the finished shape to
// ExportMeasureData.

#include "core/PanelStruct.h"
#include "measure/MeasureState.h"

#include <string>

// Completes the arming of the line and polygon kinds: the shape class, the facade distance or
// fly-through height when those are armed (a cancelled query ends here), the point counts and the
// help line "\tClick to digitize. Rightclick to finish.".
void MyLineClick();

namespace mx::measure
{

// Resets the mode kinds when the drop-down (or the Shift+right-click menu) is about to open;
// DigiArmed, DigitizeForMeasuring, GlobalColor, DistToFacade and the point counts stay.
void resetDigitizeMode();
// The digitize button before its drop-down opens: counts, ROOF and the panel template's length
// cleared.
void digitizeButtonPressed();
// The drop-down has closed: whichever item was chosen arms its mode afterwards.
void digitizeMenuClosed();

void armLine();
void armElevatedPolygon();
void armPolygon();
void armPolygonWithThickness();
void armFlytrough();
void armFacade();
// "Roofs": four or more points make a flat roof plane, three the roof the panels are laid on.
void armRoofs();
// "3D Area/Block": the points measure a 3D area.
void armArea();
// "Block": asks the height (and the colour); false, with nothing armed and BlockDepth 0, when the
// height query is cancelled.
bool armBlock();
// "Abort": nothing armed.
void abortDigitizing();

// Appends a digitized point to a point list (WaypointS or WaypointW). A full list (500 points)
// refuses it with a message naming the limit and returns false.
bool appendWaypoint(WAYPOINT (&list)[MAX_WAYPOINTS], int& count, const WAYPOINT& point);

// The help line of the roof mode (a blank, a tab and a blank before the instruction).
std::string roofsHelp();

} // namespace mx::measure
