#include "support/Wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>

#include <chrono>
#include <thread>

namespace test
{

bool waitUntil(const std::function<bool()>& pred, int timeout_ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!pred())
    {
        if (timer.elapsed() >= timeout_ms)
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Work that arrives from other threads (the folder watcher) needs a moment to be posted.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void deliverPostedEvents()
{
    // Posted events are delivered in the order they were posted: once this one has come, the
    // earlier ones have too.
    bool delivered = false;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&delivered] { delivered = true; }, Qt::QueuedConnection);
    waitUntil([&delivered] { return delivered; });
}

} // namespace test
