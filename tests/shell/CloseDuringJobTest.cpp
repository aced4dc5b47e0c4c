// Closing the main window while a job runs, as users do: the close comes from the window system,
// the questions are real message boxes, and their answers are keys from the X server that come
// late, once the job's progress box would have appeared.
#include "core/PanelStore.h"
#include "platform/SignalWatch.h"
#include "shell/LongJob.h"
#include "shell/ShellEvents.h"
#include "shell/ShellState.h"
#include "shell/forms/Unit1.h"

#include "support/MainFormSession.h"
#include "support/QtApp.h"
#include "support/UserSteps.h"
#include "support/Wait.h"
#include "support/XServerInput.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace
{

using mx::shell::JobControl;
using mx::shell::JobEnd;
using test::UserSteps;

constexpr const char* kJob = "Writing";

// The job's progress box when it shows.
QDialog* shownProgressBox()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QDialog*>(w);
            box && box->isVisible() && !qobject_cast<QMessageBox*>(box) && box->windowTitle() == kJob)
            return box;
    return nullptr;
}

void typeInto(QWidget* box, const QString& key)
{
    test::typeKeys(box->winId(), {key});
}

// A worker's job that reports its progress until it is cancelled; sawCancel, when given, is set
// once the work has seen the cancel.
JobEnd runUntilCancelled(std::atomic<bool>* sawCancel = nullptr)
{
    std::string error;
    return mx::shell::runLongJob(
        {.title = kJob, .showAfter_ms = 0},
        [&](JobControl& job)
        {
            for (int tick = 0; job.progress(tick % 100); ++tick)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            if (sawCancel)
                *sawCancel = true;
            return true;
        },
        error);
}

// The window system's close (the title bar's button), delivered from the event loop.
void closeFromTheWindowSystem(TFormOv3& form)
{
    QWindow* window = form.windowHandle();
    QTimer::singleShot(0, window, [window] { window->close(); });
}

struct CloseCase
{
    const char* name;
    bool frames;               // frames drawn on the window's thread (a video's), else a worker's job
    bool closeOnceTheBoxShows; // else at once, before the job's box is due
    bool workEndsFirst;        // the work ends while the question waits for its answer
    const char* exitAnswer;    // the key for "Cancel it and exit?"
    const char* panelsAnswer;  // the key for "Save the panels first?"; nullptr: not asked
    int exitCode;              // -1: the program goes on
    JobEnd end;
};

