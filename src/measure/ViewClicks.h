#pragma once
// The view's click dispatcher: every press over the 3D view picks the model point under the
// cursor, keeps it for the rest of the system, shows and copies its coordinates, and hands the
// click to the tool that the modes armed (digitizing, billboards, photo look-ups) or to the
// exchange point of the sibling 2D program.

#include <functional>
#include <string>
#include <vector>

class TFormOv3;

extern int COUNT;                                 // clicks in the view since start
extern std::string GlobalLayerName1;              // layer under the first pick of the last click
extern std::vector<std::string> TDigitizedPoints; // one line per right click on the read-out path

namespace mx::measure
{

// One press over the 3D view.
struct ViewClick
{
    enum class Button
    {
        Left,
        Right,
        Middle,
    } button = Button::Left;
    bool shift = false, alt = false, ctrl = false;
    int x = 0, y = 0;      // [px] in the view panel, the status strip included
    int yBelowStrip = 0;   // y - StatusbarHeight: the row the engine's picks take
    bool eatPress = false; // result: the press stops here
};

// Runs the click through its steps. Returns whether it reached a tool (false: the pick met no
// model, so the click ended with nothing changed but the status texts).
bool viewPanelMouseActivate(ViewClick& click);

// Calls to tools built elsewhere; an empty one skips its step.
struct ViewClickHooks
{
    // Alt+click (oblique photo) and Ctrl+click (visibility count) at a project point; true when
    // they took the click (a photo set is loaded).
    std::function<bool(const double project[3])> obliqueLookup;
    std::function<bool(const double project[3])> visibilityCount;
    // Shift+click while a billboard move is armed, and Shift+left click in billboard mode, at the
    // clicked local point; the second may eat the press.
    std::function<void(const double local[3])> moveBillboard;
    std::function<bool(const double local[3])> placeBillboard;
    // The clipboard's text.
    std::function<void(const std::string&)> setClipboard;
    // The main window brought to the front (before the exchange point is written).
    std::function<void()> raiseMainWindow;
};
ViewClickHooks& viewClickHooks();

// Gives the click state its start values.
void resetViewClickState();

} // namespace mx::measure
