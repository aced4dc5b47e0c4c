// The long-job helper: the work on a worker thread, its results applied on the window's thread,
// Cancel from the box, from Esc and from code, commands refused while it runs, frames stepped on
// the window's thread, and calls from inside a job run at once.
#include "shell/LongJob.h"

#include "core/PanelStore.h"
#include "engine/ov3dx.h"
#include "platform/DialogScript.h"
#include "shell/ShellEvents.h"
#include "shell/ShellHooks.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"
#include "shell/forms/Unit1.h"

#include "support/EngineReadings.h"
#include "support/MainFormSession.h"
#include "support/QtApp.h"
#include "support/ScriptedDialogs.h"
#include "support/TempHome.h"
#include "support/Wait.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace
{

using mx::shell::JobControl;
using mx::shell::JobEnd;

// Joins the job progress list for the test's lifetime.
class ProgressWatch
{
public:
    explicit ProgressWatch(std::function<void(const std::string&, int)> watch)
    {
        mx::shell::shellEvents().jobProgress.join("test", std::move(watch));
    }
    ~ProgressWatch() { mx::shell::shellEvents().jobProgress.leave("test"); }
};

bool onWindowThread()
{
    return QThread::currentThread() == qApp->thread();
}

void pressEscape(QWidget& target)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&target, &press);
}

