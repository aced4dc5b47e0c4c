// Reading a file line by line with bounds: every kind of line end, and a line or a file past its
// limit stops the reading with a message that names it.
#include "platform/LineReader.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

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

} // namespace
