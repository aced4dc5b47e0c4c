#pragma once
// The rubber band of the mesh-location mode: its picked points read back from the engine, the
// distances, azimuth and height difference in project coordinates, the first obstruction on the
// line of sight, the status texts, and the depth test of the measure lines.

// Asks the engine for the first mesh point between the start point and point 2 (with the depth
// test on, restored afterwards) and shows the result in status panel 3.
void CheckObstruction();

// The observer's project coordinates and height in status panel 3.
void Display_LocationsObserver();

namespace mx::measure
{

// The engine's rubber-band notification: -1 reset, 3 finished (the confirmation follows), 4 both
// points changed, 5 obstruction changed, 6 observer changed, 7 observer and obstruction reset;
// any other code changes nothing.
void displayRubberbandData(int code);

// Point 1 (and the observer) from the engine.
void getLocations1();
// Point 2 with all that follows: the layer under it, the obstruction, the distances and the
// status texts.
void getLocations2();
// The observer point; without one it is point 1.
void getLocationsObserver();
// The obstruction point the engine holds.
void getLocationsObstruction();
// GlobalX1 .. GlobalZ2, Dist2D, Dist3D, DDZ, AzimuthToTarget and LastObstructionDistance from the
// band's points.
void calculateDistances();

// The engine's mesh-location mode (flag 282): 0 off (the status panels emptied), 1 measure,
// 2 pause, 3 continue.
void setMeshLocationMode(int mode);

// The depth test of measure lines and of the rubber band: on while the depth-flag button is down.
void applyDepthFlag(bool down);

} // namespace mx::measure
