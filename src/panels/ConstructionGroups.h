#pragma once
// Construction groups: panels that touch edge to edge form one mounting group, 'A' to 'Z', and
// inside a group the panels joined side by side (right edge on left edge) form numbered rows.
// All tests run in double precision on coordinates taken relative to one of the two panels, so
// a layout at project coordinates of millions of metres groups exactly as the same layout near
// the origin.

#include "core/PanelStruct.h"

#include <cstdio>

namespace mx::panels
{

constexpr double kAdjacency_m = 0.1;  // nearest edges at most this far apart touch
constexpr double kCentreGate_m = 5.0; // centres farther apart never touch
constexpr double kRowJoin_m = 0.05;   // corner distance below which panels sit side by side
constexpr double kNeighbourCorner_m = 0.2;
// Stored project coordinates carry rounding of about 1e-10 m; a distance within this of a
// threshold counts as the threshold itself, so a gap typed as exactly 0.1 m decides the same way
// at any coordinates.
constexpr double kThresholdSlack_m = 1e-7;

} // namespace mx::panels

// Recomputes the groups of panels[0 .. NumPanelsCreated - 1] into groups[0 .. N - 1] and returns N
// (0 to 26). Each panel's GroupingName becomes its group letter (0 for a panel left out once 26
// groups exist) and each grouped panel's Row its row number in the group, from 1. With no panels
// nothing changes and 0 is returned.
int PerformAdjacencyGrouping(CONSTRUCTION_GROUP* groups);

// True when an edge of panels[i1] and an edge of panels[i2] come at most Adjacency [m] close in
// plan (centres more than 5 m apart never do). logFile, when given, receives the checks.
bool AreAdjacent(int i1, int i2, double Adjacency, std::FILE* logFile);

// Plan distance.
double Distance2D(double x1, double y1, double x2, double y2);

// The point of the segment a-b closest to p (a itself for a segment of no length).
void ClosestPointOnSegment(double ax, double ay, double bx, double by, double px, double py, double* cx,
                           double* cy);

// True when p1's right edge lies on p2's left edge, or p1's left edge on p2's right edge, each
// pair of corners at most 0.2 m apart in space. Traces its checks into the comprehensive log.
bool ArePanelsNeighbours(const PANEL& p1, const PANEL& p2);
