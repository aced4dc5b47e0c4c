#pragma once
// The border of the C interface. Every Ov3d_ entry runs its body through uiEntry(): no exception
// gets out, a failure is recorded (Engine::takeError gives it) and the entry returns its failure
// value, and a call from another thread than the user-interface thread is refused the same way.

#include <exception>

namespace mx::engine
{

// True on the thread that runs the Qt application; before there is one, on the first thread
// that asked.
bool onUiThread() noexcept;
// Records a failure from any thread without allocating or locking; reason must stay valid for
// the life of the program (a string literal). Returns 0.
int failAnyThread(const char* reason) noexcept;
// The first failure failAnyThread() recorded since the last call, or nullptr.
const char* takeAnyThreadFailure() noexcept;
// Records "what: reason" as the engine's failure; never throws.
void recordFailure(const char* what, const char* reason) noexcept;

// Runs body() on the user-interface thread and returns its result; failure when called from
// another thread or when body throws. what names the entry (__func__).
template <typename R, typename F> R uiEntry(const char* what, R failure, F&& body) noexcept
{
    if (!onUiThread())
    {
        failAnyThread("an engine call came from another thread than the user-interface thread");
        return failure;
    }
    try
    {
        return body();
    }
    catch (const std::exception& e)
    {
        recordFailure(what, e.what());
    }
    catch (...)
    {
        recordFailure(what, "unexpected failure");
    }
    return failure;
}

// The same for entries without a result.
template <typename F> void uiEntry(const char* what, F&& body) noexcept
{
    uiEntry(what, 0,
            [&]
            {
                body();
                return 0;
            });
}

} // namespace mx::engine
