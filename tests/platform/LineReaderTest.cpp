// Reading a file line by line with bounds: every kind of line end, and a line or a file past its
// limit stops the reading with a message that names it.
#include "platform/LineReader.h"

#include "platform/TextUtil.h"
#include "support/MemoryLimit.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

std::vector<std::string> read(const std::string& path, const mx::platform::LineLimits& limits, bool& ok,
                              std::string& error)
{
    std::vector<std::string> lines;
    ok = mx::platform::readLines(
        path, limits,
        [&](std::string_view line, size_t number)
        {
            EXPECT_EQ(number, lines.size() + 1);
            lines.emplace_back(line);
            return true;
        },
        error);
    return lines;
}

TEST(LineReader, LineEndsOfEveryKindAndLimits)
{
    test::TempHome home;
    bool ok = false;
    std::string error;
    const std::string mixed = home.writeFile("mixed.txt", "a\r\nb\nc\rd\r\n\r\ne");
    EXPECT_EQ(read(mixed, {}, ok, error), (std::vector<std::string>{"a", "b", "c", "d", "", "e"}));
    EXPECT_TRUE(ok);

    const std::string longLine = home.writeFile("long.txt", "short\n" + std::string(11, 'x') + "\nnever\n");
    const std::vector<std::string> before = read(longLine, {.maxLength = 10, .maxLines = 100}, ok, error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "line 2 is longer than 10 characters");
    EXPECT_EQ(before, std::vector<std::string>{"short"});

    EXPECT_EQ(read(mixed, {.maxLength = 10, .maxLines = 3}, ok, error).size(), 3u);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, "has more than 3 lines");

    read(home.file("none.txt"), {}, ok, error);
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("cannot be read"), std::string::npos);
}

// A pipe (which would wait for ever for a writer), the endless /dev/zero behind a link and a
// folder are refused at once; a file past the caller's bound is refused before it is read.
TEST(LineReader, OnlyRegularFilesAreOpenedAndWholeReadsAreBounded)
{
    test::TempHome home;
    std::string bytes, error;
    for (const std::string& path :
         {home.makeFifo("pipe.txt"), home.makeLinkToDevZero("zero.txt"), home.makeFolder("folder.txt")})
    {
        SCOPED_TRACE(path);
        EXPECT_FALSE(mx::platform::openRegularFile(path, error));
        EXPECT_FALSE(mx::platform::readRegularFile(path, 1000, bytes, error));
        EXPECT_TRUE(error.find("no plain file") != std::string::npos ||
                    error.find("folder") != std::string::npos)
            << error;
        bool ok = true;
        read(path, {}, ok, error);
        EXPECT_FALSE(ok);
    }
    const std::string sparse = home.makeSparseFile("big.txt", 3ULL << 30, "head");
    EXPECT_FALSE(mx::platform::readRegularFile(sparse, 1 << 20, bytes, error));
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(mx::platform::readRegularFile(home.writeFile("small.txt", "12345"), 5, bytes, error));
    EXPECT_EQ(bytes, "12345");
}

// A file of /proc claims a size of 0 and reads on: it used to come back empty as if read whole. It
// is read to its end, and the bound holds for the bytes read, not for the size it claims.
TEST(LineReader, WholeReadsAreBoundedByTheBytesRead)
{
    test::TempHome home;
    const std::string maps = home.file("maps.txt");
    std::filesystem::create_symlink("/proc/self/maps", maps);
    std::string bytes, error;
    ASSERT_TRUE(mx::platform::readRegularFile(maps, 16 << 20, bytes, error)) << error;
    EXPECT_NE(bytes.find("/"), std::string::npos); // the process's mappings, with their files
    EXPECT_FALSE(mx::platform::readRegularFile(maps, 100, bytes, error));
    EXPECT_EQ(error, "is too large: more than 100 bytes, at most 100 bytes are read");
    EXPECT_TRUE(bytes.empty());
}

