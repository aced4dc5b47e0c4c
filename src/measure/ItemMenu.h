#pragma once
// What the pop-up menu of a picked scene item does: a measurement (kind 1), a billboard (kind 2)
// or a sphere marker (kind 3), as the engine's pick left them in GlobalMeasureOrBilboard and
// GlobalSelectedIdx. Billboards form groups by their id up to the first "|" (ignoring case); for
// sphere markers a group is every marker, for a measurement segment its digitized polygon.

#include <string>

namespace mx::measure
{

// Which of the menu's items a kind of item shows: "Move" for billboards only, "Hide" and
// "Show all" for everything but sphere markers.
struct ItemMenuView
{
    bool move = false;
    bool hide = false;
    bool showAll = false;
};
ItemMenuView itemMenuView(int kind);

// The digitized polygon a measure item belongs to: the number of a segment id "POL_%d-%d"
// ("POL_36125-4" gives 36125); -1 for any other id.
int polygonNumberOfId(const std::string& id);

// Deletes the picked item: the marker, the billboard, or the measurement (every segment of its
// polygon when it is a digitized segment). Returns the number of items removed, 0 when the
// item cannot be read.
int deletePickedItem(int kind, int index);

// Deletes the picked item's group: every billboard of the picked one's group, every sphere
// marker, or a measurement as deletePickedItem. Returns the number removed; 0 when the picked
// billboard cannot be read.
int deletePickedGroup(int kind, int index);

// Hides billboard index alone, or every billboard of its group; nothing for other kinds.
// Returns the number hidden.
int hidePickedItem(int kind, int index);
int hidePickedGroup(int kind, int index);

} // namespace mx::measure
