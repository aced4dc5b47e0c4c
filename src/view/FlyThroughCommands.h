#pragma once
// The fly-through on the roaming camera: loading a path, placing the observer at a waypoint,
// the keys that step along the path and change its settings, and saving the completed path.

#include "view/FlyThrough.h"

#include <string>

// Puts the roaming observer at the waypoint: the eye DeltaH above it, looking 10 m ahead along
// its heading plus skew, tilted by its pitch; shows the waypoint in status panel 0.
void KorvelSetObserverFlyTrough(const FLYTROUGHWAYPOINT& R);

// The camera settings at station sta (pointOnFlyThrough on the loaded path), with a line in the
// station log and in the trace file for each station found; P.Z is -9999 when none is.
FLYTROUGHWAYPOINT GetPointOnFlytrough(float sta);

// One video frame along the loaded path: the station moves on by the step per frame and the
// observer follows. False when the video is to end (its duration reached, the path's end passed
// or no station found).
bool DoOneStepFlyTrough(int frame);

namespace mx::view
{

// Loads the path file and its station step for the duration [s], then places the observer at
// its start. False, with error set and the loaded path unchanged, when the file is no point
// path or the duration is not above 0.
bool startFlyThrough(const std::string& pathFile, float duration_s, std::string& error);
// Forgets the loaded path.
void stopFlyThrough();

// A key while the roaming camera flies a path (virtual-key codes: Page Up/Down, the arrows,
// numeric + and -, W, S, F4, F8); true when the key belongs to the path (even when it changed
// nothing).
bool flyThroughKey(int virtualKey);

// Completes the waypoints not flown (each takes the settings of the one before it) and saves the
// opened path layer with every waypoint's settings under the name the user chooses, or, when the
// dialog is cancelled, under the proposed "V.shp" beside the path. The path file that was opened
// is never written over, and a failed save is told. Returns the number completed; 0, with nothing
// changed or written, when no waypoint was flown.
int CompleteFTWP();

} // namespace mx::view
