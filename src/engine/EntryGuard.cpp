/*
 * Tells the user-interface thread from all others and keeps failures in two places:
 * recordFailure() builds text for the engine instance, while one atomic pointer holds a fixed
 * message that a refused thread can leave.
 */
#include "engine/EntryGuard.h"

#include "engine/Engine.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <string>
#include <thread>

namespace mx::engine
{
namespace
{

std::atomic<const char*> g_anyThreadFailure{nullptr};

} // namespace

bool onUiThread() noexcept
{
    if (const QCoreApplication* app = QCoreApplication::instance())
        return app->thread() == QThread::currentThread();
    static const std::thread::id first = std::this_thread::get_id();
    return first == std::this_thread::get_id();
}

int failAnyThread(const char* reason) noexcept
{
    const char* none = nullptr;
    // The exchange succeeds only while the slot is empty, so a second failure cannot replace the
    // first until takeAnyThreadFailure() clears it.
    g_anyThreadFailure.compare_exchange_strong(none, reason);
    return 0;
}

const char* takeAnyThreadFailure() noexcept
{
    return g_anyThreadFailure.exchange(nullptr);
}

void recordFailure(const char* what, const char* reason) noexcept
{
    try
    {
        instance().fail(std::string(what) + ": " + reason);
    }
    catch (...)
    {
        failAnyThread("an engine call failed and its reason could not be kept (out of memory)");
    }
}

} // namespace mx::engine
