#include "platform/AtomicWrite.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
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
