// A ceiling on the memory a test process may still take, for tests that run the code under test
// in a child process (a death test) and show that it stays within its bounds.
#pragma once

#include <cstddef>

namespace test
{

// Limits the calling process's address space to what it holds now plus bytes: an allocation
// beyond that fails as it would on a machine without the memory. No ceiling in a sanitizer build.
void limitAddressSpaceGrowth(std::size_t bytes);

// True in a sanitizer build: its runtime maps memory of its own as it goes (shadow memory, freed
// blocks held back), so neither a ceiling nor the process's peak memory says what the code took.
bool underSanitizer();

// A field of the process's status, such as "VmRSS:" (resident now) or "VmHWM:" (the peak since
// the last reset) [kB]; -1 when unknown.
long statusKilobytes(const char* field);

// Starts the process's peak resident memory again from what is resident now; false when the
// system does not let it.
bool resetPeakMemory();

} // namespace test
