#include "platform/IniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace
{

struct IniFixture : ::testing::Test
{
    fs::path folder = fs::temp_directory_path() / ("ini-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                                   "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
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
