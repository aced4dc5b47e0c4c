#pragma once
// Where a process runs, for the files other processes judge by who made them (temporaries, lock
// files): the boot of the machine's kernel and the process-id namespace. A process id names the
// same process only for processes that share both; for any other (another workstation on a
// shared model folder, a container, the same machine after a restart) the id means nothing, and
// such files are judged by their age instead.

#include <cstdint>
#include <string>
#include <string_view>

namespace mx::platform
{

// The number of characters of a run place: hexadecimal digits.
inline constexpr std::size_t kRunPlaceLength = 12;

// This process's place: kRunPlaceLength lower-case hexadecimal digits of a hash of the kernel's
// boot id and the process-id namespace. Alike for every process of one boot and namespace.
const std::string& runPlace();

// True when text has the form runPlace() gives.
bool isRunPlace(std::string_view text);

// When the process pid started [clock ticks after the boot]; 0 when it has ended or this cannot be
// read here. With the place it names one process, also once its id is given to another.
std::uint64_t processStartTicks(long pid);

// True when the process pid runs in this place and, when startTicks is given (not 0) and can be
// read, is the one that started then.
bool processRuns(long pid, std::uint64_t startTicks = 0);

} // namespace mx::platform
