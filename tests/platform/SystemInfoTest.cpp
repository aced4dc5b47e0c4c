/*
 * Checks the readers of system facts against files written for the purpose, so the expected values
 * do not depend on the machine. Memory figures, address maps and the block device tree are built
 * in a temporary home and passed in by path. Some calls without a path follow; they read the
 * running system and are checked loosely, for being valid or above zero.
 */
#include "platform/SystemInfo.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace mx::platform;
namespace fs = std::filesystem;

TEST(SystemInfo, ReadsMemoryFromProcFiles)
{
    test::TempHome home;
    // MemFree is far smaller than MemAvailable, so taking the wrong line would show. The figures
    // are in kB of 1024 bytes.
    home.writeFile("proc/meminfo",
                   "MemTotal:       16314276 kB\nMemFree:  100 kB\nMemAvailable:    8000000 kB\n");
    home.writeFile("proc/self/status", "Name:\tx\nVmSize:\t  200000 kB\nVmRSS:\t   51200 kB\n");
    const MemoryInfo info = readMemoryInfo(home.path() + "proc");
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.totalBytes, 16314276ull * 1024);
    EXPECT_EQ(info.availableBytes, 8000000ull * 1024);
    EXPECT_EQ(info.processResidentBytes, 51200ull * 1024);
    EXPECT_EQ(info.processVirtualBytes, 200000ull * 1024);

    // A folder that does not exist must give valid = false, not zeros that look like a reading.
    EXPECT_FALSE(readMemoryInfo(home.path() + "nothing").valid);
    EXPECT_TRUE(readMemoryInfo().valid); // the real machine
    EXPECT_GT(readMemoryInfo().processResidentBytes, 0u);
}

TEST(SystemInfo, LargestGapBetweenMappings)
{
    test::TempHome home;
    // The largest gap is 0x5000 - 0x2000 = 0x3000. The far bigger one below the [vsyscall] line
    // must not count, and the two mappings that touch at 0x6000 leave none.
    const std::string maps =
        home.writeFile("maps", "00001000-00002000 r-xp 0 0:0 0 a\n"
                               "00005000-00006000 rw-p 0 0:0 0 b\n"
                               "00006000-00007000 rw-p 0 0:0 0\n"
                               "00008000-00009000 rw-p 0 0:0 0\n"
                               "ffffffffff600000-ffffffffff601000 --xp 0 0:0 0 [vsyscall]\n");
    // Gaps: 0..0x1000, 0x2000..0x5000 (largest), 0x7000..0x8000.
    EXPECT_EQ(largestFreeAddressRun(maps), 0x3000u);
    // 0 is the answer when the map cannot be read.
    EXPECT_EQ(largestFreeAddressRun(home.path() + "missing"), 0u);
    EXPECT_GT(largestFreeAddressRun(), 0u);
}

TEST(SystemInfo, ExecutableAndRights)
{
    // Ties the test to the name of its program: renaming the build target breaks this line.
    EXPECT_EQ(fs::path(executablePath()).filename(), "platform_tests");
    EXPECT_EQ(executableFolder().back(), '/');
    EXPECT_EQ(runningAsAdministrator(), ::geteuid() == 0);
}

// A sysfs tree as the kernel lays it out: /sys/dev/block/MAJ:MIN links into /sys/devices.
class FakeSysfs
{
public:
    explicit FakeSysfs(const test::TempHome& home) : m_root(home.path() + "sys") {}

    // Builds the device folder with its "device/type" file and links the number to it. With a
    // second number it adds a first partition as well.
    void addDisk(const std::string& majorMinor, const std::string& devicePath, const std::string& scsiType,
                 const std::string& partitionMajorMinor = {})
    {
        const fs::path disk = fs::path(m_root) / devicePath;
        fs::create_directories(disk / "device");
        writeLine(disk / "device" / "type", scsiType);
        link(majorMinor, disk);
        if (!partitionMajorMinor.empty())
        {
            // The partition lies inside the folder of its disk, as in "sdb/sdb1", and has no
            // "device" folder of its own; facts about the device have to be found one level up.
            const fs::path part = disk / (disk.filename().string() + "1");
            fs::create_directories(part);
            writeLine(part / "partition", "1");
            link(partitionMajorMinor, part);
        }
    }
    const std::string& root() const { return m_root; }

private:
    void link(const std::string& majorMinor, const fs::path& target)
    {
        fs::create_directories(fs::path(m_root) / "dev" / "block");
        // The link is named by the number alone, such as "8:17", and leads to the full device
        // path, where the bus can be read from the folder names.
        fs::create_directory_symlink(target, fs::path(m_root) / "dev" / "block" / majorMinor);
    }
    static void writeLine(const fs::path& file, const std::string& text)
    {
        std::FILE* f = std::fopen(file.c_str(), "w");
        std::fputs((text + "\n").c_str(), f);
        std::fclose(f);
    }
    std::string m_root;
};

TEST(UsbStorage, ReadsTheBusOfTheBlockDevice)
{
    test::TempHome home;
    FakeSysfs sys(home);
    // The "usb2" in the path is what sets this disk apart from the SATA one below; both have type
    // 0.
    sys.addDisk("8:16",
                "devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb", "0",
                "8:17");
    sys.addDisk("8:0", "devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda", "0",
                "8:1");
    // This path contains "usb1" too, yet the drive is expected not to count, so the type 5 must
    // decide.
    sys.addDisk("11:0",
                "devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/host7/target7:0:0/7:0:0:0/block/sr0", "5");

    struct Case
    {
        unsigned major, minor;
        bool usb;
        const char* what;
    };
    // 0:45 has no link in the tree, which must give false rather than an error.
    const Case cases[] = {
        {8, 17, true, "partition of a USB stick"},
        {8, 16, true, "the USB stick itself"},
        {8, 1, false, "SATA disk partition"},
        {11, 0, false, "USB optical drive"},
        {0, 45, false, "virtual file system, no block device"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isUsbBlockDevice(c.major, c.minor, sys.root()), c.usb);
    }
    // A file that does not exist has no device to look up, and the answer is false as well.
    EXPECT_FALSE(isOnUsbStorage(home.path() + "missing-file", sys.root()));
}
