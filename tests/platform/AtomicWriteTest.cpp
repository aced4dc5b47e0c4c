#include "platform/AtomicWrite.h"

#include "FileWriters.h"
#include "platform/FileSystemCalls.h"
#include "platform/RunPlace.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// Threads of one process writing the same file each replace it whole: no write fails because
// another thread took its temporary file, and the file always holds one writer's complete text.
TEST(AtomicWrite, ConcurrentWritersOfOneFileNeverMixOrFail)
{
    test::TempHome home;
    const std::string target = home.path() + "shared.txt";
    constexpr int kThreads = 6, kRounds = 40;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                const std::string content(200000, static_cast<char>('a' + t));
                for (int i = 0; i < kRounds; ++i)
                {
                    std::string error;
                    if (!mx::platform::writeAtomically(target, content, error))
                        ++failures;
                }
            });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    const std::string text = test::readFile(target);
    ASSERT_EQ(text.size(), 200000u);
    EXPECT_EQ(text.find_first_not_of(text[0]), std::string::npos) << "texts of two writers mixed";
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(home.path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"shared.txt"}) << "temporary files left behind";
}

TEST(AtomicWrite, FailedWriteKeepsTheOldFileAndLeavesNoTemporary)
{
    test::TempHome home;
    const std::string target = home.writeFile("keep.txt", "old");
    std::string error;
    EXPECT_FALSE(mx::platform::writeAtomically(
        target, [](std::FILE*) { return false; }, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(test::readFile(target), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(home.path()), fs::directory_iterator()), 1);
    // A folder that does not exist: refused with a reason.
    EXPECT_FALSE(mx::platform::writeAtomically(home.path() + "no/such/x.txt", "x", error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
}

// A batch written without a flush per file still replaces each file whole, and the batch is
// flushed once through its folder.
TEST(AtomicWrite, BatchWithOneFlushAtTheEnd)
{
    test::TempHome home;
    const std::string target = home.writeFile("batch.txt", "old");
    std::string error;
    EXPECT_TRUE(mx::platform::writeAtomically(target, "new", error, mx::platform::SyncToDisk::Later))
        << error;
    EXPECT_EQ(test::readFile(target), "new");
    EXPECT_FALSE(mx::platform::writeAtomically(home.path() + "no/such/x.txt", "x", error,
                                               mx::platform::SyncToDisk::Later));
    EXPECT_EQ(test::readFile(target), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(home.path()), fs::directory_iterator()), 1);
    EXPECT_TRUE(mx::platform::syncFileSystemOf(home.path()));
    EXPECT_FALSE(mx::platform::syncFileSystemOf(home.path() + "no/such"));
}

// A symbolic link planted at the target (pointing at a file outside, or at nothing) is refused
// by every writer: the file it points to stays as it was and no file appears where it points.
TEST(AtomicWrite, LinkAtTheTargetIsRefusedByEveryWriter)
{
    test::TempHome home;
    home.makeFolder("model");
    const std::string outside = home.writeFile("outside.txt", "precious");
    const std::string source = home.writeFile("source.txt", "new text");
    struct Writer
    {
        const char* name;
        std::function<bool(const std::string& target, std::string& error)> write;
    };
    const Writer writers[] = {
        {"writeAtomically", [](const std::string& t, std::string& e)
         { return mx::platform::writeAtomically(t, "new text", e); }},
        {"writeAtomically later", [](const std::string& t, std::string& e)
         { return mx::platform::writeAtomically(t, "new text", e, mx::platform::SyncToDisk::Later); }},
        {"createAtomically", [](const std::string& t, std::string& e)
         { return mx::platform::createAtomically(t, "new text", e); }},
        {"copyFileAtomically", [&source](const std::string& t, std::string& e)
         { return mx::platform::copyFileAtomically(source, t, e); }},
        {"moveIntoPlace",
         [&home](const std::string& t, std::string& e)
         {
             const std::string temp = home.writeFile("model/staged.tmp", "new text");
             const bool moved = mx::platform::moveIntoPlace(temp, t, e);
             EXPECT_FALSE(test::fileExists(temp)) << "the temporary file is removed";
             return moved;
         }},
        {"startFileForWriting",
         [](const std::string& t, std::string& e)
         {
             std::FILE* f = mx::platform::startFileForWriting(t, e);
             if (f)
                 std::fclose(f);
             return f != nullptr;
         }},
    };
    for (const auto& w : writers)
        for (const std::string& pointsAt : {outside, home.file("nothing-here.txt")})
        {
            SCOPED_TRACE(std::string(w.name) + " -> " + pointsAt);
            const std::string target = home.file("model/TacticalG.dbf");
            fs::remove(target);
            fs::create_symlink(pointsAt, target);
            std::string error;
            EXPECT_FALSE(w.write(target, error));
            EXPECT_NE(error.find(target), std::string::npos) << error;
            EXPECT_NE(error.find("link"), std::string::npos) << error;
            EXPECT_TRUE(fs::is_symlink(target));
            EXPECT_EQ(test::readFile(outside), "precious");
            EXPECT_FALSE(test::fileExists(home.file("nothing-here.txt")));
        }
}

// A hard link at the target is replaced by the new file; its other name keeps the old content.
TEST(AtomicWrite, HardLinkAtTheTargetKeepsItsOtherName)
{
    test::TempHome home;
    const std::string outside = home.writeFile("outside.txt", "precious");
    const std::string target = home.file("report.csv");
    fs::create_hard_link(outside, target);
    std::string error;
    ASSERT_TRUE(mx::platform::writeAtomically(target, "new", error)) << error;
    EXPECT_EQ(test::readFile(target), "new");
    EXPECT_EQ(test::readFile(outside), "precious");
    fs::remove(target);
    fs::create_hard_link(outside, target);
    std::FILE* log = mx::platform::startFileForWriting(target, error);
    ASSERT_NE(log, nullptr) << error;
    std::fputs("log line", log);
    std::fclose(log);
    EXPECT_EQ(test::readFile(target), "log line");
    EXPECT_EQ(test::readFile(outside), "precious");
}

TEST(AtomicWrite, CreateNeverReplacesAnotherFile)
{
    test::TempHome home;
    const std::string target = home.file("Panel-1_G.dae");
    std::string error;
    ASSERT_TRUE(mx::platform::createAtomically(target, "first", error)) << error;
    EXPECT_FALSE(mx::platform::createAtomically(target, "second", error));
    EXPECT_NE(error.find("already exists"), std::string::npos) << error;
    EXPECT_EQ(test::readFile(target), "first");
    EXPECT_EQ(std::distance(fs::directory_iterator(home.path()), fs::directory_iterator()), 1)
        << "temporary file left behind";
    // A copy of a file that is not there is refused and writes nothing.
    EXPECT_FALSE(mx::platform::copyFileAtomically(home.file("missing.shp"), home.file("copy.shp"), error));
    EXPECT_FALSE(test::fileExists(home.file("copy.shp")));
}

namespace
{

// The system calls of the writers, recorded while a test runs and put back after it.
class RecordedCalls
{
public:
    RecordedCalls()
    {
        auto& calls = mx::platform::fileSystemCalls();
        calls.fsync = [this](int fd)
        {
            struct stat info
            {
            };
            ::fstat(fd, &info);
            m_calls.push_back(S_ISDIR(info.st_mode) ? "sync folder " + pathOf(fd)
                                                    : "sync data " + test::readFile(pathOf(fd)));
            return ::fsync(fd);
        };
        calls.renameat = [this](int fromFolder, const char* from, int toFolder, const char* to)
        {
            m_calls.push_back("rename onto " + fs::path(to).filename().string());
            if (m_failRenames > 0)
            {
                --m_failRenames;
                errno = EXDEV;
                return -1;
            }
            return ::renameat(fromFolder, from, toFolder, to);
        };
    }
    ~RecordedCalls() { mx::platform::resetFileSystemCalls(); }
    RecordedCalls(const RecordedCalls&) = delete;
    RecordedCalls& operator=(const RecordedCalls&) = delete;

    std::vector<std::string>& calls() { return m_calls; }
    // The next count renames fail as a rename onto another file system does.
    void failRenamesAcrossDevices(int count) { m_failRenames = count; }

private:
    static std::string pathOf(int fd)
    {
        std::error_code ec;
        return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), ec).string();
    }
    std::vector<std::string> m_calls;
    int m_failRenames = 0;
};

mode_t modeOf(const std::string& path)
{
    struct stat info
    {
    };
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A process id that no process has now: a child that has ended and been waited for.
pid_t endedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

} // namespace

// A file written over used to take the default mode (a private 0600 file became readable by
// everyone) and a read-only file was replaced without a word. Every writer keeps the old file's
// mode and owner and refuses a file without write permission bits, for the super-user too.
TEST(AtomicWrite, WritingOverAFileKeepsItsModeAndOwnerAndRefusesAReadOnlyOne)
{
    test::TempHome home;
    const std::string source = home.writeFile("source.txt", "new");
    const bool superUser = ::geteuid() == 0;
    for (const platformtest::FileWriter& w : platformtest::fileWriters(home, source))
    {
        if (!w.replaces)
            continue;
        SCOPED_TRACE(w.name);
        const std::string target = home.writeFile("private.csv", "old");
        ::chmod(target.c_str(), 0640);
        if (superUser)
        {
            ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0);
        }
        std::string error;
        ASSERT_TRUE(w.write(target, error)) << error;
        EXPECT_EQ(test::readFile(target), "new");
        EXPECT_EQ(modeOf(target), 0640u);
        struct stat info
        {
        };
        ::stat(target.c_str(), &info);
        if (superUser)
        {
            EXPECT_EQ(std::make_pair(info.st_uid, info.st_gid), std::make_pair(uid_t(4321), gid_t(4322)));
        }

        ::chmod(target.c_str(), 0444);
        EXPECT_FALSE(w.write(target, error));
        EXPECT_NE(error.find("read-only"), std::string::npos) << error;
        EXPECT_EQ(test::readFile(target), "new");
        EXPECT_EQ(modeOf(target), 0444u);
        fs::remove(target);
        EXPECT_EQ(namesIn(home.path()), std::vector<std::string>{"source.txt"}) << "temporaries left";
    }
}

