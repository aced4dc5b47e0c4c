#include "support/MemoryLimit.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

// GCC names the sanitizers by macros, clang (before 15) only by __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MX_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define MX_UNDER_SANITIZER 1
#endif
#endif
#ifndef MX_UNDER_SANITIZER
#define MX_UNDER_SANITIZER 0
#endif

namespace test
{

bool underSanitizer()
{
    return MX_UNDER_SANITIZER != 0;
}

void limitAddressSpaceGrowth(std::size_t bytes)
{
    // A sanitizer maps its own memory as it goes and ends the process when a mapping fails: the
    // ceiling is left to the plain build.
    if (underSanitizer())
        return;
    // The first field of statm is the address space held, in pages.
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t held = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
    const rlimit limit{held + bytes, held + bytes};
    setrlimit(RLIMIT_AS, &limit);
}

long statusKilobytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

bool resetPeakMemory()
{
    std::ofstream clearPeak("/proc/self/clear_refs");
    clearPeak << "5" << std::flush;
    return static_cast<bool>(clearPeak);
}

} // namespace test
