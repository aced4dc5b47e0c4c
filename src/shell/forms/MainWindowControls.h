#pragma once
// What the forms of every subsystem use of the main window's controls besides binding them
// (shell/forms/BindCommand.h). The controls themselves are made once, in
// MainWindowControls.cpp.

class QAction;
class QWidget;

namespace mx::shell
{

// Shows or hides a control; one on a tool bar is shown and hidden through the tool bar's action
// for it, so the bar closes the gap (the widget's own flag is left to the bar). Nothing for a
// null control. A control that awaits its command (ControlsAwaitingCommands.h) stays hidden.
void setControlVisible(QWidget* control, bool visible);
// Shows or hides a menu item, the same way.
void setItemVisible(QAction* item, bool visible);

} // namespace mx::shell
