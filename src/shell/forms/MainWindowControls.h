#pragma once
// What the forms of every subsystem use of the main window's controls besides binding them
// (shell/forms/BindCommand.h). The controls themselves are made once, in
// MainWindowControls.cpp.

class QWidget;

namespace mx::shell
{

// Shows or hides a control; one on a tool bar is shown and hidden through the tool bar's action
// for it, so the bar closes the gap (the widget's own flag is left to the bar). Nothing for a
// null control.
void setControlVisible(QWidget* control, bool visible);

} // namespace mx::shell
