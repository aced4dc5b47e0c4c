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

// A CSV file written by a listing command, to be shown in the measurements workbook.
struct CsvListing
{
    std::string caption; // the workbook window's caption
    std::string file;    // the CSV file, first line the header
    int columns = 0;     // the grid is cleared and set to this many columns first; 0 loads over it
};

struct ShellHooks
{
    // Ends the process at once with this exit code (no destructors run).
    std::function<void(int)> exitProcess;
    // The model-open command run at the end of start-up; shows the main window.
    std::function<void(TFormOv3&)> openStartupModel;
    // Every application event passes here before it is dispatched; true swallows it.
    std::function<bool(TFormOv3&, QObject*, QEvent*)> appMessage;
    // Shows a listing in the measurements workbook; filled by the measuring commands.
    std::function<void(const CsvListing&)> showListing;
};

ShellHooks& hooks();

// Closes the trace file of the run (fp_prt) and the comprehensive log, so every line written to
// them is on the disk; later lines go nowhere.
void closeRunFiles();
// Ends the process with this exit code (hooks().exitProcess) after closeRunFiles: every way the
// program ends goes through here.
void endProcess(int code);

// The exit code of a run the system asked to end (SIGTERM): 128 and the signal's number, as a
// shell reports a process that signal ended.
constexpr int kTerminationExitCode = 128 + 15;

// The one call point of every listing: hands it to the workbook. False when no workbook is
// joined (nothing is shown).
bool showCsvListing(const CsvListing& listing);

} // namespace mx::shell
