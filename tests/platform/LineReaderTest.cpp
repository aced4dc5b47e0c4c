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

} // namespace
