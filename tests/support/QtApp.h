#pragma once
// The one QApplication of a test program, and the main() every test program shares.

class QApplication;

namespace test
{

// The test program's QApplication, made on first use. The platform plugin comes from
// QT_QPA_PLATFORM (the tests run under Xvfb with "xcb"); without it and without a display,
// "offscreen" is used so that a run outside Xvfb fails in the test, not in the plugin loader.
// LC_NUMERIC is "C" afterwards, as in the program.
QApplication& qtApp();

// Runs the event loop for about ms milliseconds (at least one pass), so queued events,
// deferred deletes and timers get their turn.
void processEvents(int ms = 0);

// What main() does: initialises GoogleTest, runs every test and then destroys the application
// (if a test made one) while the test program is still whole. Returns the run's exit code.
int runAllTests(int argc, char** argv);

} // namespace test
