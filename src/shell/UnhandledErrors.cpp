/*
 * Routes Qt events through a guard that turns an escaped exception into a report and the end of
 * the process. The report's return value becomes the exit code handed to endProcess.
 */
#include "shell/UnhandledErrors.h"

#include "shell/KorvelMessages.h"
#include "shell/ShellHooks.h"
#include "shell/Trace.h"

#include <cstdio>
#include <exception>

namespace mx::shell
{

int reportUnhandledError(const std::string& what)
{
    const std::string text = "The program met an error it cannot recover from and closes:\n" + what;
    // Standard error and the trace come before the message box, so the text is kept even if the
    // box fails.
    std::fprintf(stderr, "%s\n", text.c_str());
    trace(text);
    // A second error while telling the user must not hide the first one's exit code.
    try
    {
        MyMessageBox(text, "Modelux 3D", MB_OK | MB_ICONERROR);
    }
    catch (...)
    {
    }
    return kUnhandledErrorExitCode;
}

bool dispatchGuarded(const std::function<bool()>& dispatch)
{
    // The text is copied out because e.what() need not outlive the catch block.
    std::string what;
    try
    {
        return dispatch();
    }
    catch (const std::exception& e)
    {
        what = e.what();
    }
    catch (...)
    {
        what = "an unknown error";
    }
    endProcess(reportUnhandledError(what));
    return true;
}

bool GuardedApplication::notify(::QObject* receiver, ::QEvent* event)
{
    return dispatchGuarded([&] { return QApplication::notify(receiver, event); });
}

} // namespace mx::shell
