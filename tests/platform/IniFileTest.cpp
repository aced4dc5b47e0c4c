#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{

struct IniFixture : ::testing::Test
{
    fs::path folder = fs::temp_directory_path() /
                      ("ini-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::string file;

    void SetUp() override
    {
        fs::remove_all(folder);
        fs::create_directories(folder);
        file = (folder / "Korvel.ini").string();
    }
    void TearDown() override { fs::remove_all(folder); }

    void write(const std::string& text) { std::ofstream(file, std::ios::binary) << text; }
    std::string read() const
    {
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

} // namespace

TEST_F(IniFixture, ReadsSectionsAndKeysWithoutRegardToCase)
{
    // Written by another program with LF line ends and blanks around the names.
    write("[Korvel]\nLast Extent=1 2 3 4 5 6 1\n[ Modelux3D ]\n ConfiguredForSolar = YES\nTexture=8192\n");
    mx::platform::IniFile ini(file);
    struct Case
    {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"korvel", "last extent", "1 2 3 4 5 6 1"}, // a key holding a blank
        {"MODELUX3D", "configuredforsolar", "YES"},
        {"Modelux3D", "Missing", "dflt"},
        {"Nowhere", "Texture", "dflt"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ini.ReadString(c.section, c.key, "dflt"), c.expected);
    }
    EXPECT_EQ(ini.ReadInteger("Modelux3D", "Texture", 16384), 8192);
    EXPECT_EQ(ini.ReadInteger("Modelux3D", "ConfiguredForSolar", 7), 7); // not a number: the default
    EXPECT_EQ(ini.ReadInteger("Modelux3D", "EnergyLoss", 10), 10);
}

TEST_F(IniFixture, MissingFileReadsDefaultsAndIsCreatedOnFirstWrite)
{
    mx::platform::IniFile ini(file);
    EXPECT_EQ(ini.ReadString("Oskel", "Units", ""), "");
    ASSERT_TRUE(ini.WriteString("Oskel", "Units", "Metric"));
    EXPECT_EQ(read(), "[Oskel]\r\nUnits=Metric\r\n");
}

TEST_F(IniFixture, WritesReplaceInPlaceAndAddKeysToTheirSection)
{
    write("[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
    mx::platform::IniFile ini(file);
    ASSERT_TRUE(ini.WriteString("a", "X", "10"));
    ASSERT_TRUE(ini.WriteInteger("A", "z", 3));
    ASSERT_TRUE(ini.WriteString("C", "w", "NO"));
    EXPECT_EQ(read(), "[A]\r\nx=10\r\nz=3\r\n\r\n[B]\r\ny=2\r\n\r\n[C]\r\nw=NO\r\n");
    // Each read goes to the file, so a change by another program is seen at once.
    write("[A]\nx=99\n");
    EXPECT_EQ(ini.ReadInteger("A", "x", 0), 99);
}

TEST_F(IniFixture, UnwritableFileReportsFailureAndKeepsOldContent)
{
    mx::platform::IniFile ini((folder / "missing-folder" / "Korvel.ini").string());
    EXPECT_FALSE(ini.WriteString("A", "x", "1"));
}

// A settings file that exists but cannot be read is never replaced: writing it would lose every
// setting it holds. The problem is told once, however often the program writes.
TEST_F(IniFixture, UnreadableFileIsNeverReplacedAndToldOnce)
{
    struct Case
    {
        const char* why;
        std::function<void(const std::string&)> make;
        bool needsUnprivileged;
    };
    const Case cases[] = {
        {"input error", [](const std::string& f) { fs::create_symlink("/proc/self/mem", f); }, false},
        {"a folder", [](const std::string& f) { fs::create_directory(f); }, false},
        {"no permission",
         [](const std::string& f)
         {
             std::ofstream(f) << "[A]\nx=1\n";
             fs::permissions(f, fs::perms::none);
         },
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        if (c.needsUnprivileged && ::geteuid() == 0)
            continue; // the super-user reads any file
        fs::remove_all(file);
        c.make(file);
        const auto before = fs::symlink_status(file).type();
        mx::platform::IniFile ini(file);
        std::vector<std::string> problems;
        ini.setProblemReporter([&](const std::string& p) { problems.push_back(p); });
        EXPECT_EQ(ini.ReadString("A", "x", "dflt"), "dflt");
        EXPECT_FALSE(ini.WriteString("Modelux3D", "ConfiguredForSolar", "NO"));
        EXPECT_FALSE(ini.WriteString("Modelux3D", "Last Folder", "/m/"));
        EXPECT_EQ(fs::symlink_status(file).type(), before);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_NE(problems[0].find("can not be read"), std::string::npos) << problems[0];
        std::error_code ec; // lets the fixture remove the file again; links have no permissions
        fs::permissions(file, fs::perms::owner_all, fs::perm_options::add | fs::perm_options::nofollow, ec);
    }
}

TEST_F(IniFixture, ReadOnlyFileIsRespectedAndALinkIsWrittenThrough)
{
    write("[A]\r\nx=1\r\n");
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    mx::platform::IniFile ini(file);
    std::vector<std::string> problems;
    ini.setProblemReporter([&](const std::string& p) { problems.push_back(p); });
    EXPECT_FALSE(ini.WriteString("A", "x", "2"));
    EXPECT_EQ(read(), "[A]\r\nx=1\r\n");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::owner_write, fs::perms::none);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("read-only"), std::string::npos);

    // Through a link: the target changes, the link stays a link, and the target keeps its mode.
    fs::permissions(file, fs::perms::owner_write, fs::perm_options::add);
    const std::string link = (folder / "link.ini").string();
    fs::create_symlink("Korvel.ini", link);
    mx::platform::IniFile linked(link);
    ASSERT_TRUE(linked.WriteString("A", "y", "3"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read(), "[A]\r\nx=1\r\ny=3\r\n");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write |
                                                  fs::perms::group_read | fs::perms::others_read);
}

// Names and values that would add lines of their own are refused; the file stays as it was.
TEST_F(IniFixture, LineBreaksAndControlCharactersNeverInjectSectionsOrKeys)
{
    write("[A]\r\nx=1\r\n");
    mx::platform::IniFile ini(file);
    struct Case
    {
        const char* section;
        const char* key;
        std::string value;
    };
    const Case cases[] = {
        {"A", "x", "2\r\n[Oskel3D]\r\nModuleType=evil"},
        {"A", "x", "2\n"},
        {"A", "x", std::string("a\0b", 3)},
        {"A", "x", "tab\there"},
        {"A\n[B", "x", "1"},
        {"A", "y\nz", "1"},
        {"A", "k=v", "1"},      // would read back as key "k"
        {"A", "[Oskel3D", "]"}, // would read back as a section
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key + std::string(" / ") + c.value);
        EXPECT_FALSE(ini.WriteString(c.section, c.key, c.value));
        EXPECT_EQ(read(), "[A]\r\nx=1\r\n");
    }
    EXPECT_EQ(ini.ReadString("Oskel3D", "ModuleType", "none"), "none");
}

