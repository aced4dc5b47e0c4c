#pragma once
// The click and key router of the 3D view. The main window hands it every button press over the
// engine's window, every key press and the engine's two messages (1031: an item was picked or
// the rubber band is finished; 1033: Shift+right click); the router passes each to the
// subsystems that registered for it. It also holds the active tool and is the only writer of
// the click modes (DigiArmed, BILLBOARDMODE, MOVEBILLBOARD in shell/ShellState.h) and of the
// engine's mode flags (the mesh-location mode 282, the measuring start 287, the selection mode
// 290 and the input block 295): a tool declares the modes it needs when it becomes active and
// when it stops being active, and other code changes them through applyModes, setEngineMode or
// InputBlockedWhileDialog. scripts/check-click-modes.sh rejects a write anywhere else.
//
// How a subsystem plugs in (each from its connect<Subsystem>Commands, so every main window of a
// run registers afresh; registering again under the same name replaces; a pick kind or the
// Shift+right click has one owner, and another owner's registration is refused loudly):
//
//   A tool: what clicks, picks and keys do while it is active.
//
//       mx::shell::ClickTool roof;
//       roof.name = "digitize roof";
//       roof.enterModes = {.digiArmed = true, .engineFlags = {{OV3D_FLAG_MESH_LOCATION_MODE, 0}}};
//       roof.entered = [&form] { form.LabelForHelp->setText(...); };
//       roof.left = [&form] { form.LabelForHelp->setText(QString::fromStdString(RegularHelp)); };
//       roof.click = [](mx::shell::ClickContext &click) {
//           ...add click.point as a vertex...
//           if (click.button == mx::shell::MouseButton::Right)
//           {
//               click.eatPress = true;
//               mx::shell::clickRouter().deactivate(); // the shape is finished
//               return mx::shell::Flow::Done;
//           }
//           return mx::shell::Flow::Continue; // the later steps still run
//       };
//       mx::shell::clickRouter().registerTool(std::move(roof));
//       ... and the arming command: mx::shell::clickRouter().activate("digitize roof");
//
//   Standing click steps, which run whatever tool is active, ordered by rank with the active
//   tool's click (a tool may choose its rank). The view's clicks are these steps, each
//   registered by the library that owns it:
//
//       "view pick"       kClickRankPick      view: the point under the cursor (fills point)
//       "billboard move"  kClickRankMove      measure: Shift+click with a move armed
//       "view read-out"   kClickRankReadout   view: the second pick and the coordinate read-out
//       the digitize tool kClickRankTool      measure: a vertex per click while armed
//       "photo look-up"   kClickRankLookup    phototools: Alt or Ctrl with a photo set
//       "billboard place" kClickRankPlace     measure: Shift+left click
//       "exchange point"  kClickRankFallback  view: Shift+right click writes the exchange file
//
//   A step returns Flow::Done to end the click (nothing after it runs) and sets eatPress when the
//   press must not reach the engine's window.
//
//   Standing pick handlers, one per kind of engine pick, by the subsystem that owns the kind:
//
//       router.registerPickHandler(mx::shell::PickKind::RubberBandDone, "measure",
//                                  [&form](const mx::shell::EnginePick &) { ...; return true; });
//
//   The active tool's pick handler runs first; returning true there skips the standing one.
//   Likewise for the Shift+right click (1033) and for keys (standing key steps run after the
//   active tool's, in the order they were added).
//
// Only the user-interface thread uses it. Nothing here needs a window, so tests drive it with
// fake tools and a fake engine-flag writer.