TEST(LongJob, WorkRunsOffTheWindowAndItsResultsApplyOnIt)
{
    test::qtApp();
    std::vector<int> seen;
    bool observedOnWindow = true;
    ProgressWatch watch(
        [&](const std::string& title, int percent)
        {
            EXPECT_EQ(title, "Counting");
            observedOnWindow = observedOnWindow && onWindowThread() && mx::shell::longJobRunning();
            seen.push_back(percent);
        });
    bool workOffWindow = false, applyOnWindow = false, runningDuringApply = false;
    int result = 0, applied = 0;
    std::string error;
    const JobEnd end = mx::shell::runLongJob(
        {.title = "Counting"},
        [&](JobControl& job)
        {
            workOffWindow = !onWindowThread();
            for (int p = 0; p <= 100; p += 25)
            {
                job.progress(p);
                std::this_thread::sleep_for(std::chrono::milliseconds(40));
            }
            result = 42;
            return true;
        },
        [&]
        {
            applyOnWindow = onWindowThread();
            runningDuringApply = mx::shell::longJobRunning();
            applied = result;
        },
        error);
    EXPECT_EQ(end, JobEnd::Done);
    EXPECT_TRUE(workOffWindow);
    EXPECT_TRUE(applyOnWindow);
    EXPECT_TRUE(runningDuringApply) << "no command may slip in before the results are in";
    EXPECT_EQ(applied, 42);
    EXPECT_FALSE(mx::shell::longJobRunning());
    ASSERT_FALSE(seen.empty());
    EXPECT_TRUE(observedOnWindow);
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

// Cancel from code, from Esc pressed on any window and from the box's own button: the work sees
// it, stops, and nothing is applied.
TEST(LongJob, CancelStopsTheWorkAndNothingIsApplied)
{
    test::qtApp();
    QWidget window;
    window.show();
    enum class Way
    {
        Code,
        Escape,
        Button
    };
    for (const Way way : {Way::Code, Way::Escape, Way::Button})
    {
        SCOPED_TRACE(static_cast<int>(way));
        bool asked = false;
        ProgressWatch watch(
            [&](const std::string&, int)
            {
                if (asked)
                    return;
                if (way == Way::Code)
                    mx::shell::cancelLongJob();
                else if (way == Way::Escape)
                    pressEscape(window);
                else if (QWidget* box = QApplication::activeModalWidget())
                {
                    // The box shows once the work has lasted a moment.
                    for (QPushButton* button : box->findChildren<QPushButton*>())
                        if (button->text() == "Cancel")
                            button->click();
                }
                else
                    return;
                asked = true;
            });
        bool applied = false, workSawCancel = false;
        std::string error;
        const JobEnd end = mx::shell::runLongJob(
            {.title = "Endless", .showAfter_ms = 50},
            [&](JobControl& job)
            {
                // Until cancelled; the hang limit only ends a cancel that never comes.
                const auto start = std::chrono::steady_clock::now();
                while (std::chrono::steady_clock::now() - start <
                       std::chrono::milliseconds(test::kHangLimit_ms))
                {
                    if (!job.progress(1))
                    {
                        workSawCancel = true;
                        return true;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                }
                return true;
            },
            [&] { applied = true; }, error);
        EXPECT_EQ(end, JobEnd::Cancelled);
        EXPECT_TRUE(workSawCancel);
        EXPECT_FALSE(applied);
    }
}

// A failed job applies nothing and always says why: the work's own reason, or what the work or
// its apply step threw; a failed allocation reads "not enough memory". Run from inside a job
// (no box, no worker) the same holds.
TEST(LongJob, FailedOrThrowingWorkAppliesNothingAndSaysWhy)
{
    test::qtApp();
    struct Case
    {
        const char* name;
        std::function<bool(JobControl&)> work;
        std::function<void()> apply;
        const char* reason;
    };
    bool applied = false;
    const auto markApplied = [&] { applied = true; };
    const Case cases[] = {
        {"returns false", [](JobControl&) { return false; }, markApplied,
         "\"No\" stopped without saying why."},
        {"throws", [](JobControl&) -> bool { throw std::runtime_error("broken"); }, markApplied, "broken"},
        {"runs out of memory", [](JobControl&) -> bool { throw std::bad_alloc(); }, markApplied,
         "not enough memory"},
        {"apply throws", [](JobControl&) { return true; }, [] { throw std::runtime_error("disk gone"); },
         "disk gone"},
    };
    for (const bool nested : {false, true})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (nested ? " inside a job" : ""));
            applied = false;
            std::string error;
            JobEnd end = JobEnd::Done;
            const auto run = [&] { end = mx::shell::runLongJob({.title = "No"}, c.work, c.apply, error); };
            if (nested)
            {
                std::string outerError;
                (void)mx::shell::runLongJob(
                    {.title = "Outer"},
                    [&](JobControl&)
                    {
                        run();
                        return true;
                    },
                    outerError);
            }
            else
                run();
            EXPECT_EQ(end, JobEnd::Failed);
            EXPECT_EQ(error, c.reason);
            EXPECT_FALSE(applied);
            EXPECT_FALSE(mx::shell::longJobRunning());
        }
    // A work that says why keeps its own text.
    std::string error;
    EXPECT_EQ(mx::shell::runLongJob(
                  {.title = "Own"},
                  [&](JobControl&)
                  {
                      error = "The archive is damaged";
                      return false;
                  },
                  error),
              JobEnd::Failed);
    EXPECT_EQ(error, "The archive is damaged");
    EXPECT_EQ(mx::shell::runWindowSteps(
                  {.title = "Frames"}, 3, [](int, JobControl&) -> bool { throw std::bad_alloc(); }, error),
              JobEnd::Failed);
    EXPECT_EQ(error, "not enough memory");
}

// A job asked for inside a job (by its work on a worker, or by its apply step) is part of it:
// it runs at once on that thread, with no second box and no second worker.
TEST(LongJob, JobsAskedForInsideAJobRunAtOnce)
{
    test::qtApp();
    std::thread::id outerWorker, innerFromWork, innerFromApply;
    std::string error;
    // An inner job that notes the thread it ran on.
    const auto inner = [&error](std::thread::id& ranOn)
    {
        (void)mx::shell::runLongJob(
            {.title = "Inner"},
            [&ranOn](JobControl&)
            {
                ranOn = std::this_thread::get_id();
                return true;
            },
            error);
    };
    (void)mx::shell::runLongJob(
        {.title = "Outer"},
        [&](JobControl&)
        {
            outerWorker = std::this_thread::get_id();
            inner(innerFromWork);
            return true;
        },
        [&] { inner(innerFromApply); }, error);
    EXPECT_EQ(innerFromWork, outerWorker);
    EXPECT_EQ(innerFromApply, std::this_thread::get_id());
}