// A close before the job's box appeared asked "Cancel it and exit?", then the box came up over
// the question, which took no key or click any more, and the program hung for good. Now the
// question takes its answer however late it comes, and the box waits until it is answered. Yes
// cancelled the job and ended the run without asking about the unsaved panels; now, as a close
// outside a job does, it asks once the job has stopped, and Cancel there keeps the program.
TEST(CloseDuringAJob, EndsInTheAnswerGivenHoweverLateAndAsksAboutUnsavedPanelsAfterTheJob)
{
    const CloseCase cases[] = {
        {"before the box, Yes, keep the panels", false, false, false, "y", "Escape", -1, JobEnd::Cancelled},
        {"before the box, Yes, drop the panels", false, false, false, "y", "n", 0, JobEnd::Cancelled},
        {"before the box, No", false, false, false, "n", nullptr, -1, JobEnd::Done},
        {"over the box, Yes, drop the panels", false, true, false, "y", "n", 0, JobEnd::Cancelled},
        {"work ended under the question, Yes", false, false, true, "y", "n", 0, JobEnd::Cancelled},
        {"frames, before the box, Yes, drop the panels", true, false, false, "y", "n", 0, JobEnd::Cancelled},
    };
    for (const CloseCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        test::MainFormSession session({.beforeStart = {}, .show = true});
        TFormOv3& form = session.form();
        ASSERT_TRUE(test::waitUntil([&] { return form.windowHandle() && form.isVisible(); }));
        NumPanelsCreated = 7; // laid and not saved

        std::atomic<bool> release{false}, workReturned{false};
        int reports = 0, reportsWhenAsked = 0;
        bool panelsAskedDuringTheJob = false, boxShownAfterNo = false;
        mx::shell::shellEvents().jobProgress.join("test", [&](const std::string&, int) { ++reports; });
        std::vector<UserSteps::Step> steps;
        if (c.closeOnceTheBoxShows)
            steps.push_back({"the job's box", [] { return shownProgressBox() != nullptr; },
                             [&] { closeFromTheWindowSystem(form); }});
        else
            closeFromTheWindowSystem(form); // the first thing the job's loop sees
        steps.push_back({"the question",
                         [&] { return test::shownMessageBox("Cancel it and exit?") != nullptr; },
                         [&] { reportsWhenAsked = reports; }});
        // The box is due from the job's start: a few reports later it would be up.
        const auto answer = [&] { typeInto(test::shownMessageBox("Cancel it and exit?"), c.exitAnswer); };
        steps.push_back({"reports while the question is open",
                         [&] { return reports >= reportsWhenAsked + 3; },
                         c.workEndsFirst ? std::function<void()>([&] { release = true; }) : answer});
        if (c.workEndsFirst)
            steps.push_back({"the work's end", [&] { return workReturned.load(); }, answer});
        steps.push_back(
            {"the question answered", [&] { return !test::shownMessageBox("Cancel it and exit?"); }, {}});
        if (c.panelsAnswer)
            steps.push_back({"the panels question",
                             [&] { return test::shownMessageBox("Save the panels first?") != nullptr; },
                             [&]
                             {
                                 panelsAskedDuringTheJob = mx::shell::longJobRunning();
                                 typeInto(test::shownMessageBox("Save the panels first?"), c.panelsAnswer);
                             }});
        else
            steps.push_back({"the job's box after the answer", [&] { return shownProgressBox() != nullptr; },
                             [&]
                             {
                                 boxShownAfterNo = true;
                                 release = true;
                             }});
        UserSteps user(std::move(steps),
                       [&]
                       {
                           for (const char* open : {"Cancel it and exit?", "Save the panels first?"})
                               if (QMessageBox* box = test::shownMessageBox(open))
                                   box->done(QMessageBox::No);
                           release = true;
                           mx::shell::cancelLongJob();
                       });

        std::string error;
        const JobEnd end = c.frames ? mx::shell::runWindowSteps(
                                          {.title = kJob, .showAfter_ms = 0}, 1000000,
                                          [&](int index, JobControl& job)
                                          {
                                              std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                              return job.progress(index % 100);
                                          },
                                          error)
                                    : mx::shell::runLongJob(
                                          {.title = kJob, .showAfter_ms = 0},
                                          [&](JobControl& job)
                                          {
                                              for (int tick = 0; !release && job.progress(tick % 100); ++tick)
                                                  std::this_thread::sleep_for(std::chrono::milliseconds(2));
                                              workReturned = true;
                                              return true;
                                          },
                                          error);
        EXPECT_TRUE(test::waitUntil([&] { return user.finished(); }));
        test::processEvents(50);
        mx::shell::shellEvents().jobProgress.leave("test");
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(session.exitCode(), c.exitCode);
        EXPECT_FALSE(panelsAskedDuringTheJob);
        EXPECT_EQ(boxShownAfterNo, c.panelsAnswer == nullptr);
        EXPECT_EQ(fp_prt == nullptr, c.exitCode == 0);
        EXPECT_EQ(NumPanelsCreated, 7);
        EXPECT_FALSE(test::shownMessageBox(""));
    }
}

} // namespace

