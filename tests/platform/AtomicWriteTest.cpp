#include "platform/AtomicWrite.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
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