TEST_F(IniFixture, ByteOrderMarkBeforeTheFirstSectionIsSkippedAndKept)
{
    write("\xEF\xBB\xBF[Korvel]\r\nLast History=h.2hs\r\n");
    mx::platform::IniFile ini(file);
    EXPECT_EQ(ini.ReadString("Korvel", "Last History", ""), "h.2hs");
    ASSERT_TRUE(ini.WriteString("Korvel", "Last Drive3D", "D"));
    EXPECT_EQ(read(), "\xEF\xBB\xBF[Korvel]\r\nLast History=h.2hs\r\nLast Drive3D=D\r\n");
}

// ASCII text in UTF-16 of either byte order.
std::string utf16(const std::string& text, bool littleEndian)
{
    std::string bytes;
    for (const char c : text)
        bytes += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
    return bytes;
}

// Settings files as other editors save them: UTF-16 of either byte order, with or without a mark,
// and CR-only line ends are read; a write keeps the file's encoding and adds no second section.
TEST_F(IniFixture, Utf16AndCrOnlyFilesAreReadAndKeepTheirEncoding)
{
    const std::string before = "[Modelux3D]\r\nTexture=4096\r\n";
    const std::string after = before + "ConfiguredForSolar=YES\r\n";
    struct Case
    {
        const char* why;
        std::string bytes, written;
    };
    const Case cases[] = {
        {"UTF-16 little-endian with its mark", "\xFF\xFE" + utf16(before, true),
         "\xFF\xFE" + utf16(after, true)},
        {"UTF-16 big-endian with its mark", "\xFE\xFF" + utf16(before, false),
         "\xFE\xFF" + utf16(after, false)},
        {"UTF-16 little-endian without a mark", utf16(before, true), utf16(after, true)},
        {"CR-only line ends", "[Modelux3D]\rTexture=4096\r", after},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.why);
        write(c.bytes);
        mx::platform::IniFile ini(file);
        EXPECT_EQ(ini.ReadString("modelux3d", "Texture", ""), "4096");
        ASSERT_TRUE(ini.WriteString("Modelux3D", "ConfiguredForSolar", "YES"));
        EXPECT_EQ(read(), c.written);
    }
}

// A settings file far beyond any real one is refused once: the defaults are read and the file is
// never written over.
TEST_F(IniFixture, OversizedFileIsToldOnceAndNeverWritten)
{
    std::string text = "[Modelux3D]\r\nTexture=4096\r\n";
    while (text.size() <= mx::platform::kMaxSettingsFileBytes)
        text += "; padding of a runaway writer\r\n";
    write(text);
    mx::platform::IniFile ini(file);
    std::vector<std::string> told;
    ini.setProblemReporter([&told](const std::string& problem) { told.push_back(problem); });
    EXPECT_EQ(ini.ReadInteger("Modelux3D", "Texture", 16384), 16384);
    EXPECT_FALSE(ini.WriteString("Modelux3D", "Texture", "8192"));
    EXPECT_EQ(read(), text);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("more than a settings file can hold"), std::string::npos) << told[0];
}

// Several processes writing their own keys at the same time: none loses another's keys.
TEST_F(IniFixture, ConcurrentProcessesKeepEachOthersKeys)
{
    constexpr int kProcesses = 4, kKeys = 25;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p)
    {
        const pid_t child = ::fork();
        if (child == 0)
        {
            mx::platform::IniFile ini(file);
            bool ok = true;
            for (int k = 0; k < kKeys; ++k)
                ok = ini.WriteInteger("P" + std::to_string(p), "k" + std::to_string(k), k) && ok;
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(child);
    }
    for (const pid_t child : children)
    {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    mx::platform::IniFile ini(file);
    int found = 0;
    for (int p = 0; p < kProcesses; ++p)
        for (int k = 0; k < kKeys; ++k)
            found += ini.ReadInteger("P" + std::to_string(p), "k" + std::to_string(k), -1) == k;
    EXPECT_EQ(found, kProcesses * kKeys);
}
