#pragma once
// Calls that the shell makes upward or out of the process, filled by the program entry (and by
// tests, which must not end their own process). What the model files tell the libraries above
// them goes through observer lists instead (models/ModelEvents.h).

#include <functional>
#include <string>

class TFormOv3;
class QObject;
class QEvent;

namespace mx::shell
{

struct ShellHooks
{
    // Ends the process at once with this exit code (no destructors run).
    std::function<void(int)> exitProcess;
    // The model-open command run at the end of start-up; shows the main window.
    std::function<void(TFormOv3&)> openStartupModel;
    // Every application event passes here before it is dispatched; true swallows it.
    std::function<bool(TFormOv3&, QObject*, QEvent*)> appMessage;
};

ShellHooks& hooks();

} // namespace mx::shell
