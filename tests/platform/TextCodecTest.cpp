// Outside text: Windows text into UTF-8, control characters out of names and markup, CSV fields
// quoted and read back, and text files read line by line within bounds.
#include "platform/TextCodec.h"
#include "platform/TextUtil.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <fstream>

namespace
{

// The whole text decides: if all its bytes form valid UTF-8 they pass unchanged, otherwise each
// byte is read as Windows-1252, as with "\xED\xA0\x80", which becomes three characters.
TEST(TextCodec, WindowsTextBecomesUtf8AndUtf8StaysAsItIs)
{
    const struct
    {
        const char *bytes, *utf8;
    } cases[] = {
        {"35.0\xB0", "35.0\u00B0"},     // Windows-1252 degree sign
        {"35.0\xC2\xB0", "35.0\u00B0"}, // already UTF-8
        {"M\xFCller \x80 \x96", "M\u00FCller \u20AC \u2013"},
        {"\xC2", "\u00C2"},                     // a cut-off sequence is no UTF-8
        {"\xED\xA0\x80", "\u00ED\u00A0\u20AC"}, // an encoded surrogate is no UTF-8
        {"plain", "plain"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(mx::platform::windowsTextToUtf8(c.bytes), c.utf8);
    }
}

TEST(TextCodec, ControlCharactersLeaveNamesAndMarkup)
{
    // The bytes 01, 1B and 7F vanish, the tab becomes a space and the line end pair becomes a
    // single space. The "[31m" after the escape byte is ordinary text and stays.
    const std::string name = "Dana\x01 Levi\x1B[31m\tand\r\nSons\x7F";
    EXPECT_TRUE(mx::platform::hasControlCharacters(name));
    // Tabs and line ends do not count as control characters here, although
    // withoutControlCharacters turns them into spaces.
    EXPECT_FALSE(mx::platform::hasControlCharacters("Dana Levi\tand\r\nSons"));
    EXPECT_EQ(mx::platform::withoutControlCharacters(name), "Dana Levi[31m and Sons");
    EXPECT_EQ(mx::platform::escapeMarkup("a\x01<b>\x0C&\n'", "&apos;"), "a&lt;b&gt;&amp;\n&apos;");
}

TEST(TextCodec, CsvFieldsQuotedWhereNeededAndReadBackTheSame)
{
    const std::vector<std::string> fields = {"12/3A", "Mono, 400 W", "say \"hi\"",  "two\nlines", " padded ",
                                             "",      "plain text",  "bell\x07gone"};
    std::string line;
    // The comma is left out while line is still empty, so the first field must have text; the
    // empty field stands sixth.
    for (const std::string& f : fields)
        line += (line.empty() ? "" : ",") + mx::platform::csvField(f);
    EXPECT_EQ(line,
              "12/3A,\"Mono, 400 W\",\"say \"\"hi\"\"\",\"two\nlines\",\" padded \",,plain text,bellgone");
    // Either line ending closes a record, and the last one opens no fourth. Unquoted " row " is
    // trimmed, while the quoted " padded " keeps its spaces.
    const auto records = mx::platform::csvRecords("Header,Two\r\n" + line + "\r\nlast, row ,\n");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], (std::vector<std::string>{"Header", "Two"}));
    std::vector<std::string> expected = fields;
    expected.back() = "bellgone";
    EXPECT_EQ(records[1], expected);
    EXPECT_EQ(records[2], (std::vector<std::string>{"last", "row", ""}));
}

TEST(TextCodec, BoundedLinesSkipWhatIsTooLongAndStopAtTheLimit)
{
    test::TempHome home;
    const std::string path = home.file("table.csv");
    {
        // The inner block closes the stream, so all bytes are on disk before reading.
        std::ofstream out(path, std::ios::binary);
        out << "\xEF\xBB\xBFHead\r\n" << std::string(10, 'x') << "\r\n" << std::string(100000, 'y') << "\n";
        out << "after\nmore\nand more\n";
    }
    mx::platform::BoundedLines read;
    ASSERT_TRUE(mx::platform::readBoundedLines(path, 10, 4, read));
    EXPECT_EQ(read.lines, (std::vector<std::string>{"Head", std::string(10, 'x'), "", "after"}));
    // Line numbers count from 1, and an empty text holds the skipped line's place.
    EXPECT_EQ(read.tooLong, std::vector<size_t>{3});
    EXPECT_TRUE(read.moreLines);

    // Reusing read shows that a call drops the earlier results.
    ASSERT_TRUE(mx::platform::readBoundedLines(path, 200000, 10, read));
    EXPECT_EQ(read.lines.size(), 6u);
    EXPECT_TRUE(read.tooLong.empty());
    EXPECT_FALSE(read.moreLines);
    EXPECT_FALSE(mx::platform::readBoundedLines(home.file("missing.csv"), 10, 10, read));
}

} // namespace
