#pragma once
// The clicks of an armed digitizing mode: each left or right press over the model adds the
// picked point as a vertex and draws the shape as it grows (measure-list segments); the right
// button (or a facade's fourth vertex) finishes it: an area is measured and turned into a volume,
// a line or polygon is closed, draped on the model, saved into the model's measurements folder
// and handed to the measurement exporter (which leads a three-point roof into the panel layout).

#include <string>

namespace mx::measure
{

enum class DigitizeButton
{
    Left,
    Right,
    Middle,
};

// What one click did.
enum class DigitizeOutcome
{
    Added,    // a vertex was added (or none, for the middle button); the click goes on
    TooFew,   // a vertex was added, but the shape has fewer than two: the click ends here
    Finished, // the shape was finished (saved, measured or refused); the press is eaten
};

// One click while a digitizing mode is armed; point is the picked mesh point [local m].
DigitizeOutcome digitizeClick(DigitizeButton button, const double point[3]);

// The longest horizontal distance between two drawn vertices of a segment [m].
constexpr double kDeltaStation_m = 222.0;

// The file a finished shape is saved to: folder + "yyyymmdd_hhnnss" + ".LIN" or ".POL".
std::string digitizedShapeFile(const std::string &folder, bool line);

} // namespace mx::measure