// moveIntoPlace renamed without syncing, so after a power loss an empty file could stand in place
// of the last good archive, download or export. The data reaches the disk before the rename and
// the folder after it, for every writer.
TEST(AtomicWrite, DataReachesTheDiskBeforeTheRenameAndTheFolderAfter)
{
    test::TempHome home;
    const std::string target = home.writeFile("model.OBJ.ZIP", "old");
    const std::string folder = home.path().substr(0, home.path().size() - 1);
    RecordedCalls recorded;
    const std::vector<std::string> expected = {"sync data new", "rename onto model.OBJ.ZIP",
                                               "sync folder " + folder};
    std::string error;
    ASSERT_TRUE(mx::platform::moveIntoPlace(home.writeFile("model.OBJ.ZIP.part", "new"), target, error))
        << error;
    EXPECT_EQ(recorded.calls(), expected);
    EXPECT_EQ(test::readFile(target), "new");
    recorded.calls().clear();
    ASSERT_TRUE(mx::platform::writeAtomically(target, "new", error)) << error;
    EXPECT_EQ(recorded.calls(), expected);
}

// A source on another file system was deleted when the rename failed, losing the only copy of
// the new file. It is copied beside the target and put in place, and removed only then; when the
// copy cannot be put in place either, the source stays and the target is unchanged. A target
// refused before any copy (read-only, a link standing there) deleted such a source as well; it
// now stays there too, while a staged temporary beside the target still goes.
TEST(AtomicWrite, MoveAcrossFileSystemsCopiesAndKeepsTheSourceUntilTheCopyStands)
{
    test::TempHome home;
    const std::string target = home.writeFile("download.csv", "old");
    struct stat homeInfo
    {
    }, shmInfo{};
    ::stat(home.path().c_str(), &homeInfo);
    const bool otherDevice = ::stat("/dev/shm", &shmInfo) == 0 && shmInfo.st_dev != homeInfo.st_dev &&
                             ::access("/dev/shm", W_OK) == 0;
    enum class Target
    {
        Plain,
        ReadOnly,
        Link
    };
    struct Case
    {
        const char* what;
        bool run;
        std::string folder; // where the source lies
        int failedRenames;  // renames that fail as across devices
        Target refusal;
        bool moved, sourceStays;
    };
    const Case cases[] = {
        {"another file system", otherDevice, "/dev/shm/", 0, Target::Plain, true, false},
        {"rename refused across devices", true, home.path(), 1, Target::Plain, true, false},
        {"the copy cannot be put in place either", true, home.path(), 2, Target::Plain, false, true},
        {"another file system, a read-only target", otherDevice, "/dev/shm/", 0, Target::ReadOnly, false,
         true},
        {"another file system, a link at the target", otherDevice, "/dev/shm/", 0, Target::Link, false, true},
        {"beside, a read-only target", true, home.path(), 0, Target::ReadOnly, false, false},
    };
    for (const Case& c : cases)
    {
        if (!c.run)
            continue;
        SCOPED_TRACE(c.what);
        RecordedCalls recorded;
        recorded.failRenamesAcrossDevices(c.failedRenames);
        const std::string source = c.folder + "mx-move-" + std::to_string(::getpid()) + ".part";
        {
            std::FILE* f = std::fopen(source.c_str(), "wb");
            ASSERT_NE(f, nullptr);
            std::fputs("new", f);
            std::fclose(f);
        }
        if (c.refusal == Target::ReadOnly)
            fs::permissions(target, fs::perms::owner_read);
        if (c.refusal == Target::Link)
        {
            fs::rename(target, home.file("elsewhere.csv"));
            fs::create_symlink(home.file("elsewhere.csv"), target);
        }
        std::string error;
        EXPECT_EQ(mx::platform::moveIntoPlace(source, target, error), c.moved) << error;
        EXPECT_EQ(test::readFile(target), c.moved ? "new" : "old");
        EXPECT_EQ(test::fileExists(source), c.sourceStays);
        if (c.sourceStays)
        {
            EXPECT_EQ(test::readFile(source), "new");
            EXPECT_NE(error.find(source), std::string::npos) << error;
            fs::remove(source);
        }
        if (c.refusal == Target::Link)
        {
            fs::remove(target);
            fs::rename(home.file("elsewhere.csv"), target);
        }
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(namesIn(home.path()), std::vector<std::string>{"download.csv"}) << "temporaries left";
        mx::platform::writeAtomically(target, "old", error);
    }
}

