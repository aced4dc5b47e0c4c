#pragma once
// The billboard clicks of the 3D view: a Shift+click carries the picked billboard, or its whole
// group, to the clicked place and drops it onto the model; a Shift+left click in billboard mode
// places a text label or the chosen sign at the clicked point. The main window registers them as
// click steps (measure/forms/FormOv3Clicks.cpp).

#include <string>

namespace mx::measure
{

// The group of a billboard: its id up to the first "|".
std::string StripID(const std::string& id);

// Moves billboard GlobalSelectedIdx (moveMode 1) or every billboard of its group (any other
// value) so the picked one stands at target (engine frame); each lands on the surface under its
// new place and keeps its anchor's height above it (where there is no surface it keeps its
// height). A single billboard is not written to X = 0, Y = 0 (where a pick that found nothing
// would put it); a single move adds 10 to COUNT, and 10 more when it writes. Returns the number
// of billboards moved; 0 when the picked one cannot be read.
int moveBillboards(int selectedIndex, int moveMode, const double target[3]);

// The anchor height typed into the billboard dialog [m]: the text as one number, 0 when it is
// none.
float pivotFromText(const std::string& text);

// What the billboard dialog answers for a text label, or what the sign palette gives for a sign.
struct LabelChoice
{
    std::string name;
    float rgb[3] = {1, 0, 0};
    float pivot_m = 0; // anchor height above the point
    bool isStatic = false;
    std::string iconName; // a sign: the palette's name of the chosen sign
};

// Places a text label or (icon) a sign at point (engine frame) as the billboard placing click
// does: the anchor raised by the choice's height (not for a sign) and moved 0.25 m towards the
// camera (0.01 m and not raised for a "SPHERE"), the billboard made, the mesh-location mode off.
void placeBillboardAt(const double point[3], const LabelChoice& choice, bool icon);

} // namespace mx::measure

extern int GlobalSelectedIdx;       // engine index of the item picked last
extern int GlobalMeasureOrBilboard; // 1 measurement, 2 billboard, 3 sphere marker
extern double GlobalMoveBillboard[3];
