#pragma once
// The clicks of an armed digitizing mode: each left or right press adds the clicked point as a
// vertex and draws the shape as it grows; the right button (or a facade's fourth vertex)
// finishes it: an area is measured and turned into a volume by a factor, a line or polygon is
// closed, draped on the model, saved in the model's measurements folder and exported; a polygon
// of two vertices becomes a circle.

#include "core/PanelStruct.h"

#include <ctime>
#include <string>

namespace mx::measure
{

enum class DigitizeButton
{
    Left,
    Right,
    Middle,
};

struct DigitizeStep
{
    bool finished = false; // the shape ended (digitizing is no longer armed)
    bool endClick = false; // nothing more of the click runs
    bool eatPress = false; // the press must not reach the engine's window
};

// One click of the armed mode at the clicked point (engine frame).
DigitizeStep digitizeClick(DigitizeButton button, const double local[3]);

// The measure-list item name of a drawn segment: "AREA_%d" while an area is measured, else
// "POL_%d-%d" with the shape's number.
std::string segmentName(bool measuringArea, int polygonNumber, int index);

// The proposed file of a finished shape: folder + "yyyymmdd_hhnnss" + ".LIN" or ".POL".
std::string shapeFileName(const std::string& folder, bool line, std::time_t when);

} // namespace mx::measure