// Temporaries of a killed run stayed for good wherever it wrote (sun paths, shadings, panels,
// staged panel files); only the settings file's were removed. And the sweep judged a temporary
// only by whether its process id ran here, so a write going on at another workstation on a shared
// model folder, or in another container, lost its file. Those of this machine's boot and
// namespace go once their process has ended; those of another place, and the names of earlier
// builds (which named no place), only once unchanged for the age limit. Every other name, a link
// and what lies in a sub-folder stay.
TEST(AtomicWrite, TemporariesOfEndedRunsAreRemovedAndNothingElse)
{
    test::TempHome home;
    const std::string ended = std::to_string(endedProcess());
    const std::string running = std::to_string(::getppid());
    const std::string here = "_" + mx::platform::runPlace();
    const std::string elsewhere = std::string("_") + (here[1] == '0' ? "1" : "0") + "123456789ab";
    ASSERT_TRUE(mx::platform::isRunPlace(elsewhere.substr(1)));
    struct Case
    {
        std::string name;
        bool old; // unchanged for longer than the age limit
        bool removed;
    };
    const Case cases[] = {
        {"Panel-3_345_Shading.CSV.tmp" + ended + "_" + ended + "_0" + here, false, true},
        {"house.OBJ.ZIP.tmp" + ended + "_77_1" + here + ".aB3dE9", false, true}, // libzip's own temporary
        {"Out.shp.tmp" + ended + "_77_2" + here, false, true},                   // a staging folder
        {"Panel-4_345.dae.tmp" + running + "_1_1" + here, true, false},          // its process still runs
        {"Panel-5_345.dae.tmp" + ended + "_1_1" + elsewhere, false, false},      // another machine's write
        {"Panel-6_345.dae.tmp" + running + "_1_1" + elsewhere, true, true},
        {"Panel_3_345_Sun.csv.tmp" + ended + "_77_12", false, false}, // an earlier build's, wherever it runs
        {"Panel_4_345_Sun.csv.tmp" + ended + "_77_12", true, true},
        {"pic.jpg.tmp" + ended + "_1_2.aB3dE9", true, true},
        {"Panel-3_345.dae", true, false},
        {"notes.tmp", true, false},
        {"report.csv.tmp" + ended + "_12", true, false},               // two numbers: not our name
        {"report.csv.tmp" + ended + "_1_2x", true, false},             // something after the numbers
        {"report.csv.tmp" + ended + "_1_2_0123456789AB", true, false}, // no place of ours
        {".tmp" + ended + "_1_2", true, false},                        // no name before it
        {"pic.jpg.tmp" + ended + "_1_2.toolong", true, false},         // not libzip's six characters
    };
    const auto dayAndAnHourAgo =
        std::chrono::system_clock::now() - mx::platform::kForeignTemporaryAge - std::chrono::hours(1);
    const timespec times[2] = {{std::chrono::system_clock::to_time_t(dayAndAnHourAgo), 0},
                               {std::chrono::system_clock::to_time_t(dayAndAnHourAgo), 0}};
    for (const Case& c : cases)
    {
        c.name.rfind("Out.shp", 0) == 0 ? void(home.writeFile(c.name + "/Out.shp", "shape"))
                                        : void(home.writeFile(c.name, "partial"));
        if (c.old)
        {
            ASSERT_EQ(::utimensat(AT_FDCWD, home.file(c.name).c_str(), times, 0), 0);
        }
    }
    home.writeFile("sub/Panel-9_1.dae.tmp" + ended + "_1_1" + here, "in a sub-folder");
    const std::string link = home.file("linked.csv.tmp" + ended + "_1_1" + here);
    fs::create_symlink(home.file("notes.tmp"), link);

    EXPECT_EQ(mx::platform::removeTemporariesOfEndedRuns(home.path()),
              std::count_if(std::begin(cases), std::end(cases), [](const Case& c) { return c.removed; }));
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(home.file(c.name)), !c.removed) << c.name;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(fs::exists(home.file("sub/Panel-9_1.dae.tmp" + ended + "_1_1" + here)));
    EXPECT_EQ(mx::platform::removeTemporariesOfEndedRuns(home.file("missing/")), 0);
}

// What writeAtomically names its temporaries, and what earlier builds named them, is known as a
// temporary of its target; other names are not.
TEST(AtomicWrite, TemporaryNamesOfThisAndEarlierBuildsAreKnown)
{
    const std::string temporary = mx::platform::temporaryNameBeside("/m/Korvel.ini");
    ASSERT_EQ(temporary.rfind("/m/", 0), 0u);
    const std::string leaf = temporary.substr(3);
    EXPECT_TRUE(leaf.ends_with("_" + mx::platform::runPlace())) << leaf;
    struct Case
    {
        std::string name;
        bool known;
    };
    const Case cases[] = {
        {leaf, true},
        {"Korvel.ini.tmp12_34_5", true}, // an earlier build's
        {"Korvel.ini.tmp12_34", false},
        {"Korvel.ini.tmp12_34_5_", false},
        {"Korvel.ini.tmp-notes", false},
        {"Other.ini" + leaf.substr(9), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mx::platform::isTemporaryNameFor(c.name, "Korvel.ini"), c.known) << c.name;
}