// Frames the engine must draw: every step on the window's thread, in order, with the event loop
// turning between them, so Esc stops them.
TEST(LongJob, WindowStepsRunInOrderAndEscapeStopsThem)
{
    test::qtApp();
    QWidget window;
    window.show();
    std::vector<int> done;
    bool allOnWindow = true;
    std::string error;
    EXPECT_EQ(mx::shell::runWindowSteps(
                  {.title = "Frames"}, 5,
                  [&](int index, JobControl& job)
                  {
                      allOnWindow = allOnWindow && onWindowThread();
                      done.push_back(index);
                      return job.progress((index + 1) * 20);
                  },
                  error),
              JobEnd::Done);
    EXPECT_EQ(done, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(allOnWindow);

    done.clear();
    EXPECT_EQ(mx::shell::runWindowSteps(
                  {.title = "Frames"}, 1000,
                  [&](int index, JobControl&)
                  {
                      done.push_back(index);
                      if (index == 10) // seen on the next turn of the loop
                          QCoreApplication::postEvent(
                              &window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
                      return true;
                  },
                  error),
              JobEnd::Cancelled);
    EXPECT_GT(done.size(), 10u);
    EXPECT_LT(done.size(), 20u);

    EXPECT_EQ(mx::shell::runWindowSteps(
                  {.title = "Frames"}, 5, [&](int index, JobControl&) { return index < 2; }, error),
              JobEnd::Failed);
}

// A job's progress stayed on the status bar after it ended ("Import shape file 0%", "Finding
// unanalyzed models 75%"), and so did its last status line on the engine's strip. Both go with
// the job; a text its results put there is the news and stays.
TEST(LongJob, ItsProgressAndStatusLineGoWhenItEnds)
{
    test::DialogScriptGuard dialogs;
    test::MainFormSession session;
    const QLabel& progressPanel = *session.form().StatusPanels[3];
    const auto count = [](JobControl& job)
    {
        job.status("Counted 3 of 4");
        return job.progress(75);
    };
    std::string error;
    ASSERT_EQ(mx::shell::runLongJob({.title = "Counting"}, count, error), JobEnd::Done);
    EXPECT_EQ(progressPanel.text().toStdString(), "");
    EXPECT_TRUE(test::statusStripShows(""));

    ASSERT_EQ(mx::shell::runLongJob(
                  {.title = "Counting"}, count, [] { SSetTextOv3W("Counted: 4"); }, error),
              JobEnd::Done);
    EXPECT_EQ(progressPanel.text().toStdString(), "");
    EXPECT_TRUE(test::statusStripShows("Counted: 4"));
}

// While a job runs no command of the main window runs, whichever way it is asked for; the model
// open says why. Afterwards the same command runs again.
TEST(LongJob, CommandsAreRefusedWhileAJobRuns)
{
    test::DialogScriptGuard dialogs;
    test::MainFormSession session({.beforeStart = {}, .show = false});
    TFormOv3& form = session.form();
    NumPanelsCreated = 7;
    bool tried = false;
    ProgressWatch watch(
        [&](const std::string&, int)
        {
            if (tried)
                return;
            tried = true;
            form.OpenFrommenu->trigger(); // would empty the panel store and ask for a file
            test::expectMessageBox("\"Busy\" is still running", test::kIdOk);
            form.ReadModelBtnClick(nullptr);
        });
    std::string error;
    (void)mx::shell::runLongJob(
        {.title = "Busy"},
        [](JobControl& job)
        {
            for (int p = 0; p < 10; ++p)
            {
                job.progress(p * 10);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            return true;
        },
        error);
    EXPECT_TRUE(tried);
    EXPECT_EQ(NumPanelsCreated, 7);
    EXPECT_EQ(dialogs.pending(), 0u);

    test::expectMessageBox("Save the panels first?", test::kIdNo); // the seven are not saved
    test::expectCancel(mx::platform::DialogKind::OpenFile, "");
    form.OpenFrommenu->trigger();
    EXPECT_EQ(NumPanelsCreated, 0);
}

// Closing the window while a job ran (before its box appeared) asked "really exit?" and ended
// the process at once: the engine stopped under the worker and the trace lost its last lines.
// Now the close asks to cancel the job, and the run ends once the job has stopped, with the
// trace file flushed and closed.
TEST(LongJob, CloseDuringAJobCancelsItAndEndsTheRunAfterIt)
{
    test::DialogScriptGuard dialogs;
    test::MainFormSession session({.beforeStart = {}, .show = false});
    ASSERT_NE(fp_prt, nullptr);
    const auto recordExit = mx::shell::hooks().exitProcess;
    bool endedUnderTheJob = false;
    mx::shell::hooks().exitProcess = [&](int code)
    {
        endedUnderTheJob = mx::shell::longJobRunning();
        recordExit(code);
    };
    bool closed = false;
    ProgressWatch watch(
        [&](const std::string&, int)
        {
            if (closed)
                return;
            closed = true;
            test::expectMessageBox("\"Writing\" is still running.\nCancel it and exit?", test::kIdYes);
            EXPECT_FALSE(session.form().close()); // as the window's close button asks
        });
    std::string error;
    const JobEnd end = mx::shell::runLongJob(
        {.title = "Writing"},
        [](JobControl& job)
        {
            const auto start = std::chrono::steady_clock::now();
            while (job.progress(50) &&
                   std::chrono::steady_clock::now() - start < std::chrono::milliseconds(test::kHangLimit_ms))
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::fputs("the job's last line\n", fp_prt); // buffered, not flushed
            return true;
        },
        error);
    EXPECT_TRUE(closed);
    EXPECT_EQ(end, JobEnd::Cancelled);
    EXPECT_EQ(session.exitCode(), -1) << "the run ended under the job";
    EXPECT_NE(dllOpen, 0);
    ASSERT_TRUE(test::waitUntil([&] { return session.exitCode() != -1; }));
    EXPECT_EQ(session.exitCode(), 0);
    EXPECT_FALSE(endedUnderTheJob);
    EXPECT_EQ(dllOpen, 0);
    EXPECT_EQ(fp_prt, nullptr);
    EXPECT_NE(test::readFile(LogFile).find("the job's last line\n"), std::string::npos);
    EXPECT_EQ(dialogs.pending(), 0u);
}

// No to the question: the job goes on and ends as it would, and the program stays.
TEST(LongJob, CloseAnsweredNoLeavesTheJobRunning)
{
    test::DialogScriptGuard dialogs;
    test::MainFormSession session({.beforeStart = {}, .show = false});
    bool closed = false;
    ProgressWatch watch(
        [&](const std::string&, int)
        {
            if (closed)
                return;
            closed = true;
            test::expectMessageBox("\"Counting\" is still running.\nCancel it and exit?", test::kIdNo);
            session.form().close();
        });
    std::string error;
    EXPECT_EQ(mx::shell::runLongJob(
                  {.title = "Counting"},
                  [](JobControl& job)
                  {
                      for (int p = 0; p <= 100; p += 20)
                      {
                          job.progress(p);
                          std::this_thread::sleep_for(std::chrono::milliseconds(20));
                      }
                      return true;
                  },
                  error),
              JobEnd::Done);
    EXPECT_TRUE(closed);
    test::deliverPostedEvents(); // an end of the run after the job would have come by now
    EXPECT_EQ(session.exitCode(), -1);
    EXPECT_NE(fp_prt, nullptr);
}

} // namespace
