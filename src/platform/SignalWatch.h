#pragma once
// A signal sent to the process from outside (SIGTERM at a logout or a shutdown) handed to the
// event loop of the thread that watches it: the handler only writes a byte to a pipe, which is
// all a signal handler may safely do, and the loop then runs the reaction as any other event,
// also inside a dialog's or a job's own loop.

#include <QObject>

#include <functional>
#include <memory>

namespace mx::platform
{

class SignalWatch : public QObject
{
public:
    // Watches signal until destroyed, which puts its earlier handling back; onSignal runs on this
    // thread's event loop after each arrival (arrivals before the loop turns may count once).
    // Without a pipe the signal keeps its earlier handling (watching() false).
    SignalWatch(int signal, std::function<void()> onSignal);
    ~SignalWatch() override;
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    bool watching() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace mx::platform
