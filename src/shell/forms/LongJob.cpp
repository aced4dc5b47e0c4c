#include "shell/LongJob.h"

#include "engine/ov3dx.h"
#include "platform/TextUtil.h"
#include "shell/ShellEvents.h"
#include "shell/StatusTexts.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <exception>
#include <memory>
#include <thread>
#include <vector>

#include <pthread.h>

namespace mx::shell
{

bool JobControl::progress(int percent)
{
    m_percent = std::clamp(percent, 0, 100);
    ++m_revision;
    return !m_cancel.load();
}

void JobControl::status(const std::string& text)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_status = text;
    }
    ++m_revision;
}

std::string JobControl::statusText() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_status;
}

namespace
{

// The job the window's thread is running; only that thread touches it.
struct ActiveJob
{
    std::string title;
    JobControl* control = nullptr;
};
ActiveJob* g_active = nullptr;

// How long a new progress box may take to be exposed by the window system before work on the
// window's thread goes on [ms].
constexpr int kExposeWait_ms = 2000;

// The text the engine's status strip holds.
std::string stripText()
{
    char text[4096] = "";
    Ov3d_StatusBar_Get_Text(text, sizeof text);
    return text;
}

bool onWindowThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return qobject_cast<const QApplication*>(app) && QThread::currentThread() == app->thread();
}

// What waits for the end of the running job (afterLongJob); only the window's thread touches it.
std::vector<std::function<void()>> g_afterJob;

// Runs work; a throw is caught (no exception crosses the thread or the library) and makes it
// false, with thrown set to it. Nothing here allocates: memory may have run out on this thread.
template <class Work> bool runGuarded(const Work& work, std::exception_ptr& thrown) noexcept
{
    try
    {
        return work();
    }
    catch (...)
    {
        thrown = std::current_exception();
        return false;
    }
}

// The reason of a failed job for the user: what was thrown, else what the work wrote.
void giveReason(const JobOptions& options, const std::exception_ptr& thrown, std::string& error)
{
    if (thrown)
        error = platform::exceptionText(thrown);
    if (error.empty())
        error = "\"" + options.title + "\" stopped without saying why.";
}

// Hands what waited for the end of a job to the event loop, which runs it once the code that
// ran the job has gone on.
void releaseAfterJob()
{
    std::vector<std::function<void()>> waiting;
    waiting.swap(g_afterJob);
    for (std::function<void()>& act : waiting)
        QTimer::singleShot(0, qApp, std::move(act));
}

bool isUserInput(QEvent::Type type)
{
    switch (type)
    {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        return true;
    default:
        return false;
    }
}

// True when object is widget or lies inside it.
bool inside(const QObject* object, const QWidget* widget)
{
    for (; object && widget; object = object->parent())
        if (object == widget)
            return true;
    return false;
}

// The window system hands input to a top-level window before the widget it is meant for: the
// window stands for its widget, which lies inside no other.
const QObject* widgetOf(const QObject* watched)
{
    if (watched->isWindowType())
        for (const QWidget* widget : QApplication::topLevelWidgets())
            if (widget->windowHandle() == watched)
                return widget;
    return watched;
}

// Holds back the user's mouse and key input to every window but the progress box and a dialog
// the job itself opened; Esc anywhere cancels the job.
class InputHold : public QObject
{
public:
    InputHold(JobControl& control, const QWidget& box, bool cancellable)
        : m_control(control), m_box(box), m_cancellable(cancellable)
    {
        qApp->installEventFilter(this); // the last filter installed sees events first
    }
    ~InputHold() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!isUserInput(event->type()))
            return false;
        const QObject* receiver = widgetOf(watched);
        if (inside(receiver, &m_box) || inside(receiver, QApplication::activeModalWidget()))
            return false;
        if (event->type() == QEvent::KeyPress && m_cancellable &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            m_control.cancel();
        return true;
    }

private:
    JobControl& m_control;
    const QWidget& m_box;
    bool m_cancellable;
};

