#pragma once
// The last line of defence: an exception that escaped every handler is logged, shown to the user,
// and ends the process with a non-zero exit code, so neither a session nor a script mistakes the
// end for a normal close.

#include <QApplication>
#include <QEvent>

#include <functional>
#include <string>

namespace mx::shell
{

// The exit code of a process ended by an unhandled error.
constexpr int kUnhandledErrorExitCode = 3;

// Writes what to standard error and the trace file of the run and tells the user in a message
// box; returns kUnhandledErrorExitCode.
int reportUnhandledError(const std::string& what);

// Runs dispatch; an exception it throws is reported and ends the process through the shell's
// exit hook. Returns dispatch's result, true after an exception (the event counts as handled).
bool dispatchGuarded(const std::function<bool()>& dispatch);

// The program's application object: every event is dispatched through dispatchGuarded.
class GuardedApplication : public QApplication
{
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(::QObject* receiver, ::QEvent* event) override;
};

} // namespace mx::shell
