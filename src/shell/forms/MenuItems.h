#pragma once
// Menu items of the main window, named like the form's controls.

class QAction;
class QMenu;
class QObject;

namespace mx::shell
{

// A new action owned by owner with its object name, caption and hint (status tip and tool tip),
// put into menu before the action before (at the end when before is null).
QAction* addMenuItem(QMenu* menu, QObject* owner, const char* name, const char* caption,
                     const char* hint = nullptr, QAction* before = nullptr);

} // namespace mx::shell