// The progress box: the job's title, its latest status line, a bar and Cancel.
class ProgressBox : public QDialog
{
public:
    ProgressBox(const JobOptions& options, JobControl& control) : QDialog(QApplication::activeWindow())
    {
        setWindowTitle(QString::fromStdString(options.title));
        setWindowModality(Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(this);
        m_status = new QLabel(QString::fromStdString(options.title), this);
        m_status->setMinimumWidth(360);
        m_bar = new QProgressBar(this);
        m_bar->setRange(0, 100);
        layout->addWidget(m_status);
        layout->addWidget(m_bar);
        if (options.cancel)
        {
            auto* cancel = new QPushButton("Cancel", this);
            layout->addWidget(cancel, 0, Qt::AlignRight);
            QObject::connect(cancel, &QPushButton::clicked, this,
                             [&control, cancel]
                             {
                                 control.cancel();
                                 cancel->setEnabled(false);
                             });
        }
    }
    void showReport(int percent, const std::string& status)
    {
        m_bar->setValue(percent);
        if (!status.empty())
            m_status->setText(QString::fromStdString(status));
    }
    // Closing the box (its title bar, Esc on it) asks the job to stop; the box stays until the
    // job has stopped.
    void reject() override
    {
        if (m_onClose)
            m_onClose();
    }
    std::function<void()> m_onClose;

private:
    QLabel* m_status = nullptr;
    QProgressBar* m_bar = nullptr;
};

// Everything the window's thread does while a job runs: the active-job record, the held input,
// the box that appears after a moment, and the reports passed on to the box, the status strip
// and the observers.
class JobSession
{
public:
    JobSession(const JobOptions& options, JobControl& control)
        : m_options(options), m_control(control), m_box(options, control),
          m_hold(control, m_box, options.cancel), m_dialogAtStart(QApplication::activeModalWidget())
    {
        m_record.title = options.title;
        m_record.control = &control;
        g_active = &m_record;
        if (options.cancel)
            m_box.m_onClose = [&control] { control.cancel(); };
        // The camera's own turning would change the scene under the job (a video's frames, the
        // report's picture); it goes on afterwards.
        m_turningHeld = Ov3d_ReadFlag(OV3D_FLAG_TURNING_HELD);
        Ov3d_WriteFlag(OV3D_FLAG_TURNING_HELD, 1);
        m_clock.start();
    }
    ~JobSession()
    {
        m_box.hide();
        // A status line the job left on the strip is over with the job; a text set since stays.
        if (!m_shownStatus.empty() && stripText() == m_shownStatus)
            SSetTextOv3W("");
        Ov3d_WriteFlag(OV3D_FLAG_TURNING_HELD, m_turningHeld);
        g_active = nullptr;
        shellEvents().jobEnded.notify(m_options.title);
        releaseAfterJob();
    }

    // Shows the box at once; work on the window's thread leaves the window no turn to draw it while
    // it runs, so such work waits for boxDrawn() first.
    void showBoxAtOnce()
    {
        m_box.show();
        m_boxShown.start();
    }

    // True once the box shown by showBoxAtOnce is exposed by the window system (through its window
    // manager when there is one) and drawn; the limit keeps a box that is never exposed from
    // holding the work.
    bool boxDrawn()
    {
        if (m_boxDrawn)
            return true;
        if ((m_box.windowHandle() && m_box.windowHandle()->isExposed()) ||
            m_boxShown.elapsed() >= kExposeWait_ms)
        {
            m_box.repaint();
            m_boxDrawn = true;
        }
        return m_boxDrawn;
    }

    // Runs the event loop until done() holds; tick runs on every turn of the poll timer.
    void runUntil(const std::function<bool()>& done, int poll_ms, const std::function<void()>& tick = {})
    {
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop,
                         [&]
                         {
                             if (tick)
                                 tick();
                             const bool finished = done();
                             report(!finished);
                             if (finished)
                                 loop.quit();
                         });
        poll.start(poll_ms);
        if (!done())
            loop.exec();
        poll.stop();
        report(false);
    }

    void hideBox() { m_box.hide(); }

private:
    // Passes the job's news on; showBox lets the box appear once the job has lasted a moment.
    void report(bool showBox)
    {
        if (showBox && !m_box.isVisible() && m_clock.elapsed() >= m_options.showAfter_ms &&
            !dialogOpenedMeanwhile())
            m_box.show();
        const unsigned revision = m_control.revision();
        // An observer may open a dialog, whose event loop turns the poll again.
        if (revision == m_seen || m_reporting)
            return;
        m_reporting = true;
        m_seen = revision;
        const std::string status = m_control.statusText();
        const int percent = m_control.percent();
        m_box.showReport(percent, status);
        // Drawn now: a step on the window's thread may follow at once.
        if (m_box.isVisible())
            m_box.repaint();
        if (status != m_shownStatus)
        {
            m_shownStatus = status;
            SSetTextOv3W(status);
        }
        shellEvents().jobProgress.notify(m_options.title, percent);
        m_reporting = false;
    }

