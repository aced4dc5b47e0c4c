#pragma once
// What the program entry and the test sessions do alike around the main window: bring every
// subsystem's state back to program start, and join the observer lists through which the
// lower libraries reach the higher ones.

class TFormOv3;

namespace mx::app
{

// Every subsystem's state as at program start (shell, open model, view, photos, model files,
// panel store, measuring); the trace file and the comprehensive log are closed and every
// observer list and click-router registration is dropped. Data folders must be set afterwards.
void resetProcessState();

// Joins every subsystem to the observer lists of the libraries below it. Joining twice is
// harmless (a join under the same name replaces the first).
void joinAllObservers();

} // namespace mx::app

// Binds every subsystem's commands to the main form's controls and registers their click-router
// tools and handlers; main() and the test sessions call it once per main form.
void connectAllCommands(TFormOv3& form);
