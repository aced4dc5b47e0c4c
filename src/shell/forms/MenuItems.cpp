/*
 * Builds one named menu action and inserts it into a menu; the action belongs to owner, so the
 * menu does not delete it.
 */
#include "shell/forms/MenuItems.h"

#include <QAction>
#include <QMenu>

namespace mx::shell
{

QAction* addMenuItem(QMenu* menu, QObject* owner, const char* name, const char* caption, const char* hint,
                     QAction* before)
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(name);
    if (hint)
    {
        action->setStatusTip(hint);
        action->setToolTip(hint);
    }
    menu->insertAction(before, action);
    return action;
}

} // namespace mx::shell