#include "engine/ov3dx.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mx::shell
{

enum class MouseButton
{
    Left,
    Right,
    Middle,
};

// One button press over the 3D view.
struct ClickContext
{
    // ---- From the main window --------------------------------------------------------------
    MouseButton button = MouseButton::Left;
    bool shift = false, alt = false, ctrl = false;
    int x = 0;           // [px] from the view panel's left edge
    int y = 0;           // [px] from the view panel's top edge, the status strip included
    int yBelowStrip = 0; // y - StatusbarHeight: the row the engine's picks take (Y')
    // ---- Filled by the standing pick step ----------------------------------------------------
    double point[3] = {};    // the mesh point under the cursor [local m]
    bool pointFound = false; // whether the pick met a mesh (point is then as the engine left it)
    double camera[3] = {};   // the camera's position [local m]
    // ---- Result --------------------------------------------------------------------------------
    bool eatPress = false; // true: the press stops here; the engine's window never sees it
};

// One key press, as the Windows virtual-key code the key tables of the view use (Esc 27,
// Page Up 33, Left 37, numeric + 107, F8 119, letters and digits their upper-case ASCII code).
struct KeyContext
{
    int virtualKey = 0;
    bool shift = false, alt = false, ctrl = false;
    bool eatKey = false; // result: true keeps the key from the focused control
};

enum class Flow
{
    Continue, // the next step runs
    Done,     // the click or key ends here
};

// Ranks of click steps (lower first). The active tool's click runs at its tool's clickRank.
constexpr int kClickRankPick = 100;     // the point under the cursor, the camera, the status texts
constexpr int kClickRankMove = 200;     // a billboard move armed by the item menu
constexpr int kClickRankReadout = 300;  // the second pick and the coordinate read-out
constexpr int kClickRankTool = 500;     // a tool's click unless it chooses another rank
constexpr int kClickRankLookup = 700;   // photo look-ups on Alt or Ctrl
constexpr int kClickRankPlace = 800;    // placing a billboard on Shift+left
constexpr int kClickRankFallback = 900; // what a click does when nothing before ended it

// What the engine reports with message 1031 (lParam 1): wParam 3 is the finished rubber band,
// 1000 + i a measure item, 2000 + i a billboard, 3000 + i a sphere marker; measure items and
// billboards from index 1000 on come as 1000000 + i and 2000000 + i.
enum class PickKind
{
    RubberBandDone,
    MeasureItem,
    Billboard,
    SphereMarker,
    Other,
};
struct EnginePick
{
    PickKind kind = PickKind::Other;
    int index = -1;     // the item's index (-1 for the rubber band and unknown codes)
    long long code = 0; // the message's wParam
};
EnginePick decodeEnginePick(long long wParam);

// Mode changes a tool asks for; an empty field is left as it is. Engine flags are written in
// the order given.
struct ModeSettings
{
    std::optional<bool> digiArmed = {};
    std::optional<bool> billboardMode = {};
    std::optional<int> moveBillboard = {};
    std::vector<std::pair<Ov3dFlag, int>> engineFlags = {}; // (flag, value)
};

using ClickStep = std::function<Flow(ClickContext&)>;
using KeyStep = std::function<Flow(KeyContext&)>;
using PickHandler = std::function<bool(const EnginePick&)>; // true: the message is handled
using ShiftRightClickHandler = std::function<bool(int screenX, int screenY)>;

struct ClickTool
{
    std::string name;
    ModeSettings enterModes;       // set as the tool becomes active (after the idle modes)
    ModeSettings leaveModes;       // set as it stops being active (before the idle modes)
    std::function<void()> entered; // after enterModes: help line, buttons
    std::function<void()> left;    // after leaveModes
    int clickRank = kClickRankTool;
    ClickStep click;
    PickHandler pick;
    ShiftRightClickHandler shiftRightClick;
    KeyStep key;
};

class ClickRouter
{
public:
    ClickRouter();

    // ---- Tools and modes -----------------------------------------------------------------------
    void registerTool(ClickTool tool);
    // Makes the named tool active: the active one leaves, the idle modes are set, then the
    // tool's enter modes. Activating the active tool starts it afresh. False, and nothing
    // changed, for a name that was never registered.
    bool activate(const std::string& name);
    // The active tool leaves (if any) and the idle modes are set, whatever was active.
    void deactivate();
    // The active tool's name; empty while none is.
    const std::string& activeTool() const { return m_active; }
    // A mode change while the active tool stays (e.g. MOVEBILLBOARD back to 0 after a move).
    void applyModes(const ModeSettings& modes);
    // One engine mode flag (282, 287, 290 or 295) set while the active tool stays.
    void setEngineMode(Ov3dFlag flag, int value);
    // The modes set whenever no tool is active: DigiArmed false, BILLBOARDMODE false,
    // MOVEBILLBOARD 0 and engine flag 282 (mesh-location mode) 0, unless changed here.
    void setIdleModes(ModeSettings modes);
    // Where engine flags go; Ov3d_WriteFlag unless replaced (tests).
    void setEngineFlagWriter(std::function<void(int flag, int value)> writer);

    // ---- Standing handlers ----------------------------------------------------------------------
    void addClickStep(const std::string& name, int rank, ClickStep step);
    // The standing handler of one kind of engine pick, owned by owner. Registering again under the
    // same owner replaces it (a new main window); another owner's handler for a kind that has one
    // is refused: false, the first stays, and the refusal is written to the standard error and
    // the trace file and kept in refusedRegistrations().
    bool registerPickHandler(PickKind kind, const std::string& owner, PickHandler handler);
    // The standing Shift+right click handler, owned as above.
    bool registerShiftRightClickHandler(const std::string& owner, ShiftRightClickHandler handler);
    void addKeyStep(const std::string& name, KeyStep step);
    // Whose handler stands for a pick kind (empty: none), and for the Shift+right click.
    std::string pickHandlerOwner(PickKind kind) const;
    const std::string& shiftRightClickOwner() const { return m_shiftRightClickOwner; }
    // The names of the standing click steps, in the order they run.
    std::vector<std::string> clickStepNames() const;
    // Every registration refused since the last clear(), as "what: owner refused, owner stands".
    const std::vector<std::string>& refusedRegistrations() const { return m_refused; }

    // ---- From the main window -----------------------------------------------------------------
    // Runs the click steps and the active tool's click by rank until one says Done.
    void click(ClickContext& click);
    // An engine message: 1031 or 1033 with its parameters; true when it is handled (every 1031
    // is, unless its handler says otherwise). Other numbers are not handled.
    bool engineMessage(int message, long long wParam, long long lParam);
    // The active tool's key step, then the standing ones, until one says Done.
    void key(KeyContext& key);

    // Forgets every tool, step and handler and the active tool, without writing any mode
    // (program start and tests).
    void clear();

private:
    bool enginePick(long long wParam, long long lParam);
    const ClickTool* activeToolEntry() const;
    void refuse(const std::string& what, const std::string& owner, const std::string& standing);

    std::vector<ClickTool> m_tools;
    std::string m_active;
    ModeSettings m_idle;
    std::function<void(int, int)> m_writeFlag;
    struct RankedStep
    {
        std::string name;
        int rank = 0;
        ClickStep step;
    };
    std::vector<RankedStep> m_clickSteps;
    struct OwnedPickHandler
    {
        PickKind kind;
        std::string owner;
        PickHandler handler;
    };
    std::vector<OwnedPickHandler> m_pickHandlers;
    ShiftRightClickHandler m_shiftRightClick;
    std::string m_shiftRightClickOwner;
    std::vector<std::string> m_refused;
    std::vector<std::pair<std::string, KeyStep>> m_keySteps;
};

// The one router of the process.
ClickRouter& clickRouter();

// The click modes (DigiArmed, BILLBOARDMODE, MOVEBILLBOARD) at their start values, without
// writing any engine flag (the process-wide reset).
void resetClickModes();

// Engine flag 295 set to 1 for the life of the object and back to 0 at its end: the engine takes
// no picks while a modal dialog of a view command is open. With keysToo the view's keys are held
// off as well (STOPKEYACTIVITY).
class InputBlockedWhileDialog
{
public:
    explicit InputBlockedWhileDialog(bool keysToo = false);
    ~InputBlockedWhileDialog();
    InputBlockedWhileDialog(const InputBlockedWhileDialog&) = delete;
    InputBlockedWhileDialog& operator=(const InputBlockedWhileDialog&) = delete;

private:
    bool m_keys;
};

} // namespace mx::shell
