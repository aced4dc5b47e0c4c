// The long-job helper: the work on a worker thread, its results applied on the window's thread,
// Cancel from the box, from Esc and from code, commands refused while it runs, frames stepped on
// the window's thread, and calls from inside a job run at once.
#include "shell/LongJob.h"

#include "core/PanelStore.h"
#include "platform/DialogScript.h"
#include "shell/ShellEvents.h"
#include "shell/forms/Unit1.h"

#include "support/MainFormSession.h"
#include "support/QtApp.h"
#include "support/ScriptedDialogs.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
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
        });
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
        const JobEnd end = mx::shell::runLongJob(
            {.title = "Endless", .showAfter_ms = 50},
            [&](JobControl& job)
            {
                const auto start = std::chrono::steady_clock::now();
                while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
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
            [&] { applied = true; });
        EXPECT_EQ(end, JobEnd::Cancelled);
        EXPECT_TRUE(workSawCancel);
        EXPECT_FALSE(applied);
    }
}

TEST(LongJob, FailedOrThrowingWorkAppliesNothing)
{
    test::qtApp();
    bool applied = false;
    EXPECT_EQ(mx::shell::runLongJob(
                  {.title = "No"}, [](JobControl&) { return false; }, [&] { applied = true; }),
              JobEnd::Failed);
    EXPECT_EQ(mx::shell::runLongJob(
                  {.title = "Throws"}, [](JobControl&) -> bool { throw std::runtime_error("broken"); },
                  [&] { applied = true; }),
              JobEnd::Failed);
    EXPECT_FALSE(applied);
    EXPECT_FALSE(mx::shell::longJobRunning());
}

// A job asked for inside a job (by its work on a worker, or by its apply step) is part of it:
// it runs at once on that thread, with no second box and no second worker.
TEST(LongJob, JobsAskedForInsideAJobRunAtOnce)
{
    test::qtApp();
    std::thread::id outerWorker, innerFromWork, innerFromApply;
    mx::shell::runLongJob(
        {.title = "Outer"},
        [&](JobControl&)
        {
            outerWorker = std::this_thread::get_id();
            mx::shell::runLongJob({.title = "Inner"},
                                  [&](JobControl&)
                                  {
                                      innerFromWork = std::this_thread::get_id();
                                      return true;
                                  });
            return true;
        },
        [&]
        {
            mx::shell::runLongJob({.title = "Inner"},
                                  [&](JobControl&)
                                  {
                                      innerFromApply = std::this_thread::get_id();
                                      return true;
                                  });
        });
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
    EXPECT_EQ(mx::shell::runWindowSteps({.title = "Frames"}, 5,
                                        [&](int index, JobControl& job)
                                        {
                                            allOnWindow = allOnWindow && onWindowThread();
                                            done.push_back(index);
                                            return job.progress((index + 1) * 20);
                                        }),
              JobEnd::Done);
    EXPECT_EQ(done, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(allOnWindow);

    done.clear();
    EXPECT_EQ(mx::shell::runWindowSteps({.title = "Frames"}, 1000,
                                        [&](int index, JobControl&)
                                        {
                                            done.push_back(index);
                                            if (index == 10) // seen on the next turn of the loop
                                                QCoreApplication::postEvent(
                                                    &window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape,
                                                                           Qt::NoModifier));
                                            return true;
                                        }),
              JobEnd::Cancelled);
    EXPECT_GT(done.size(), 10u);
    EXPECT_LT(done.size(), 20u);

    EXPECT_EQ(
        mx::shell::runWindowSteps({.title = "Frames"}, 5, [&](int index, JobControl&) { return index < 2; }),
        JobEnd::Failed);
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
    mx::shell::runLongJob({.title = "Busy"},
                          [](JobControl& job)
                          {
                              for (int p = 0; p < 10; ++p)
                              {
                                  job.progress(p * 10);
                                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
                              }
                              return true;
                          });
    EXPECT_TRUE(tried);
    EXPECT_EQ(NumPanelsCreated, 7);
    EXPECT_EQ(dialogs.pending(), 0u);

    test::expectMessageBox("Save the panels first?", test::kIdNo); // the seven are not saved
    test::expectCancel(mx::platform::DialogKind::OpenFile, "");
    form.OpenFrommenu->trigger();
    EXPECT_EQ(NumPanelsCreated, 0);
}

} // namespace
