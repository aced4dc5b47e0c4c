#pragma once
// The billboard clicks of the 3D view: a Shift+click carries the picked billboard, or its whole
// group, to the clicked place and drops it onto the model; a Shift+left click in billboard mode
// places a text label or the chosen sign at the clicked point.

#include <functional>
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

// What the billboard dialog answers for a text label.
struct LabelChoice
{
    bool ok = false;
    std::string name;
    float rgb[3] = {1, 0, 0};
    float pivot_m = 0; // anchor height above the point
    bool isStatic = false;
    std::string iconName; // a sign: the palette's name of the chosen sign
};
struct BillboardClickHooks
{
    // The billboard dialog for a text label (textLabel true) or the chosen sign's name and colour.
    std::function<LabelChoice()> askLabel;
    std::function<LabelChoice()> chosenSign;
    // Whether the text-label button (DoBillboard) is down, and releasing it after a label was
    // placed (placed) or the dialog was cancelled, with the help line.
    std::function<bool()> textLabelMode;
    std::function<void(bool placed)> endBillboardButton;
};
BillboardClickHooks& billboardClickHooks();

// Places a label or sign at point (engine frame) as the billboard placing click does; true when
// the press is eaten (a billboard was placed), false when the dialog was cancelled.
bool placeBillboardAt(const double point[3]);

} // namespace mx::measure

extern int GlobalSelectedIdx;       // engine index of the item picked last
extern int GlobalMeasureOrBilboard; // 1 measurement, 2 billboard, 3 sphere marker
extern double GlobalMoveBillboard[3];
