#pragma once
// A temporary folder that stands for HOME while a test runs.

#include <functional>
#include <string>
#include <string_view>

namespace test
{

// Makes a fresh folder under the system's temporary folder and points HOME at it; the
// destructor puts HOME back as it was (unset when it was unset) and removes the folder.
class TempHome
{
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    // The folder, ending with "/" (HOME itself is set without the final "/").
    const std::string& path() const { return m_path; }
    // path() + relative; nothing is created.
    std::string file(std::string_view relative) const;
    // Creates path() + relative with its parents; returns it ending with "/".
    std::string makeFolder(std::string_view relative) const;
    // Writes content to path() + relative (parent folders made); returns the full path, or an
    // empty string (and a test failure) when it cannot be written.
    std::string writeFile(std::string_view relative, std::string_view content) const;

    // Hostile stand-ins for a received file at path() + relative (parent folders made), each
    // returning the full path: a named pipe no one writes to (opening it to read would wait
    // for ever), a link to the endless device /dev/zero, and a file of size bytes that takes no
    // disk (all zero bytes but the few of start, written at its beginning).
    std::string makeFifo(std::string_view relative) const;
    std::string makeLinkToDevZero(std::string_view relative) const;
    std::string makeSparseFile(std::string_view relative, unsigned long long size,
                               std::string_view start = {}) const;

private:
    std::string m_path;
    std::string m_oldHome;
    bool m_hadHome = false;
};

// Writes path through the atomic writer in a child process that is killed halfway, as a run ended
// by the system or the user; returns the temporary file it left beside path (empty, with a test
// failure, when none was left).
std::string writeKilledHalfway(const std::string& path);

// Runs work in a child process that is killed (SIGKILL, as a kill -9 from outside) at its
// kill-th file sync (data or folder), and waits for it: nothing of the run's own cleanup happens.
void runKilledAtSync(int kill, const std::function<void()>& work);

// Makes folder the current folder for its lifetime (as a user starting the program from there);
// the destructor goes back to the folder that was current before.
class CurrentFolder
{
public:
    explicit CurrentFolder(const std::string& folder);
    ~CurrentFolder();
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::string m_previous;
};

// The whole content of a file; empty when it cannot be read.
std::string readFile(const std::string& path);
bool fileExists(const std::string& path);

} // namespace test