namespace
{

// The job's box took no click from the window system: the input hold judged the event at the
// box's top-level window, which lies inside no widget, and held it back, so its Cancel could
// only be reached by Esc. A click from the X server on Cancel now stops the job.
TEST(CloseDuringAJob, ProgressBoxCancelTakesAClickFromTheWindowSystem)
{
    test::MainFormSession session({.beforeStart = {}, .show = true});
    std::atomic<bool> workSawCancel{false};
    UserSteps user(
        {{"the job's box", [] { return shownProgressBox() != nullptr; },
          []
          {
              QPushButton* cancel = nullptr;
              for (QPushButton* button : shownProgressBox()->findChildren<QPushButton*>())
                  if (button->text() == "Cancel")
                      cancel = button;
              const QPoint at = cancel->mapToGlobal(cancel->rect().center());
              test::xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y())});
              test::xdotool({"click", "1"});
          }},
         {"the work stopped by Cancel", [&] { return workSawCancel.load(); }, {}}},
        [] { mx::shell::cancelLongJob(); });
    const JobEnd end = runUntilCancelled(&workSawCancel);
    EXPECT_EQ(end, JobEnd::Cancelled);
    EXPECT_TRUE(test::waitUntil([&] { return user.finished(); }));
}

} // namespace

namespace
{

// SIGTERM (a logout) while the close's question waited above a job: the question stayed on the
// job's loop, so the job could never end. The signal closes it as cancelled, cancels the job and
// ends the run with 128 + 15 and no question about the unsaved panels.
TEST(CloseDuringAJob, TerminationWhileTheQuestionIsOpenEndsWithoutQuestions)
{
    test::MainFormSession session({.beforeStart = {}, .show = true});
    TFormOv3& form = session.form();
    ASSERT_TRUE(test::waitUntil([&] { return form.windowHandle() && form.isVisible(); }));
    NumPanelsCreated = 7;
    // As the program's entry watches it.
    const mx::platform::SignalWatch termination(SIGTERM, [] { FormOv3->endRunOnTermination(); });
    ASSERT_TRUE(termination.watching());
    closeFromTheWindowSystem(form);
    UserSteps user({{"the question", [] { return test::shownMessageBox("Cancel it and exit?") != nullptr; },
                     [] { ::kill(::getpid(), SIGTERM); }},
                    {"the end", [&] { return session.exitCode() != -1; }, {}}},
                   [] { mx::shell::cancelLongJob(); });
    const JobEnd end = runUntilCancelled();
    EXPECT_TRUE(test::waitUntil([&] { return user.finished(); }));
    EXPECT_EQ(end, JobEnd::Cancelled);
    EXPECT_EQ(session.exitCode(), 128 + SIGTERM);
    EXPECT_EQ(fp_prt, nullptr);
    EXPECT_FALSE(test::shownMessageBox(""));
}

} // namespace

namespace
{

// Records the key presses that reach anything of the main window past the job's input hold (which,
// installed later, sees every event first).
class KeysPastTheHold : public QObject
{
public:
    explicit KeysPastTheHold(TFormOv3& form) : m_form(form) { qApp->installEventFilter(this); }
    ~KeysPastTheHold() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress &&
            (watched == m_form.windowHandle() ||
             (qobject_cast<QWidget*>(watched) && m_form.isAncestorOf(static_cast<QWidget*>(watched)))))
            ++seen;
        return false;
    }
    int seen = 0;

private:
    TFormOv3& m_form;
};

// Keys typed into the main window while a job runs (before its box shows) reach neither the
// window nor its click router, also where the window system hands them to the window first.
TEST(CloseDuringAJob, KeysFromTheWindowSystemNeverReachTheMainWindowDuringAJob)
{
    test::MainFormSession session({.beforeStart = {}, .show = true});
    TFormOv3& form = session.form();
    ASSERT_TRUE(test::waitUntil([&] { return form.windowHandle() && form.isVisible(); }));
    KeysPastTheHold spy(form);
    std::atomic<bool> typed{false};
    UserSteps user({{"the job", [] { return mx::shell::longJobRunning(); },
                     [&]
                     {
                         test::typeKeys(form.winId(), {"Left", "Left", "a"});
                         typed = true;
                     }}},
                   [] {});
    std::string error;
    (void)mx::shell::runLongJob(
        {.title = kJob, .showAfter_ms = 600000},
        [&](JobControl& job)
        {
            while (!typed && job.progress(1))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            return true;
        },
        error);
    test::processEvents(100); // keys still on their way would reach the window now, held no more
    EXPECT_TRUE(user.finished());
    EXPECT_EQ(spy.seen, 0);
}

} // namespace
