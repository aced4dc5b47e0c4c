#pragma once
// Memory running out on chosen threads: while a guard lives, every allocation through operator
// new on a thread of the given name throws std::bad_alloc, as it would on a machine out of
// memory, so a test can see what the program then does. The program names its worker threads
// (the long job's "mx-job", the analysis' "mx-panels"). The replaced operator new comes with this
// file's object, which a test program links only when it uses the guard.

namespace test
{

class FailingAllocations
{
public:
    // threadName: at most 15 characters, as the system keeps them. One guard at a time.
    explicit FailingAllocations(const char* threadName);
    ~FailingAllocations();
    FailingAllocations(const FailingAllocations&) = delete;
    FailingAllocations& operator=(const FailingAllocations&) = delete;

    // The allocations refused so far.
    long refused() const;
    // False where operator new cannot be replaced (under ThreadSanitizer): a test that needs the
    // guard skips there.
    static bool available();
};

} // namespace test
