#include "shell/forms/BindCommand.h"

#include "shell/forms/Unit1.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QTimer>

namespace
{

constexpr const char* kBoundProperty = "mx.boundToCommand";

template <class Control, class Signal>
bool bind(TFormOv3& form, Control* control, Signal signal, TFormOv3Handler handler)
{
    if (!control || !handler)
        return false;
    QObject::connect(control, signal, &form, [&form, control, handler] { (form.*handler)(control); });
    control->setProperty(kBoundProperty, true);
    return true;
}

} // namespace

bool bindCommand(TFormOv3& form, QAction* item, TFormOv3Handler handler)
{
    return bind(form, item, &QAction::triggered, handler);
}

bool bindCommand(TFormOv3& form, QAbstractButton* button, TFormOv3Handler handler)
{
    return bind(form, button, &QAbstractButton::clicked, handler);
}

bool bindCommand(TFormOv3& form, QMenu* menu, TFormOv3Handler handler)
{
    return bind(form, menu, &QMenu::aboutToShow, handler);
}

bool bindCommand(TFormOv3& form, QTimer* timer, TFormOv3Handler handler)
{
    return bind(form, timer, &QTimer::timeout, handler);
}

bool isBoundToCommand(const QObject* control)
{
    return control && control->property(kBoundProperty).toBool();
}
