/*
 * Runs small system programs through runProgram() and checks how each way of ending shows in the
 * ProgramRun: normal exit, failed start, time limit, signal and stop request. The flags are
 * separate, so a program can have started without having finished, or have finished and crashed.
 * The later tests cover the splitting of command lines and the opening of documents, where a
 * replaceable opener collects the names instead of starting anything on the desktop. That opener
 * is shared by the process, so the tests that set it also take it out again.
 */
#include "platform/Process.h"

#include "support/QtApp.h"
#include "support/TempHome.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <thread>

#include <cerrno>
#include <filesystem>

using namespace mx::platform;

TEST(Process, ExitCodeOutputAndArgumentsAsGiven)
{
    test::qtApp();
    test::TempHome home;
    // Words that a shell would act on reach the program unchanged.
    const std::string word = "a; touch " + home.path() + "pwned $(id) `x` > y";
    const ProgramRun run = runProgram("/bin/echo", {word, "two words"});
    ASSERT_TRUE(run.started);
    EXPECT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0);
    // echo joins its arguments with one blank, so the output shows both words exactly as they were
    // passed.
    EXPECT_EQ(run.output, word + " two words\n");
    // The file would exist if a shell had seen the ";" and run the touch command.
    EXPECT_FALSE(std::filesystem::exists(home.path() + "pwned"));

    // 255 is the largest exit code a process can report and must not turn into -1.
    EXPECT_EQ(runProgram("/bin/sh", {"-c", "exit 255"}).exitCode, 255);
}

TEST(Process, ProgramThatCannotStartSaysWhy)
{
    test::qtApp();
    test::TempHome home;
    const ProgramRun missing = runProgram(home.path() + "no-such-program", {});
    EXPECT_FALSE(missing.started);
    EXPECT_EQ(missing.startErrno, ENOENT);
    EXPECT_FALSE(missing.error.empty());

    // The file exists but has no execute permission, which must be told apart from a missing file
    // by its errno.
    const std::string notExecutable = home.writeFile("plain.txt", "x");
    EXPECT_EQ(runProgram(notExecutable, {}).startErrno, EACCES);
    EXPECT_EQ(runProgram("no-such-program-on-the-path-xyz", {}).startErrno, ENOENT);
}

TEST(Process, TimeOutStopsTheProgramAndCrashIsReported)
{
    test::qtApp();
    // The program would run forever, so only the 200 ms limit can end it: started, but not
    // finished.
    const ProgramRun slow = runProgram("/bin/sleep", {"infinity"}, 200);
    EXPECT_TRUE(slow.started);
    EXPECT_FALSE(slow.finished);
    EXPECT_FALSE(slow.error.empty());

    // $$ is the shell's own process number, so it kills itself. An end by signal counts as
    // finished, with crashed set as well.
    const ProgramRun killed = runProgram("/bin/sh", {"-c", "kill -9 $$"});
    EXPECT_TRUE(killed.finished);
    EXPECT_TRUE(killed.crashed);

    // A stop request (a long job's Cancel) ends the program at once, from a worker thread too.
    ProgramRun stopped;
    int asked = 0;
    std::thread worker(
        [&] {
            // The callback answers true on its third call. The final count of 3 shows that it is
            // asked repeatedly while the program runs and not again after it has said stop.
            stopped =
                runProgram("/bin/sleep", {"infinity"}, test::kHangLimit_ms, {}, [&] { return ++asked == 3; });
        });
    // Both stopped and asked are written by the worker without a lock, so they may be read only
    // after the join.
    worker.join();
    EXPECT_TRUE(stopped.started);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_FALSE(stopped.finished);
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(stopped.error, "/bin/sleep was stopped");

    // A callback that keeps answering false must leave a normal run untouched.
    const ProgramRun quick = runProgram("/bin/echo", {"done"}, -1, {}, [] { return false; });
    EXPECT_TRUE(quick.finished);
    EXPECT_FALSE(quick.stopped);
    EXPECT_EQ(quick.output, "done\n");
}

TEST(Process, ErrorOutputIsKeptWhenAskedFor)
{
    test::qtApp();
    ProgramOptions keep;
    keep.keepErrorOutput = true;
    // The script writes to standard error and exits with 3, so text and exit code must both
    // survive a failing run.
    const ProgramRun failed = runProgram("/bin/sh", {"-c", "echo why >&2; exit 3"}, keep);
    EXPECT_EQ(failed.exitCode, 3);
    EXPECT_EQ(failed.errorOutput, "why\n");
    EXPECT_FALSE(findProgramOnPath("sh").empty());
    EXPECT_TRUE(findProgramOnPath("no-such-program-on-the-path-xyz").empty());
}

TEST(Process, SplitsCommandLinesLikeWindows)
{
    struct Case
    {
        const char* line;
        std::vector<std::string> words;
    };
    // Quotes group words and vanish, even in the middle of one: a"b c"d gives "ab cd". An empty
    // pair still makes one empty word, while an empty line makes none.
    const Case cases[] = {
        {"\"C:/Program Files/exiftool.exe\" -fast  \"a b.jpg\"",
         {"C:/Program Files/exiftool.exe", "-fast", "a b.jpg"}},
        {"  plain   words ", {"plain", "words"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
        {"", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(splitCommandLine(c.line), c.words);
    }
}

TEST(Process, DocumentsGoToTheOpener)
{
    std::vector<std::string> opened;
    setDocumentOpener(
        [&](const std::string& what)
        {
            opened.push_back(what);
            return true;
        });
    EXPECT_TRUE(openDocument("/tmp/report.html"));
    EXPECT_TRUE(openDocument("https://example.org/?q=1"));
    // The opener refers to the local vector opened, so it has to be removed before the test ends
    // or a later call would write to a dead object.
    setDocumentOpener(nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{"/tmp/report.html", "https://example.org/?q=1"}));
}

// Started from its build folder with a relative model path, the program handed the desktop
// "file:build/..." addresses, which open nothing: the opener gets the full name.
TEST(Process, RelativeDocumentReachesTheOpenerByItsFullName)
{
    test::TempHome home;
    const test::CurrentFolder inHome(home.path());
    std::vector<std::string> opened;
    setDocumentOpener(
        [&](const std::string& what)
        {
            opened.push_back(what);
            return true;
        });
    EXPECT_TRUE(openDocument("site/Reports/../Reports/house.html"));
    EXPECT_TRUE(openDocument("mailto:support@example.org"));
    setDocumentOpener(nullptr);
    // The current folder comes without a final slash, hence "/site" below; the "Reports/.." detour
    // must be gone from the name too.
    const std::string here = std::filesystem::current_path().string();
    EXPECT_EQ(opened,
              (std::vector<std::string>{here + "/site/Reports/house.html", "mailto:support@example.org"}));
}

TEST(Process, MailAddressesReachTheDesktopAsMailNotAsFiles)
{
    const std::pair<const char*, const char*> cases[] = {
        {"mailto:support@example.org", "mailto:support@example.org"},
        {"mailto: support@example.org", "mailto:support@example.org"}, // as the About box shows it
        {"MAILTO:support@example.org", "mailto:support@example.org"},
        {"https://example.org/?q=1", "https://example.org/?q=1"},
        {"/tmp/report.html", "file:///tmp/report.html"},
    };
    for (const auto& [given, url] : cases)
        EXPECT_EQ(desktopUrlOf(given).toString().toStdString(), url) << given;
}
