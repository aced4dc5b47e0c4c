/*
 * A worker thread runs the work while the calling thread polls it every 30 ms from a nested event
 * loop and drives the progress box. Two atomics carry the percent and the finished state to the
 * poll; a third carries the cancel back, which the work sees as false from its next progress
 * report. Cancelling is thus a request: the call still waits until the work returns.
 */
#include "shell/BackgroundWork.h"

#include <QApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <thread>

namespace mx::shell
{
namespace
{

// An exception leaving a thread's function would end the process through std::terminate, so it is
// turned into false here.
bool runGuarded(const std::function<bool(const WorkProgress&)>& work, const WorkProgress& progress)
{
    try
    {
        return work(progress);
    }
    catch (...)
    {
        return false;
    }
}

} // namespace

bool runInBackground(const std::string& title, const std::function<bool(const WorkProgress& progress)>& work)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return runGuarded(work, [](int) { return true; });

    std::atomic<int> percent{0};
    std::atomic<bool> cancelled{false}, finished{false};
    // Needs no atomic: the worker writes it, and it is read only after join.
    bool result = false;
    std::thread worker(
        [&]
        {
            result = runGuarded(work,
                                [&](int p)
                                {
                                    percent = p;
                                    return !cancelled.load();
                                });
            finished = true;
        });

    QProgressDialog box(QString::fromStdString(title), "Cancel", 0, 100, QApplication::activeWindow());
    box.setWindowTitle(QString::fromStdString(title));
    box.setWindowModality(Qt::ApplicationModal); // no other command may start meanwhile
    box.setMinimumDuration(500);
    // With auto reset, reaching 100 would reset and hide the box while the work may still be
    // running.
    box.setAutoReset(false);
    box.setAutoClose(false);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop,
                     [&]
                     {
                         if (box.wasCanceled())
                             cancelled = true;
                         box.setValue(percent.load());
                         if (finished)
                             loop.quit();
                     });
    poll.start(30);
    // Work that ended before this test needs no loop; if it ends just after, the next poll tick
    // quits the loop.
    if (!finished)
        loop.exec();
    poll.stop();
    worker.join();
    return result;
}

} // namespace mx::shell
