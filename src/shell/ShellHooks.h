#pragma once
// Calls that the shell makes upward or out of the process, filled by the program entry (and by
// tests, which must not end their own process).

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
    std::function<void(TFormOv3 &)> openStartupModel;
    // Every application event passes here before it is dispatched; true swallows it.
    std::function<bool(TFormOv3 &, QObject *, QEvent *)> appMessage;
    // Adds the data of every placed panel to its node in an exported Collada model
    // (EmbedPanelsToDaeFile); returns the number embedded, -1 when none. Empty until the panel
    // subsystem fills it.
    std::function<int(const std::string &)> embedPanelsToDaeFile;
    // Reads the panel records stored in a Collada model back into the panel store; empty until
    // the panel code fills it (a Collada model then opens without its panels).
    std::function<void(const std::string &colladaPath)> readPanelsFromCollada;
};

ShellHooks &hooks();

} // namespace mx::shell
