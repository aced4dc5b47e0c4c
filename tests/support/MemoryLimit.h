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

} // namespace test
