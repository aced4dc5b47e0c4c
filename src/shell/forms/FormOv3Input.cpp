// The main window's application event hook: what reaches the click router from the window
// system (presses over the engine's window, key presses) and from the engine (messages 1031 and
// 1033).
#include "shell/forms/Unit1.h"

#include "engine/ov3dx.h"
#include "shell/ClickRouter.h"
#include "shell/KorvelMessages.h"
#include "shell/ShellHooks.h"
#include "shell/ShellState.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace
{

// One row of the table that virtualKeyOf searches from the top; the first row with the same qtKey
// gives the result.
struct KeyCode
{
    int qtKey;
    int virtualKey;
};

// Keys whose Windows virtual-key code differs from their Qt code. Letters and digits share
// their upper-case ASCII code; the keypad's + and - are told apart from the main keyboard's.
constexpr KeyCode kKeyCodes[] = {
    {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},      {Qt::Key_Return, 13}, {Qt::Key_Enter, 13},
    {Qt::Key_Shift, 16},    {Qt::Key_Control, 17}, {Qt::Key_Alt, 18},    {Qt::Key_Pause, 19},
    {Qt::Key_Escape, 27},   {Qt::Key_Space, 32},   {Qt::Key_PageUp, 33}, {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},      {Qt::Key_Home, 36},    {Qt::Key_Left, 37},   {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},    {Qt::Key_Down, 40},    {Qt::Key_Insert, 45}, {Qt::Key_Delete, 46},
    {Qt::Key_Plus, 187},    {Qt::Key_Minus, 189},  {Qt::Key_Comma, 188}, {Qt::Key_Period, 190},
};

// Turns a key press into its Windows virtual-key code, or 0 when no rule below knows the key. The
// keypad tests come first because Qt gives a keypad digit or sign the same code as its twin on the
// main keyboard and tells them apart by the modifier alone.
int virtualKeyOf(const QKeyEvent& key)
{
    const int code = key.key();
    const bool keypad = key.modifiers() & Qt::KeypadModifier;
    // Keypad 7 becomes 96 + 7 = 103, while the 7 of the main row falls through to the ASCII test
    // and stays 55.
    if (keypad && code >= Qt::Key_0 && code <= Qt::Key_9)
        return 96 + (code - Qt::Key_0);
    if (keypad && code == Qt::Key_Plus)
        return 107;
    if (keypad && code == Qt::Key_Minus)
        return 109;
    if (keypad && code == Qt::Key_Asterisk)
        return 106;
    if (keypad && code == Qt::Key_Slash)
        return 111;
    if ((code >= Qt::Key_A && code <= Qt::Key_Z) || (code >= Qt::Key_0 && code <= Qt::Key_9))
        return code;
    // Function keys run on without a gap in both numberings: F5 is 112 + 4 = 116.
    if (code >= Qt::Key_F1 && code <= Qt::Key_F24)
        return 112 + (code - Qt::Key_F1);
    for (const KeyCode& known : kKeyCodes)
        if (known.qtKey == code)
            return known.virtualKey;
    return 0;
}

// A button that is neither right nor middle counts as left, the side buttons of a mouse included.
mx::shell::MouseButton buttonOf(Qt::MouseButton button)
{
    if (button == Qt::RightButton)
        return mx::shell::MouseButton::Right;
    if (button == Qt::MiddleButton)
        return mx::shell::MouseButton::Middle;
    return mx::shell::MouseButton::Left;
}

} // namespace

// Returning true keeps the event from its receiver; false lets it go on.
bool TFormOv3::eventFilter(QObject* watched, QEvent* event)
{
    return AppMessage(watched, event);
}

// Sorts an event through the cases below in order. A case that returns ends the search, so the
// hook at the end sees just what the earlier cases let fall through, such as a key the router did
// not eat.
bool TFormOv3::AppMessage(QObject* watched, QEvent* event)
{
    // A press on the form or the bare panel ends here; isAncestorOf is false for the panel itself,
    // so the next case would not take it.
    if (event->type() == QEvent::MouseButtonPress && (watched == this || watched == ViewPanel))
    {
        MyMessageBox("In Form1 mouse down", "", MB_OK);
        return true;
    }
    // Null when the receiver is no widget, hence the test of widget in each case that uses it.
    auto* widget = qobject_cast<QWidget*>(watched);
    // The engine draws in its own child window of the view panel.
    if (event->type() == QEvent::MouseButtonPress && widget && ViewPanel->isAncestorOf(widget))
    {
        const auto* press = static_cast<QMouseEvent*>(event);
        // The press is measured from the child window's corner; the router gets it measured from
        // the panel's.
        const QPoint at = widget->mapTo(ViewPanel, press->position().toPoint());
        mx::shell::ClickContext click;
        click.button = buttonOf(press->button());
        click.shift = press->modifiers() & Qt::ShiftModifier;
        click.alt = press->modifiers() & Qt::AltModifier;
        click.ctrl = press->modifiers() & Qt::ControlModifier;
        click.x = at.x();
        click.y = at.y();
        // With a StatusbarHeight of 20, y = 50 gives 30; a press higher up than that height gives
        // a negative value.
        click.yBelowStrip = at.y() - StatusbarHeight;
        mx::shell::clickRouter().click(click);
        // The answer comes back in click itself. The button is remembered so that its release is
        // held back too; otherwise the engine's window would get a release without its press.
        if (click.eatPress)
            m_eatenButtons |= press->button();
        return click.eatPress;
    }
    if (event->type() == QEvent::MouseButtonRelease && widget && ViewPanel->isAncestorOf(widget))
    {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        if (m_eatenButtons & button)
        {
            // Clears this button alone: another one still held down keeps its mark until its own
            // release.
            m_eatenButtons &= ~Qt::MouseButtons(button);
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress)
    {
        // A key the receiver leaves is offered to its parents as the same event.
        auto* lastReceiver = qobject_cast<QWidget*>(m_routedKeyReceiver.data());
        // The event's address alone proves nothing, as a later event may lie at the same place, so
        // the receiver must also be a parent of the first one. The record is not moved up the
        // chain, which lets grandparents match as well.
        const bool passedOn = event == m_routedKey && lastReceiver && widget && widget != lastReceiver &&
                              widget->isAncestorOf(lastReceiver);
        if (!passedOn)
        {
            m_routedKey = event;
            m_routedKeyReceiver = watched;
            const auto* press = static_cast<QKeyEvent*>(event);
            mx::shell::KeyContext key;
            key.virtualKey = virtualKeyOf(*press);
            key.shift = press->modifiers() & Qt::ShiftModifier;
            key.alt = press->modifiers() & Qt::AltModifier;
            key.ctrl = press->modifiers() & Qt::ControlModifier;
            mx::shell::clickRouter().key(key);
            if (key.eatKey)
                return true;
        }
    }
    if (watched == this)
        for (int message : {OV3D_MSG_MESH_LOCATION, OV3D_MSG_SHIFT_RIGHT_CLICK})
            if (event->type() == Ov3dMessageEvent::typeFor(message))
            {
                // While the engine is stopped its messages are left alone.
                if (!dllOpen)
                    return false;
                const auto* posted = static_cast<Ov3dMessageEvent*>(event);
                return mx::shell::clickRouter().engineMessage(posted->message(), posted->wParam(),
                                                              posted->lParam());
            }
    // The hook is optional; without it the event goes on to its receiver.
    if (mx::shell::hooks().appMessage)
        return mx::shell::hooks().appMessage(*this, watched, event);
    return false;
}
