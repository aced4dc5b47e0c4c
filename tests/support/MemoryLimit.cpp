#include "support/MemoryLimit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace test
{

void limitAddressSpaceGrowth(std::size_t bytes)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // A sanitizer maps its own memory as it goes and ends the process when a mapping fails: the
    // ceiling is left to the plain build.
    (void)bytes;
#else
    // The first field of statm is the address space held, in pages.
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t held = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    const rlimit limit{held + bytes, held + bytes};
    setrlimit(RLIMIT_AS, &limit);
#endif
}

} // namespace test
