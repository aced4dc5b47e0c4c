#include "shell/forms/BindCommand.h"

#include "shell/LongJob.h"
#include "shell/forms/Unit1.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTimer>

namespace
{

constexpr const char* kBoundProperty = "mx.boundToCommand";

// While a long job runs no command runs: the job's data and the scene stay as the job took
// them, and nothing is re-entered from the event loop the job keeps turning. A refused click
// beeps; a refused timer tick or menu opening passes silently.
template <class Control, class Signal>
bool bind(TFormOv3& form, Control* control, Signal signal, TFormOv3Handler handler, bool userCommand)
{
    if (!control || !handler)
        return false;
    QObject::connect(control, signal, &form,
                     [&form, control, handler, userCommand]
                     {
                         if (mx::shell::longJobRunning())
                         {
                             if (userCommand)
                                 QApplication::beep();
                             return;
                         }
                         (form.*handler)(control);
                     });
    control->setProperty(kBoundProperty, true);
    return true;
}

} // namespace

bool bindCommand(TFormOv3& form, QAction* item, TFormOv3Handler handler)
{
    return bind(form, item, &QAction::triggered, handler, true);
}

bool bindCommand(TFormOv3& form, QAbstractButton* button, TFormOv3Handler handler)
{
    return bind(form, button, &QAbstractButton::clicked, handler, true);
}

bool bindCommand(TFormOv3& form, QMenu* menu, TFormOv3Handler handler)
{
    return bind(form, menu, &QMenu::aboutToShow, handler, false);
}

bool bindCommand(TFormOv3& form, QTimer* timer, TFormOv3Handler handler)
{
    return bind(form, timer, &QTimer::timeout, handler, false);
}

bool isBoundToCommand(const QObject* control)
{
    return control && control->property(kBoundProperty).toBool();
}
