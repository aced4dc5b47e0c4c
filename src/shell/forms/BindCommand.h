#pragma once
// Binding a command handler of the main form to the control that runs it. Every subsystem binds
// its handlers only through these, in its connect<Subsystem>Commands(TFormOv3&), which
// connectAllCommands (src/app) calls once per main form:
//
//     void connectViewCommands(TFormOv3 &form)
//     {
//         bindCommand(form, form.Save1, &TFormOv3::Save1Click);
//         bindCommand(form, form.FullViewBtn, &TFormOv3::FullViewBtnClick);
//     }
//
// The handler gets the control as its sender (code that calls a handler itself passes
// nullptr). A menu item runs it when triggered, a button when clicked, a menu each time it is
// about to open, a timer on each tick; none runs while a long job runs (shell/LongJob.h).
// Binding a null control does nothing and returns false. Each bound control is marked, so a test
// of the assembled program can tell every menu item and tool button that runs a command
// (isBoundToCommand).

class QAbstractButton;
class QAction;
class QMenu;
class QObject;
class QTimer;
class TFormOv3;

using TFormOv3Handler = void (TFormOv3::*)(QObject* Sender);

bool bindCommand(TFormOv3& form, QAction* item, TFormOv3Handler handler);
bool bindCommand(TFormOv3& form, QAbstractButton* button, TFormOv3Handler handler);
bool bindCommand(TFormOv3& form, QMenu* menu, TFormOv3Handler handler);
bool bindCommand(TFormOv3& form, QTimer* timer, TFormOv3Handler handler);

// Whether bindCommand bound a handler to the control.
bool isBoundToCommand(const QObject* control);
