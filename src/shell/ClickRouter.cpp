/*
 * Offers each click, key press and engine message to registered handlers in turn until one takes
 * it. The active tool is held by name and looked up at each event; its handler goes first for keys
 * and messages, while for clicks its rank decides. Handlers may call back into the router, so
 * copies of the stored functions are run. A change of tool passes through the leave modes, the
 * idle modes and the enter modes in that order, written to global variables and, for engine flags,
 * through a replaceable function.
 */
#include "shell/ClickRouter.h"

#include "engine/ov3dx.h"
#include "shell/ShellState.h"

#include <algorithm>
#include <cstdio>

namespace mx::shell
{

namespace
{

constexpr long long kRubberBandDone = 3;

// All three click modes get a value, since applyModes skips an empty field and the last tool's
// setting would then outlive it.
ModeSettings standardIdleModes()
{
    return {.digiArmed = false,
            .billboardMode = false,
            .moveBillboard = 0,
            .engineFlags = {{OV3D_FLAG_MESH_LOCATION_MODE, 0}}};
}

const char* pickKindName(PickKind kind)
{
    switch (kind)
    {
    case PickKind::RubberBandDone:
        return "finished rubber band";
    case PickKind::MeasureItem:
        return "picked measure item";
    case PickKind::Billboard:
        return "picked billboard";
    case PickKind::SphereMarker:
        return "picked sphere marker";
    case PickKind::Other:
        break;
    }
    return "other engine pick";
}

} // namespace

// The two ranges from 1000000 up are tested before the open-ended sphere marker range, which would
// otherwise take them: 1000005 would become marker 997005 instead of measure item 5. Likewise
// 2001234 gives billboard 1234 and 3007 gives marker 7. Codes below 1000 other than 3 keep the
// kind Other and index -1.
EnginePick decodeEnginePick(long long wParam)
{
    EnginePick pick;
    pick.code = wParam;
    if (wParam == kRubberBandDone)
        pick.kind = PickKind::RubberBandDone;
    else if (wParam >= 1000000 && wParam < 3000000)
    {
        // Measure items and billboards from index 1000 on.
        pick.kind = wParam < 2000000 ? PickKind::MeasureItem : PickKind::Billboard;
        pick.index = static_cast<int>(wParam % 1000000);
    }
    else if (wParam >= 1000 && wParam < 2000)
    {
        pick.kind = PickKind::MeasureItem;
        pick.index = static_cast<int>(wParam - 1000);
    }
    else if (wParam >= 2000 && wParam < 3000)
    {
        pick.kind = PickKind::Billboard;
        pick.index = static_cast<int>(wParam - 2000);
    }
    else if (wParam >= 3000)
    {
        pick.kind = PickKind::SphereMarker;
        pick.index = static_cast<int>(wParam - 3000);
    }
    return pick;
}

ClickRouter::ClickRouter() : m_idle(standardIdleModes()), m_writeFlag(Ov3d_WriteFlag) {}

// Replacing the active tool's entry leaves it active, because only the name is held: the next
// event uses the new handlers, but neither callbacks nor modes run for the exchange.
void ClickRouter::registerTool(ClickTool tool)
{
    for (ClickTool& known : m_tools)
        if (known.name == tool.name)
        {
            known = std::move(tool);
            return;
        }
    m_tools.push_back(std::move(tool));
}

// The pointer leads into m_tools and is valid only until a tool is registered or the list is
// cleared, so callers copy what they need before running a callback. The test for an empty name
// keeps a nameless tool from matching while none is active.
const ClickTool* ClickRouter::activeToolEntry() const
{
    for (const ClickTool& tool : m_tools)
        if (!m_active.empty() && tool.name == m_active)
            return &tool;
    return nullptr;
}

bool ClickRouter::activate(const std::string& name)
{
    const auto found = std::find_if(m_tools.begin(), m_tools.end(),
                                    [&name](const ClickTool& tool) { return tool.name == name; });
    if (found == m_tools.end())
        return false;
    // A copy: the tool's own callbacks may register tools or activate another.
    const ClickTool tool = *found;
    // Must come before the name is set, because deactivate ends by clearing m_active. It also
    // leaves the idle modes in place, so the enter modes need to name only what differs from them.
    deactivate();
    m_active = tool.name;
    applyModes(tool.enterModes);
    if (tool.entered)
        tool.entered();
    return true;
}

void ClickRouter::deactivate()
{
    if (const ClickTool* entry = activeToolEntry())
    {
        const ClickTool tool = *entry;
        // Cleared before the callback, so a deactivate called from within left() finds no active
        // tool and does not run left() again.
        m_active.clear();
        applyModes(tool.leaveModes);
        if (tool.left)
            tool.left();
    }
    // Also drops a name that left() may have set through activate, so no tool is active when the
    // idle modes are applied.
    m_active.clear();
    applyModes(m_idle);
}

void ClickRouter::applyModes(const ModeSettings& modes)
{
    if (modes.digiArmed)
        DigiArmed = *modes.digiArmed;
    if (modes.billboardMode)
        BILLBOARDMODE = *modes.billboardMode;
    if (modes.moveBillboard)
        MOVEBILLBOARD = *modes.moveBillboard;
    // With an empty writer the engine flags are skipped, while the three click modes above are
    // still set.
    if (m_writeFlag)
        for (const auto& [flag, value] : modes.engineFlags)
            m_writeFlag(flag, value);
}

void ClickRouter::setEngineMode(Ov3dFlag flag, int value)
{
    // The other fields stay empty, so this writes the one flag and leaves the click modes alone.
    applyModes({.engineFlags = {{flag, value}}});
}

// Writes nothing yet: the new idle modes take effect at the next activate or deactivate.
void ClickRouter::setIdleModes(ModeSettings modes)
{
    m_idle = std::move(modes);
}

void ClickRouter::setEngineFlagWriter(std::function<void(int flag, int value)> writer)
{
    m_writeFlag = std::move(writer);
}

void ClickRouter::addClickStep(const std::string& name, int rank, ClickStep step)
{
    // The old step is removed first, so registering a name again may change its rank, and among
    // equal ranks it moves to the end.
    m_clickSteps.erase(std::remove_if(m_clickSteps.begin(), m_clickSteps.end(),
                                      [&name](const RankedStep& known) { return known.name == name; }),
                       m_clickSteps.end());
    // Stable: steps of one rank run in the order they were added.
    const auto at = std::upper_bound(m_clickSteps.begin(), m_clickSteps.end(), rank,
                                     [](int r, const RankedStep& known) { return r < known.rank; });
    // The insertion point is the first step with a greater rank: with 100, 500 and 900 present, a
    // new 500 goes between the old 500 and 900.
    m_clickSteps.insert(at, RankedStep{name, rank, std::move(step)});
}

void ClickRouter::refuse(const std::string& what, const std::string& owner, const std::string& standing)
{
    const std::string text = what + ": " + owner + " refused, " + standing + " stands";
    m_refused.push_back(text);
    std::fprintf(stderr, "click router: %s\n", text.c_str());
    if (fp_prt)
        std::fprintf(fp_prt, "click router: %s\n", text.c_str());
}

bool ClickRouter::registerPickHandler(PickKind kind, const std::string& owner, PickHandler handler)
{
    for (OwnedPickHandler& known : m_pickHandlers)
        if (known.kind == kind)
        {
            if (known.owner != owner)
            {
                refuse(pickKindName(kind), owner, known.owner);
                return false;
            }
            // The entry keeps its place and owner even when the new handler is empty; enginePick
            // then passes over it.
            known.handler = std::move(handler);
            return true;
        }
    m_pickHandlers.push_back({kind, owner, std::move(handler)});
    return true;
}

bool ClickRouter::registerShiftRightClickHandler(const std::string& owner, ShiftRightClickHandler handler)
{
    // The owner counts only while a handler is set, so registering an empty one frees the click
    // for another owner.
    if (m_shiftRightClick && m_shiftRightClickOwner != owner)
    {
        refuse("Shift+right click", owner, m_shiftRightClickOwner);
        return false;
    }
    m_shiftRightClick = std::move(handler);
    m_shiftRightClickOwner = owner;
    return true;
}

std::string ClickRouter::pickHandlerOwner(PickKind kind) const
{
    for (const OwnedPickHandler& known : m_pickHandlers)
        if (known.kind == kind && known.handler)
            return known.owner;
    return {};
}

std::vector<std::string> ClickRouter::clickStepNames() const
{
    std::vector<std::string> names;
    for (const RankedStep& step : m_clickSteps)
        names.push_back(step.name);
    return names;
}

void ClickRouter::addKeyStep(const std::string& name, KeyStep step)
{
    // A replaced key step keeps its place in the order, unlike a click step, which is removed and
    // inserted anew.
    for (auto& [known, existing] : m_keySteps)
        if (known == name)
        {
            existing = std::move(step);
            return;
        }
    m_keySteps.emplace_back(name, std::move(step));
}

void ClickRouter::click(ClickContext& click)
{
    // The tool's click takes its place among the standing steps; copies, because a step may
    // change the active tool or the registrations.
    std::vector<RankedStep> steps = m_clickSteps;
    if (const ClickTool* tool = activeToolEntry(); tool && tool->click)
    {
        // At equal rank the tool runs after the standing steps: a tool of rank 700 follows a
        // standing step of 700 and precedes one of 800.
        const auto at = std::upper_bound(steps.begin(), steps.end(), tool->clickRank,
                                         [](int r, const RankedStep& known) { return r < known.rank; });
        steps.insert(at, RankedStep{tool->name, tool->clickRank, tool->click});
    }
    // The list is fixed for this click: a step that switches tools does not stop the former tool's
    // click from running later in it, unless it returns Done.
    for (const RankedStep& step : steps)
        if (step.step && step.step(click) == Flow::Done)
            return;
}

bool ClickRouter::enginePick(long long wParam, long long lParam)
{
    // Only picks (lParam 1) are acted on; every 1031 message counts as handled.
    if (lParam != 1)
        return true;
    const EnginePick pick = decodeEnginePick(wParam);
    if (const ClickTool* tool = activeToolEntry(); tool && tool->pick)
    {
        // Copied because the handler may register its own tool again, which would destroy the
        // stored function while it runs.
        const PickHandler toolPick = tool->pick;
        if (toolPick(pick))
            return true;
    }
    // Reached when the tool has no pick handler or its handler returned false, so a tool can take
    // some picks and leave the rest to the kind's owner.
    for (const OwnedPickHandler& known : m_pickHandlers)
        if (known.kind == pick.kind && known.handler)
        {
            const PickHandler standing = known.handler;
            return standing(pick);
        }
    return true;
}

bool ClickRouter::engineMessage(int message, long long wParam, long long lParam)
{
    if (message == OV3D_MSG_MESH_LOCATION)
        return enginePick(wParam, lParam);
    if (message != OV3D_MSG_SHIFT_RIGHT_CLICK)
        return false;
    const int x = static_cast<int>(wParam), y = static_cast<int>(lParam);
    if (const ClickTool* tool = activeToolEntry(); tool && tool->shiftRightClick)
    {
        const ShiftRightClickHandler toolClick = tool->shiftRightClick;
        if (toolClick(x, y))
            return true;
    }
    // Unlike a pick, a Shift+right click that nobody takes is reported as not handled.
    if (!m_shiftRightClick)
        return false;
    const ShiftRightClickHandler standing = m_shiftRightClick;
    return standing(x, y);
}

void ClickRouter::key(KeyContext& key)
{
    // Key steps have no rank: the tool's step comes first, then the standing ones. Collecting
    // copies lets a step change the registrations while the loop runs.
    std::vector<KeyStep> steps;
    if (const ClickTool* tool = activeToolEntry(); tool && tool->key)
        steps.push_back(tool->key);
    for (const auto& entry : m_keySteps)
        steps.push_back(entry.second);
    for (const KeyStep& step : steps)
        if (step && step(key) == Flow::Done)
            return;
}

// The active tool's left callback does not run either. The idle modes and the flag writer return
// to their defaults, so a replaced writer must be set again afterwards.
void ClickRouter::clear()
{
    m_tools.clear();
    m_active.clear();
    m_idle = standardIdleModes();
    m_writeFlag = Ov3d_WriteFlag;
    m_clickSteps.clear();
    m_pickHandlers.clear();
    m_shiftRightClick = nullptr;
    m_shiftRightClickOwner.clear();
    m_refused.clear();
    m_keySteps.clear();
}

// Built at the first call, so code running during static initialization can already register with
// it.
ClickRouter& clickRouter()
{
    static ClickRouter router;
    return router;
}

// Leaves the router alone: a tool that is active stays active, though its click modes are gone.
void resetClickModes()
{
    DigiArmed = false;
    BILLBOARDMODE = false;
    MOVEBILLBOARD = 0;
}

// The block goes through the router's flag writer, so a replaced writer receives it too. The
// active tool stays, and its own modes are not touched.
InputBlockedWhileDialog::InputBlockedWhileDialog(bool keysToo) : m_keys(keysToo)
{
    clickRouter().setEngineMode(OV3D_FLAG_INPUT_BLOCKED, 1);
    if (m_keys)
        STOPKEYACTIVITY = true;
}

InputBlockedWhileDialog::~InputBlockedWhileDialog()
{
    // Keys are released only if this object held them off, so one made without keysToo leaves
    // STOPKEYACTIVITY as it finds it.
    if (m_keys)
        STOPKEYACTIVITY = false;
    clickRouter().setEngineMode(OV3D_FLAG_INPUT_BLOCKED, 0);
}

} // namespace mx::shell