    // A dialog opened while the job runs (the close's question) must keep its input: the
    // application-modal box would block it, and the job could not end under the dialog's own
    // loop, so the box waits until the dialog is answered.
    bool dialogOpenedMeanwhile() const
    {
        const QWidget* dialog = QApplication::activeModalWidget();
        return dialog && dialog != &m_box && dialog != m_dialogAtStart;
    }

    const JobOptions& m_options;
    JobControl& m_control;
    ActiveJob m_record;
    ProgressBox m_box;
    InputHold m_hold;
    QPointer<QWidget> m_dialogAtStart; // the dialog the job was started from, if any
    QElapsedTimer m_clock;
    QElapsedTimer m_boxShown;
    bool m_boxDrawn = false;
    int m_turningHeld = 0;
    unsigned m_seen = 0;
    bool m_reporting = false;
    std::string m_shownStatus;
};

// Polls often enough for a smooth bar and a prompt end, rarely enough to cost nothing.
constexpr int kPoll_ms = 30;

} // namespace

JobEnd runLongJob(const JobOptions& options, const std::function<bool(JobControl& job)>& work,
                  const std::function<void()>& apply, std::string& error)
{
    std::exception_ptr thrown;
    const auto applyGuarded = [&]
    {
        return !apply || runGuarded(
                             [&]
                             {
                                 apply();
                                 return true;
                             },
                             thrown);
    };
    if (!onWindowThread() || g_active)
    {
        // Already off the window, or part of a running job: no second box, no second worker.
        JobControl control;
        if (!runGuarded([&] { return work(control); }, thrown) || !applyGuarded())
        {
            giveReason(options, thrown, error);
            return JobEnd::Failed;
        }
        return JobEnd::Done;
    }
    JobControl control;
    JobSession session(options, control);
    std::atomic<bool> finished{false};
    bool ok = false;
    std::thread worker(
        [&]
        {
            ::pthread_setname_np(::pthread_self(), "mx-job");
            ok = runGuarded([&] { return work(control); }, thrown);
            finished = true;
        });
    session.runUntil([&] { return finished.load(); }, kPoll_ms);
    worker.join();
    if (control.cancelled())
        return JobEnd::Cancelled;
    // The results go in while commands are still refused, so nothing slips in between.
    session.hideBox();
    if (!ok || !applyGuarded())
    {
        giveReason(options, thrown, error);
        return JobEnd::Failed;
    }
    return JobEnd::Done;
}

JobEnd runLongJob(const JobOptions& options, const std::function<bool(JobControl& job)>& work,
                  std::string& error)
{
    return runLongJob(options, work, {}, error);
}

JobEnd runWindowSteps(const JobOptions& options, int count,
                      const std::function<bool(int index, JobControl& job)>& step, std::string& error)
{
    std::exception_ptr thrown;
    if (!onWindowThread() || g_active)
    {
        JobControl control;
        for (int index = 0; index < count; ++index)
            if (!runGuarded([&] { return step(index, control); }, thrown))
            {
                giveReason(options, thrown, error);
                return JobEnd::Failed;
            }
        return JobEnd::Done;
    }
    JobControl control;
    JobSession session(options, control);
    if (count > 0)
        session.showBoxAtOnce();
    int next = 0;
    bool failed = false;
    // One step per turn of the loop, once the box is on the screen: between two steps the window
    // repaints and Esc or Cancel are seen. Whatever comes meanwhile (a close and its question) is
    // handled inside this loop, whose turns go on under the question's own.
    session.runUntil([&] { return failed || next >= count || control.cancelled(); }, 0,
                     [&]
                     {
                         if (failed || next >= count || control.cancelled() || !session.boxDrawn())
                             return;
                         failed = !runGuarded([&] { return step(next, control); }, thrown);
                         ++next;
                     });
    if (control.cancelled())
        return JobEnd::Cancelled;
    if (failed)
    {
        giveReason(options, thrown, error);
        return JobEnd::Failed;
    }
    return JobEnd::Done;
}

bool longJobRunning()
{
    return g_active != nullptr;
}

std::string runningJobTitle()
{
    return g_active ? g_active->title : std::string();
}

void cancelLongJob()
{
    if (g_active && g_active->control)
        g_active->control->cancel();
}

void afterLongJob(std::function<void()> act)
{
    if (!act)
        return;
    if (!g_active)
    {
        act();
        return;
    }
    g_afterJob.push_back(std::move(act));
}

} // namespace mx::shell
