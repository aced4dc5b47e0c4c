#pragma once
// The main window's controls whose commands are not part of the program yet. They are made in
// their place (MainWindowControls.cpp) but stay hidden, whatever else would show them, until
// their command lands: the work that builds a command removes its controls from the list in
// ControlsAwaitingCommands.cpp and binds them.

class QObject;
class TFormOv3;

namespace mx::shell
{

// Whether the control (a menu item, a sub-menu's action or a tool bar widget) waits for its
// command, by its object name.
bool awaitsItsCommand(const QObject* control);

// Hides every control of the list.
void hideControlsAwaitingCommands(TFormOv3& form);

} // namespace mx::shell
