#pragma once
// Outside programs and documents. Programs run from an argument vector and never through a
// shell, so no text from a file or a user can change what is run. Documents and web addresses
// open with the desktop's associated program.

#include <QUrl>

#include <functional>
#include <string>
#include <vector>

namespace mx::platform
{

struct ProgramRun
{
    bool started = false;    // the program could be started
    bool finished = false;   // it ended by itself (not killed at the time-out or on a stop)
    bool stopped = false;    // killed because stop asked for it
    bool crashed = false;    // it was ended by a signal
    int exitCode = -1;       // valid when finished and not crashed
    int startErrno = 0;      // why it did not start (ENOENT, EACCES, ...); 0 when it started
    std::string output;      // what it wrote to standard output
    std::string errorOutput; // what it wrote to standard error, when asked to keep it
    std::string error;       // text for the user when it did not start or did not finish
};

struct ProgramOptions
{
    int timeout_ms = -1;          // negative: no limit; a program still running then is killed
    std::string workingFolder;    // empty keeps the current folder
    bool keepErrorOutput = false; // standard error into errorOutput instead of this program's own
    // Asked every few dozen milliseconds while the program runs (a long job's Cancel); true kills it.
    std::function<bool()> stop;
};

// Runs program with arguments and waits for its end as options say. Any thread may call it.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const ProgramOptions& options);

// Runs program with arguments and waits for its end, at most timeout_ms (negative: no limit;
// a program still running then is killed). workingFolder empty keeps the current folder. stop
// (may be empty) is asked every few dozen milliseconds while the program runs (a long job's
// Cancel); true kills it. Any thread may call it.
ProgramRun runProgram(const std::string& program, const std::vector<std::string>& arguments,
                      int timeout_ms = -1, const std::string& workingFolder = {},
                      const std::function<bool()>& stop = {});

// The full path of a program found on PATH; empty when there is none.
std::string findProgramOnPath(const std::string& name);

// Starts program without waiting for it. False, with error set, when it cannot be started.
bool startProgram(const std::string& program, const std::vector<std::string>& arguments, std::string& error);

// Splits a command line into its words the way a Windows command line is split: blanks separate,
// double quotes group blanks and are removed. Nothing in the line is interpreted further.
std::vector<std::string> splitCommandLine(const std::string& commandLine);

// The address the desktop's opener gets for a path or an address: a web or file address as it
// stands, a mail address ("mailto:" with or without a blank after it) as "mailto:" + the address,
// anything else as a local file.
QUrl desktopUrlOf(const std::string& pathOrUrl);

// Opens a file or an address ("http://...", "https://...", "file://...", "mailto:...") with the desktop's
// associated program. A program, script, launcher or system file is handed over only after the
// user's yes, an address of another kind never (see DocumentCheck.h). False when it was not
// handed over or no program could be asked to open it.
bool openDocument(const std::string& pathOrUrl);

// Replaces the desktop call of openDocument (tests record the request instead of starting a
// browser); an empty function restores the desktop call.
void setDocumentOpener(std::function<bool(const std::string&)> opener);

} // namespace mx::platform
