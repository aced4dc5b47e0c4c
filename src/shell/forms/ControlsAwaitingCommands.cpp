#include "shell/forms/ControlsAwaitingCommands.h"

#include "shell/forms/MainWindowControls.h"
#include "shell/forms/Unit1.h"

#include <QAction>
#include <QWidget>

#include <algorithm>
#include <array>
#include <iterator>

namespace
{

// By object name, in the order of the menus and then the tool bar. Every control has its command
// now; one added before its command lands is named here until then.
constexpr std::array<const char*, 0> kAwaitingTheirCommands{};

} // namespace

namespace mx::shell
{

bool awaitsItsCommand(const QObject* control)
{
    if (!control)
        return false;
    const QString name = control->objectName();
    return std::any_of(std::begin(kAwaitingTheirCommands), std::end(kAwaitingTheirCommands),
                       [&name](const char* awaiting) { return name == QLatin1String(awaiting); });
}

void hideControlsAwaitingCommands(TFormOv3& form)
{
    for (QAction* item : form.findChildren<QAction*>())
        if (awaitsItsCommand(item))
            item->setVisible(false);
    for (QWidget* control : form.findChildren<QWidget*>())
        if (awaitsItsCommand(control))
            setControlVisible(control, false);
}

} // namespace mx::shell
