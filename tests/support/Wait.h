#pragma once
// Waiting for a condition instead of for a fixed time: the event loop runs (queued events,
// timers, the folder watcher's hand-overs) until the condition holds or the time is up.

#include <functional>

namespace test
{

// Runs the event loop until pred() returns true or timeout_ms passes; returns whether pred()
// held. pred() is tested first, so a condition that already holds costs nothing.
bool waitUntil(const std::function<bool()>& pred, int timeout_ms = 5000);

} // namespace test
