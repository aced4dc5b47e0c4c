#include "support/FailingAllocations.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include <pthread.h>

// The ThreadSanitizer runtime brings operator new of its own, which a program cannot replace; under
// it the guard refuses nothing (see available()).
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MX_NEW_REPLACEABLE 0
#endif
#endif
#if !defined(MX_NEW_REPLACEABLE) && defined(__SANITIZE_THREAD__)
#define MX_NEW_REPLACEABLE 0
#endif
#ifndef MX_NEW_REPLACEABLE
#define MX_NEW_REPLACEABLE 1
#endif

namespace
{

std::atomic<const char*> g_failingThread{nullptr};
std::atomic<long> g_refused{0};

} // namespace

#if MX_NEW_REPLACEABLE

namespace
{

// True while a guard names the calling thread. Asking the name makes no allocation.
bool refusedHere() noexcept
{
    const char* failing = g_failingThread.load(std::memory_order_acquire);
    if (!failing)
        return false;
    char name[16] = "";
    if (::pthread_getname_np(::pthread_self(), name, sizeof name) != 0 || std::strcmp(name, failing) != 0)
        return false;
    ++g_refused;
    return true;
}

void* allocate(std::size_t size) noexcept
{
    return refusedHere() ? nullptr : std::malloc(size == 0 ? 1 : size);
}

} // namespace

// Every plain form of new and delete, so each pair meets the same allocator under every runtime
// (AddressSanitizer brings its own); the aligned forms stay as they are, in pairs of their own.
void* operator new(std::size_t size)
{
    if (void* p = allocate(size))
        return p;
    throw std::bad_alloc();
}

void* operator new[](std::size_t size)
{
    return ::operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void operator delete(void* p) noexcept
{
    std::free(p);
}

void operator delete[](void* p) noexcept
{
    std::free(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    std::free(p);
}

#endif

namespace test
{

bool FailingAllocations::available()
{
    return MX_NEW_REPLACEABLE != 0;
}

FailingAllocations::FailingAllocations(const char* threadName)
{
    g_refused = 0;
    g_failingThread.store(threadName, std::memory_order_release);
}

FailingAllocations::~FailingAllocations()
{
    g_failingThread.store(nullptr, std::memory_order_release);
}

long FailingAllocations::refused() const
{
    return g_refused.load();
}

} // namespace test
