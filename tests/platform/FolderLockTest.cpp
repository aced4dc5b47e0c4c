// The folder lock where the system refuses its own (no lock service, a network file system): a
// lock file made exclusively stands in for it, and the user is told once.
#include "platform/FolderLock.h"

#include "platform/FileSystemCalls.h"
#include "platform/IniFile.h"
#include "platform/RunPlace.h"
#include "support/TempHome.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

// flock fails from now on as it does without a lock service.
void refuseSystemLocks()
{
    mx::platform::fileSystemCalls().flock = [](int, int)
    {
        errno = ENOLCK;
        return -1;
    };
}

// No lock service until the end of the scope.
struct NoSystemLocks
{
    NoSystemLocks() { refuseSystemLocks(); }
    ~NoSystemLocks() { mx::platform::resetFileSystemCalls(); }
};

std::string hostName()
{
    char name[256] = "";
    ::gethostname(name, sizeof name - 1);
    return name;
}

// The lock's waiting clock, moved on by the test: the real clock plus what the test added. Every
// reading is counted, so the test sees when a waiter has looked at the time it set.
class TestClock
{
public:
    TestClock()
    {
        mx::platform::fileSystemCalls().steadyNow = [this]
        {
            ++m_readings;
            return std::chrono::steady_clock::now() + std::chrono::seconds(m_added.load());
        };
    }
    ~TestClock() { mx::platform::resetFileSystemCalls(); }
    void add(std::chrono::seconds time) { m_added += time.count(); }
    long readings() const { return m_readings.load(); }

private:
    std::atomic<long> m_added{0};
    std::atomic<long> m_readings{0};
};

} // namespace

