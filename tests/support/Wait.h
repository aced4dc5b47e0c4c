#pragma once
// Waiting for a condition instead of for a fixed time: the event loop runs (queued events,
// timers, the folder watcher's hand-overs) until the condition holds. The time limit only ends a
// wait that would never end; how fast or busy the machine is never decides a verdict.

#include <functional>

namespace test
{

// The longest a test waits for what must come: long enough that only a hang reaches it, on the
// slowest and busiest machine [ms].
constexpr int kHangLimit_ms = 5 * 60 * 1000;

// Runs the event loop until pred() returns true or timeout_ms passes; returns whether pred()
// held. pred() is tested first, so a condition that already holds costs nothing.
bool waitUntil(const std::function<bool()>& pred, int timeout_ms = kHangLimit_ms);

// Runs the event loop until every event posted to it before the call (and every zero-time timer
// started before it) has been delivered, so a check that nothing followed needs no guessed wait.
void deliverPostedEvents();

} // namespace test
