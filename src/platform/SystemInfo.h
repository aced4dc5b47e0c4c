#pragma once
// What the program asks the system about itself and the machine: memory, the executable's
// path, administrator rights and whether it was started from a USB storage device.

#include <cstdint>
#include <string>

namespace mx::platform
{

struct MemoryInfo
{
    bool valid = false;           // /proc/meminfo could be read
    std::uint64_t totalBytes = 0; // physical memory
    std::uint64_t availableBytes = 0;
    std::uint64_t processResidentBytes = 0; // this process's working set (VmRSS)
    std::uint64_t processVirtualBytes = 0;  // this process's address space in use (VmSize)
};

// Reads procRoot + "/meminfo" and procRoot + "/self/status" (tests pass a folder of their own).
MemoryInfo readMemoryInfo(const std::string& procRoot = "/proc");

// The largest run of unused address space between the mappings listed in a maps file
// ("/proc/self/maps" format) [bytes]; 0 when the file cannot be read.
std::uint64_t largestFreeAddressRun(const std::string& mapsFile = "/proc/self/maps");

// Bytes an unprivileged user may still write on the file system that holds path; 0 when it
// cannot be told.
std::uint64_t freeSpace(const std::string& path);

// What the file system that holds path has room for: the bytes an unprivileged user may still
// write (0 when it cannot be told), its block size (every non-empty file takes whole blocks;
// 4096 when it cannot be told) and the files and folders that can still be made (no limit for a
// file system that keeps no count).
struct FileSystemRoom
{
    std::uint64_t freeBytes = 0;
    std::uint64_t blockBytes = 4096;
    std::uint64_t freeFiles = UINT64_MAX;
};
FileSystemRoom fileSystemRoom(const std::string& path);

// The home folder the user database names for the process's user; empty when it names none.
std::string userDatabaseHome();

// The running executable's full path; "" when the system does not say.
std::string executablePath();
// Its folder, ending in "/".
std::string executableFolder();

// True when the process runs with the super-user's rights (effective user id 0).
bool runningAsAdministrator();

// True when path lies on a file system whose block device hangs on a USB bus and is not an
// optical drive. sysRoot is "/sys" except in tests. A device that cannot be resolved (network
// and virtual file systems among them) gives false.
bool isOnUsbStorage(const std::string& path, const std::string& sysRoot = "/sys");
// The same test for a block device given by its major and minor number.
bool isUsbBlockDevice(unsigned major, unsigned minor, const std::string& sysRoot = "/sys");

} // namespace mx::platform