// Without the system's lock, a settings write whose sync took long (a stalled network file system)
// lost its lock file to another writer after 10 s, and one of the two lost its key. A lock file of
// a holder that runs on this machine is never taken over, however long it is held.
TEST(FolderLock, LiveHoldersLockFileIsNeverTakenOverHoweverLongItsWriteTakes)
{
    test::TempHome home;
    const std::string file = home.file("Korvel.ini");
    const NoSystemLocks noLocks;
    TestClock clock;
    std::atomic<bool> firstInSync{false}, syncMayEnd{false}, secondDone{false};
    std::atomic<int> syncs{0};
    mx::platform::fileSystemCalls().fsync = [&](int fd)
    {
        if (syncs++ == 0) // the first writer's data sync stalls until the test lets it go
        {
            firstInSync = true;
            while (!syncMayEnd)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return ::fsync(fd);
    };
    std::thread first([&] { mx::platform::IniFile(file).WriteString("First", "key", "1"); });
    ASSERT_TRUE(test::waitUntil([&] { return firstInSync.load(); }));
    const long before = clock.readings();
    std::thread second(
        [&]
        {
            mx::platform::IniFile(file).WriteString("Second", "key", "2");
            secondDone = true;
        });
    EXPECT_TRUE(test::waitUntil([&] { return clock.readings() > before; })) << "the second never waited";
    clock.add(std::chrono::hours(1));
    const long late = clock.readings();
    // Only a safety net: the second writer looks at the clock every few milliseconds.
    test::waitUntil([&] { return secondDone || clock.readings() > late + 5; });
    EXPECT_FALSE(secondDone) << "the lock was taken from its live holder";
    syncMayEnd = true;
    first.join();
    second.join();
    const mx::platform::IniFile ini(file);
    EXPECT_EQ(ini.ReadString("First", "key", ""), "1");
    EXPECT_EQ(ini.ReadString("Second", "key", ""), "2");
}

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

// A lock file left by a process of this machine that ended is taken over at once; one of a running
// process (this one, while another of its threads holds the lock) is waited for. The holder
// rewrites its line while it holds the lock, so that waiters elsewhere see it alive.
TEST(FolderLock, LockFileOfAnEndedProcessIsTakenOverAndARunningOnesWaitedFor)
{
    test::TempHome home;
    const NoSystemLocks noLocks;
    const std::string lockFile = home.file(mx::platform::kFolderLockFileName);
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    // As a holder of this machine writes it: process, machine, place, start and beat.
    std::ofstream(lockFile) << child << " " << hostName() << " " << mx::platform::runPlace()
                            << " 12345 0000000007\n";
    {
        const mx::platform::FolderLock lock(home.path());
        EXPECT_TRUE(lock.held());
        EXPECT_FALSE(lock.fallbackReason().empty());
        const std::string line = test::readFile(lockFile);
        EXPECT_EQ(
            line.rfind(std::to_string(::getpid()) + " " + hostName() + " " + mx::platform::runPlace() + " ",
                       0),
            0u)
            << line;
        // Only a safety net: the beat comes every few seconds.
        EXPECT_TRUE(test::waitUntil([&] { return test::readFile(lockFile) != line; })) << "no beat";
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

// The lock file of another workstation (or container) on a shared folder, or of an earlier build,
// tells nothing by its process id here: it is taken over once it has not changed for the quiet
// time as the waiter sees it, or once it was last changed hours ago; while its holder keeps
// rewriting it, it is waited for however long.
TEST(FolderLock, OtherPlacesLockFileIsTakenOverOnlyOnceItsHolderStopsKeepingItFresh)
{
    const std::string elsewhere = mx::platform::runPlace()[0] == '0' ? "1123456789ab" : "0123456789ab";
    struct Case
    {
        const char* what;
        std::string line;
        bool keptFresh; // its holder rewrites it for twice the quiet time first
        bool hoursOld;  // last changed two hours ago
    };
    const Case cases[] = {
        {"another workstation's holder", "4242 otherhost " + elsewhere + " 99 0000000001\n", true, false},
        {"an earlier build's line", "4242 " + hostName() + "\n", false, false},
        {"another workstation's, left hours ago", "4242 otherhost " + elsewhere + " 99 0000000001\n", false,
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        test::TempHome home;
        const NoSystemLocks noLocks;
        TestClock clock;
        const std::string lockFile = home.file(mx::platform::kFolderLockFileName);
        std::ofstream(lockFile) << c.line;
        if (c.hoursOld)
        {
            const auto then = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() -
                                                                   std::chrono::hours(2));
            const timespec times[2] = {{then, 0}, {then, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, lockFile.c_str(), times, 0), 0);
        }
        std::atomic<bool> got{false};
        std::thread waiter(
            [&]
            {
                const mx::platform::FolderLock lock(home.path());
                got = lock.held();
            });
        // Each turn: the waiter has looked, then time passes (with a new beat when kept fresh).
        const auto looked = [&clock](long since)
        { return test::waitUntil([&] { return clock.readings() > since + 3; }); };
        for (int beat = 2; c.keptFresh && beat < 6; ++beat)
        {
            EXPECT_TRUE(looked(clock.readings()));
            std::ofstream(lockFile) << "4242 otherhost " << elsewhere << " 99 000000000" << beat << "\n";
            clock.add(mx::platform::kForeignLockQuiet / 2);
            EXPECT_TRUE(looked(clock.readings()));
            EXPECT_FALSE(got) << "taken while its holder kept it fresh";
        }
        if (!c.hoursOld)
        {
            EXPECT_TRUE(looked(clock.readings()));
            EXPECT_FALSE(got);
            clock.add(mx::platform::kForeignLockQuiet + std::chrono::seconds(1));
        }
        EXPECT_TRUE(test::waitUntil([&] { return got.load(); })) << "never taken over";
        if (!got)
            fs::remove(lockFile); // lets the waiter end
        waiter.join();
    }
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
    const auto noLockService = [](const std::string&) { refuseSystemLocks(); };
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
        {"can not lock the folder", noLockService, false},
        {"can not lock the folder", noLockService, true},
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
