/*
 * Answers questions about the machine and the process by asking the system afresh on each call, so
 * nothing is cached and the calls may come in any order. Memory figures and address gaps are
 * parsed from text files in proc, file system room comes from statvfs, and the USB test resolves a
 * device number to its folder in sysfs and searches that path for a bus name. When a source cannot
 * be read, the answer is zero, empty, false or the struct's defaults, so such a value can also
 * mean unknown.
 */
#include "platform/SystemInfo.h"

#include "platform/Paths.h"

#include <QCoreApplication>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace mx::platform
{
namespace
{

// The kB value of "Key:   1234 kB" lines, in bytes; 0 when the key is missing.
std::uint64_t readKiloBytes(const std::string& file, const std::string& key, bool& found)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
    {
        // Matching at column 0 with the colon included keeps a key from hitting a longer name that
        // starts the same way.
        if (line.rfind(key + ":", 0) != 0)
            continue;
        std::istringstream fields(line.substr(key.size() + 1));
        std::uint64_t kb = 0;
        if (fields >> kb)
        {
            // The flag is only ever raised, so the caller passes it in as false; it tells a real 0
            // from a missing key. A value of 2048 is returned as 2097152.
            found = true;
            return kb * 1024;
        }
    }
    return 0;
}

std::string readFirstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

std::uint64_t parseHex(std::string_view text, bool& ok)
{
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // The whole text has to be hexadecimal digits: empty text, a stray character or a value beyond
    // 64 bits all leave ok false.
    ok = ec == std::errc() && end == text.data() + text.size();
    return value;
}

} // namespace

MemoryInfo readMemoryInfo(const std::string& procRoot)
{
    MemoryInfo info;
    bool total = false, available = false, unused = false;
    info.totalBytes = readKiloBytes(procRoot + "/meminfo", "MemTotal", total);
    info.availableBytes = readKiloBytes(procRoot + "/meminfo", "MemAvailable", available);
    if (!available) // kernels before 3.14 have no MemAvailable
        info.availableBytes = readKiloBytes(procRoot + "/meminfo", "MemFree", available);
    info.processResidentBytes = readKiloBytes(procRoot + "/self/status", "VmRSS", unused);
    info.processVirtualBytes = readKiloBytes(procRoot + "/self/status", "VmSize", unused);
    // The total alone decides validity, so other figures can be 0 in a valid result.
    info.valid = total;
    return info;
}

std::uint64_t largestFreeAddressRun(const std::string& mapsFile)
{
    std::ifstream in(mapsFile);
    if (!in)
        return 0;
    // Starting at 0 makes the space below the first mapping count as a run; the space above the
    // last one does not. For 1000-3000 and 8000-9000 (hexadecimal) the runs are 0x1000 and 0x5000,
    // and 0x5000 is returned.
    std::uint64_t previousEnd = 0, largest = 0;
    std::string line;
    while (std::getline(in, line))
    {
        const auto dash = line.find('-');
        const auto blank = line.find(' ');
        if (dash == std::string::npos || blank == std::string::npos || blank < dash)
            continue;
        bool okStart = false, okEnd = false;
        const std::uint64_t start = parseHex(std::string_view(line).substr(0, dash), okStart);
        const std::uint64_t end = parseHex(std::string_view(line).substr(dash + 1, blank - dash - 1), okEnd);
        // Kernel mappings shown to the process ([vsyscall]) lie beyond the user address space.
        constexpr std::uint64_t kUserSpaceLimit = 0x0100000000000000ull;
        if (!okStart || !okEnd || start >= kUserSpaceLimit)
            continue;
        if (start > previousEnd)
            largest = std::max(largest, start - previousEnd);
        // The end never moves backwards, or a mapping inside an earlier one would make used space
        // look free.
        previousEnd = std::max(previousEnd, end);
    }
    return largest;
}

std::uint64_t freeSpace(const std::string& path)
{
    struct statvfs info
    {
    };
    if (::statvfs(path.empty() ? "." : path.c_str(), &info) != 0)
        return 0;
    // Widened before multiplying, so the product does not overflow where the block count has 32
    // bits.
    return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

FileSystemRoom fileSystemRoom(const std::string& path)
{
    FileSystemRoom room;
    struct statvfs info
    {
    };
    if (::statvfs(path.empty() ? "." : path.c_str(), &info) != 0)
        return room;
    room.freeBytes = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    if (info.f_frsize > 0)
        room.blockBytes = info.f_frsize;
    // A file system that keeps no count of its files (btrfs, for one) reports none at all.
    if (info.f_files > 0)
        room.freeFiles = info.f_favail;
    return room;
}

std::string userDatabaseHome()
{
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // A user without an entry is no error to getpwuid_r: it returns 0 and leaves found null, so
    // both are tested.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir)
        return {};
    // The entry's strings lie in the local buffer; the returned string copies the path before the
    // buffer goes.
    return found->pw_dir;
}

std::string executablePath()
{
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
        return self.string();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath().toStdString();
    return {};
}

std::string executableFolder()
{
    return folderOf(executablePath());
}

bool runningAsAdministrator()
{
    return ::geteuid() == 0;
}

bool isUsbBlockDevice(unsigned major, unsigned minor, const std::string& sysRoot)
{
    std::error_code ec;
    const fs::path link =
        fs::path(sysRoot) / "dev" / "block" / (std::to_string(major) + ":" + std::to_string(minor));
    // The resolved path spells out the chain of buses and devices above the disk, which the loop
    // below searches.
    const fs::path device = fs::canonical(link, ec);
    if (ec)
        return false;
    // A partition's folder lies inside its disk's folder; the disk carries the SCSI type.
    fs::path disk = device;
    if (fs::exists(device / "partition", ec))
        disk = device.parent_path();
    if (readFirstLine(disk / "device" / "type") == "5") // optical drive
        return false;
    for (const auto& part : disk)
    {
        const std::string name = part.string();
        // Digits must follow the prefix: a path part "usb2" matches, "usb" alone or "usb-storage"
        // does not.
        if (name.size() > 3 && name.rfind("usb", 0) == 0 &&
            name.find_first_not_of("0123456789", 3) == std::string::npos)
            return true;
    }
    return false;
}

bool isOnUsbStorage(const std::string& path, const std::string& sysRoot)
{
    struct stat info
    {
    };
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return false;
    // st_dev names the device of the file system that holds the path, even when the path is itself
    // a device node.
    return isUsbBlockDevice(major(info.st_dev), minor(info.st_dev), sysRoot);
}

} // namespace mx::platform