// Only the lines asked for are read: a huge rest of the file is never reached, and a first line
// without end is refused at its limit.
TEST(LineReader, FirstLinesStopWhereTheyAreTaken)
{
    test::TempHome home;
    std::vector<std::string> lines;
    std::string error;
    const std::string tail = home.makeSparseFile("tail.csv", 3ULL << 30, "head\r\nvalues\r\n");
    ASSERT_TRUE(mx::platform::readFirstLines(tail, 2, {.maxLength = 100}, lines, error)) << error;
    EXPECT_EQ(lines, (std::vector<std::string>{"head", "values"}));
    ASSERT_TRUE(mx::platform::readFirstLines(home.writeFile("one.txt", "only"), 2, {}, lines, error));
    EXPECT_EQ(lines, std::vector<std::string>{"only"});
    EXPECT_FALSE(mx::platform::readFirstLines(home.makeSparseFile("zeros.txt", 3ULL << 30), 1,
                                              {.maxLength = 100}, lines, error));
    EXPECT_EQ(error, "line 1 is longer than 100 characters");
    EXPECT_TRUE(lines.empty());
}

} // namespace

// A file read whole whatever its size, as a model is, is read no further than it claims: a file of
// /proc, which claims nothing and reads on, is refused at its first byte instead of being read to
// the bound, and a file claiming more than the bound is refused unread.
TEST(LineReader, ClaimedFilesAreReadNoFurtherThanTheyClaim)
{
    test::TempHome home;
    const std::string maps = home.file("maps.txt");
    std::filesystem::create_symlink("/proc/self/maps", maps);
    struct Case
    {
        std::string path;
        const char* error; // empty when read
        std::string bytes;
    };
    const Case cases[] = {
        {home.writeFile("small.qmf", "12345"), "", "12345"},
        {home.writeFile("empty.qmf", ""), "", ""},
        {maps, "reads on past the 0 bytes it claims to hold, as no plain file does", ""},
        {home.makeSparseFile("big.qmf", 3ULL << 30, "head"),
         "is too large: 3221225472 bytes, at most 1048576 bytes are read", ""},
        {home.makeFifo("pipe.qmf"), "is no plain file but a pipe, a device or another special file", ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        std::string bytes = "before", error;
        EXPECT_EQ(mx::platform::readClaimedFile(c.path, 1 << 20, bytes, error), std::string(c.error).empty());
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(bytes, c.bytes);
    }
}

// The lines of a whole text file were read without a bound: a sparse file of 3 GB took 3 GB, a
// file of /proc read on for ever, and a file of line ends alone took 32 bytes a line. They stop at
// their bounds, in a process that could not take more, and say which.
TEST(LineReader, TextLinesAreReadWithinBounds)
{
    test::TempHome home;
    const std::string pagemap = home.file("pagemap.txt");
    std::filesystem::create_symlink("/proc/self/pagemap", pagemap);
    const std::string huge = home.makeSparseFile("huge.txt", 3ULL << 30, "head\n");
    const std::string ends =
        home.writeFile("ends.txt", std::string(mx::platform::kMaxTextFileLines + 1, '\n'));
    const std::string plain = home.writeFile("plain.txt", "a\r\nb\n\nc");
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            test::limitAddressSpaceGrowth(std::size_t(512) << 20);
            std::vector<std::string> lines;
            std::string error;
            EXPECT_TRUE(mx::platform::readTextLines(plain, lines, error)) << error;
            EXPECT_EQ(lines, (std::vector<std::string>{"a", "b", "", "c"}));
            EXPECT_FALSE(mx::platform::readTextLines(huge, lines, error));
            EXPECT_EQ(error, "is too large: 3221225472 bytes, at most 67108864 bytes are read");
            EXPECT_FALSE(mx::platform::readTextLines(pagemap, lines, error));
            EXPECT_EQ(error, "is too large: more than 67108864 bytes, at most 67108864 bytes are read");
            EXPECT_FALSE(mx::platform::readTextLines(ends, lines, error));
            EXPECT_EQ(error, "has more than 1000000 lines");
            EXPECT_TRUE(lines.empty());
            EXPECT_TRUE(mx::platform::readTextLines(huge).empty());
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}
