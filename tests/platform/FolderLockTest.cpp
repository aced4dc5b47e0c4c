// The folder lock where the system refuses its own (no lock service, a network file system): a
// lock file made exclusively stands in for it, and the user is told once.
#include "platform/FolderLock.h"

#include "platform/FileSystemCalls.h"
#include "platform/IniFile.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// flock fails as it does without a lock service, until the end of the scope.
struct NoSystemLocks
{
    NoSystemLocks()
    {
        mx::platform::fileSystemCalls().flock = [](int, int)
        {
            errno = ENOLCK;
            return -1;
        };
    }
    ~NoSystemLocks() { mx::platform::resetFileSystemCalls(); }
};

std::string hostName()
{
    char name[256] = "";
    ::gethostname(name, sizeof name - 1);
    return name;
}

} // namespace

// Without the system's lock two instances wrote the settings unlocked and lost each other's keys
// without a word. The lock file keeps every key of both, the user is told once per instance, and
// no lock file stays behind.
TEST(FolderLock, SettingsWritersKeepEachOthersKeysWhereTheSystemRefusesItsLock)
{
    test::TempHome home;
    const std::string file = home.file("Korvel.ini");
    const NoSystemLocks noLocks;
    constexpr int kWriters = 2, kKeys = 40;
    std::vector<std::vector<std::string>> told(kWriters);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back(
            [&, w]
            {
                mx::platform::IniFile ini(file);
                ini.setProblemReporter([&told, w](const std::string& p) { told[w].push_back(p); });
                for (int k = 0; k < kKeys; ++k)
                    ini.WriteInteger("W" + std::to_string(w), "k" + std::to_string(k), k);
            });
    for (auto& writer : writers)
        writer.join();
    const mx::platform::IniFile ini(file);
    int found = 0;
    for (int w = 0; w < kWriters; ++w)
        for (int k = 0; k < kKeys; ++k)
            found += ini.ReadInteger("W" + std::to_string(w), "k" + std::to_string(k), -1) == k;
    EXPECT_EQ(found, kWriters * kKeys);
    for (const auto& problems : told)
    {
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find("can not lock the folder"), std::string::npos) << problems[0];
        EXPECT_NE(problems[0].find("No locks available"), std::string::npos) << problems[0];
    }
    EXPECT_FALSE(fs::exists(home.file(mx::platform::kFolderLockFileName)));
}

// A lock file left by a process that ended is taken over at once; one of a running process (this
// one, while another of its threads holds the lock) is waited for.
TEST(FolderLock, LockFileOfAnEndedProcessIsTakenOverAndARunningOnesWaitedFor)
{
    test::TempHome home;
    const NoSystemLocks noLocks;
    const std::string lockFile = home.file(mx::platform::kFolderLockFileName);
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    std::ofstream(lockFile) << child << " " << hostName() << "\n";
    {
        const mx::platform::FolderLock lock(home.path());
        EXPECT_TRUE(lock.held());
        EXPECT_FALSE(lock.fallbackReason().empty());
        EXPECT_NE(test::readFile(lockFile).find(std::to_string(::getpid())), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(lockFile));

    // The holder leaves a mark just before it lets go: a waiter that truly waited finds it.
    std::atomic<bool> markSeen{false};
    std::thread second;
    {
        const mx::platform::FolderLock first(home.path());
        second = std::thread(
            [&]
            {
                const mx::platform::FolderLock lock(home.path());
                markSeen = fs::exists(home.file("released"));
            });
        std::ofstream(home.file("released")) << "mark";
    }
    second.join();
    EXPECT_TRUE(markSeen);
}

namespace
{

// Whether another instance could lock folder now: the system's lock is free and no lock file
// stands in for it.
bool folderFree(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0)
        ::close(fd);
    return free && !fs::exists(folder + mx::platform::kFolderLockFileName);
}

} // namespace

// The settings file told its problems (read-only, a failed write, the lock file standing in)
// inside the folder lock, so a second instance started meanwhile waited at its start for as long
// as the message box stayed open. Each problem is now told once the lock is left.
TEST(FolderLock, SettingsProblemsAreToldOnlyOnceTheLockIsLeft)
{
    struct Case
    {
        const char* problem;
        std::function<void(const std::string& file)> make;
        bool removeTemporaries; // the problem is met by the sweep of old temporaries
    };
    const Case cases[] = {
        {"read-only", [](const std::string& f) { fs::permissions(f, fs::perms::owner_read); }, false},
        {"can not be written",
         [](const std::string&)
         {
             mx::platform::fileSystemCalls().fsync = [](int)
             {
                 errno = EIO;
                 return -1;
             };
         },
         false},
        {"can not lock the folder",
         [](const std::string&)
         {
             mx::platform::fileSystemCalls().flock = [](int, int)
             {
                 errno = ENOLCK;
                 return -1;
             };
         },
         false},
        {"can not lock the folder",
         [](const std::string&)
         {
             mx::platform::fileSystemCalls().flock = [](int, int)
             {
                 errno = ENOLCK;
                 return -1;
             };
         },
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.problem) + (c.removeTemporaries ? " (sweep)" : ""));
        test::TempHome home;
        const std::string file = home.writeFile("Korvel.ini", "[A]\r\nx=1\r\n");
        c.make(file);
        mx::platform::IniFile ini(file);
        std::vector<std::pair<std::string, bool>> told;
        ini.setProblemReporter([&](const std::string& p) { told.emplace_back(p, folderFree(home.path())); });
        if (c.removeTemporaries)
            ini.removeStaleTemporaries();
        else
            ini.WriteString("A", "x", "2");
        mx::platform::resetFileSystemCalls();
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].first.find(c.problem), std::string::npos) << told[0].first;
        EXPECT_TRUE(told[0].second) << "told while the folder was locked";
    }
}
