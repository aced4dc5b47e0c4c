#include "platform/SignalWatch.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace mx::platform
{
namespace
{

// One more than the pipe's write end of each watched signal, for the handler: 0 (as static storage
// starts) while none is watched.
std::atomic<int> g_writeEndPlusOne[NSIG];

void onArrival(int signal)
{
    const int saved = errno; // the interrupted code may be about to read it
    const int fd = signal > 0 && signal < NSIG ? g_writeEndPlusOne[signal].load() - 1 : -1;
    const char byte = 1;
    if (fd >= 0)
        (void)!::write(fd, &byte, 1); // a full pipe already holds an arrival to be seen
    errno = saved;
}

} // namespace

struct SignalWatch::Impl
{
    int signal = 0;
    int pipe[2] = {-1, -1};
    struct sigaction previous
    {
    };
    std::unique_ptr<QSocketNotifier> notifier;
};

SignalWatch::SignalWatch(int signal, std::function<void()> onSignal) : m_impl(std::make_unique<Impl>())
{
    m_impl->signal = signal;
    if (signal <= 0 || signal >= NSIG || ::pipe2(m_impl->pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    g_writeEndPlusOne[signal] = m_impl->pipe[1] + 1;
    m_impl->notifier = std::make_unique<QSocketNotifier>(m_impl->pipe[0], QSocketNotifier::Read);
    QObject::connect(m_impl->notifier.get(), &QSocketNotifier::activated, this,
                     [this, onSignal = std::move(onSignal)]
                     {
                         char bytes[64];
                         while (::read(m_impl->pipe[0], bytes, sizeof bytes) > 0)
                         {
                         }
                         onSignal();
                     });
    struct sigaction action
    {
    };
    action.sa_handler = onArrival;
    ::sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART; // the calls the signal interrupts go on
    ::sigaction(signal, &action, &m_impl->previous);
}

SignalWatch::~SignalWatch()
{
    if (m_impl->pipe[0] < 0)
        return;
    ::sigaction(m_impl->signal, &m_impl->previous, nullptr);
    g_writeEndPlusOne[m_impl->signal] = 0;
    m_impl->notifier.reset();
    ::close(m_impl->pipe[0]);
    ::close(m_impl->pipe[1]);
}

bool SignalWatch::watching() const
{
    return m_impl->notifier != nullptr;
}

} // namespace mx::platform
