/*
 * Exercises the file helpers on real files in a temporary home: opening with a mode, the save and
 * open dialogs, text files, sizes, time stamps, and the small colour, string and byte-order
 * functions. The fixture points the globals KORVEL_T and fp_prt into that home, so a test can look
 * there for redirected output and read back the trace. Dialogs are answered by a script: a test
 * opens a DialogScriptGuard, queues the expected dialogs in order, then makes the call. Tests that
 * need neither files nor dialogs use plain TEST cases.
 */
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/ShellState.h"

#include "platform/Process.h"
#include "support/QtApp.h"
#include "support/ScriptedDialogs.h"
#include "support/TempHome.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{

// KORVEL_T and the trace file of the run inside a temporary HOME for one test.
class FilesFixture : public ::testing::Test
{
protected:
    // KORVEL_T and fp_prt are process-wide, so their old values are kept for TearDown. KORVEL_T
    // has to be set before the fopen, whose path is built from it.
    void SetUp() override
    {
        test::qtApp();
        m_oldT = KORVEL_T;
        KORVEL_T = m_home.makeFolder("Korvel_/TMP");
        m_oldTrace = fp_prt;
        fp_prt = std::fopen((KORVEL_T + "trace_QLX.txt").c_str(), "w");
    }
    // The trace is closed while the temporary home still exists, since m_home is destroyed only
    // after TearDown. Without putting the globals back, later tests would write through a closed
    // FILE and into a folder that is gone.
    void TearDown() override
    {
        std::fclose(fp_prt);
        fp_prt = m_oldTrace;
        KORVEL_T = m_oldT;
    }
    // Reads the file from disk while fp_prt is still open, so it sees only text that has already
    // been flushed.
    std::string trace() const { return test::readFile(KORVEL_T + "trace_QLX.txt"); }

    test::TempHome m_home;

private:
    std::string m_oldT;
    std::FILE* m_oldTrace = nullptr;
};

// The mask drops the file type bits from st_mode and keeps the permissions with the set-id and
// sticky bits, so a result compares directly with an octal mode such as 0644.
unsigned modeOf(const std::string& path)
{
    struct stat info
    {
    };
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

} // namespace

TEST_F(FilesFixture, ReadingMissingFileIsSilentAndCaseFree)
{
    test::DialogScriptGuard script; // any dialog would fail the test
    EXPECT_EQ(KORVELfopen(m_home.path() + "missing.txt", "r"), nullptr);
    // Both the folder and the file name differ in case from the path opened below, so the lookup
    // has to ignore case in every part it resolves, not just the last.
    const std::string file = m_home.writeFile("Model/OPK.TXT", "line\n");
    std::FILE* f = KORVELfopen(m_home.path() + "model/opk.txt", "rb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(KORVELfopen(file, "x"), nullptr); // no r, w or a
    EXPECT_EQ(KORVELfopen(file, ""), nullptr);
}

TEST_F(FilesFixture, ReadingSomethingThatIsNoFileIsReported)
{
    test::DialogScriptGuard script;
    // A folder exists but cannot be read as a file. That separates it from a missing path, which
    // gives nullptr without any dialog.
    const std::string folder = m_home.makeFolder("adir");
    test::expectMessageBox("Could not open for input\n[" + folder + "]", IDOK);
    EXPECT_EQ(KORVELfopen(folder, "rb"), nullptr);
}

TEST_F(FilesFixture, ReadOnlyFileGetsOwnerWriteAndIsWrittenItself)
{
    test::DialogScriptGuard script;
    const std::string file = m_home.writeFile("ro.txt", "old");
    ::chmod(file.c_str(), 0444);
    std::FILE* f = KORVELfopen(file, "w");
    ASSERT_NE(f, nullptr);
    std::fputs("new", f);
    std::fclose(f);
    EXPECT_EQ(test::readFile(file), "new");
    // 0444 with the owner write bit 0200 added is 0644.
    EXPECT_EQ(modeOf(file), 0644u); // owner write added, the other bits kept
    EXPECT_FALSE(fs::exists(KORVEL_T + "ro.txt"));
}

TEST_F(FilesFixture, UnwritableTargetIsReportedNotRedirected)
{
    test::DialogScriptGuard script;
    // A file in the way of the folder makes the target unwritable even for the super-user.
    const std::string blocker = m_home.writeFile("blocker", "x");
    const std::string target = blocker + "/out.csv";
    test::expectMessageBox("Could not open for output\n[" + target + "]", IDOK);

    EXPECT_EQ(KORVELfopen(target, "w"), nullptr);
    EXPECT_FALSE(fs::exists(KORVEL_T + "out.csv")); // nothing written elsewhere
    EXPECT_NE(trace().find("could not open [" + target + "] for output"), std::string::npos) << trace();
    // Nothing left in the script proves that the message box was really shown; the nullptr result
    // alone would not.
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(FilesFixture, AppendKeepsContent)
{
    const std::string file = m_home.writeFile("log.txt", "a\n");
    std::FILE* f = KORVELfopen(file, "a");
    ASSERT_NE(f, nullptr);
    std::fputs("b\n", f);
    std::fclose(f);
    EXPECT_EQ(test::readFile(file), "a\nb\n");
}

TEST(SaveDialogRules, ExpectedExtensionAndCut)
{
    // A filter is a run of description and pattern pairs split by bars, and the index counts pairs
    // from 1. Here 1 is OBJ and 2 is DXF, while 0 and 3 name no pair and give nullopt.
    const std::string filter = "OBJ|*.obj|DXF|*.dxf";
    EXPECT_EQ(mx::shell::expectedExtension(filter, 1), ".obj");
    EXPECT_EQ(mx::shell::expectedExtension(filter, 2), ".dxf");
    EXPECT_EQ(mx::shell::expectedExtension(filter, 0), std::nullopt);
    EXPECT_EQ(mx::shell::expectedExtension(filter, 3), std::nullopt);
    EXPECT_EQ(mx::shell::expectedExtension("All|*", 1), "*"); // no dot: the whole pattern
    EXPECT_EQ(mx::shell::cutAfterExtension("/a/house.dxf.---", ".dxf"), "/a/house.dxf");
    EXPECT_EQ(mx::shell::cutAfterExtension("/a/house.DXF", ".dxf"), "/a/house.DXF"); // case-sensitive
    // Only a trailing extension is cut: never inside a folder's name or the middle of a name.
    struct Cut
    {
        const char *name, *extension, *expected;
    };
    // Each of these names must come back unchanged. The extension may occur in a folder, be
    // followed by more than one further suffix, or occur twice; cutting at the first match would
    // turn the first row into "exp/site.dae" and the last into "/a/house.dxf".
    const Cut cuts[] = {
        {"exp/site.dae_versions/v2.dae", ".dae", "exp/site.dae_versions/v2.dae"},
        {"exp/site.dae_versions/v2.obj", ".dae", "exp/site.dae_versions/v2.obj"},
        {"exp/site.dae_versions/v2", ".dae", "exp/site.dae_versions/v2"},
        {"/a/house.dxf.old.---", ".dxf", "/a/house.dxf.old.---"},
        {"/a/house.dxf_v2.dxf", ".dxf", "/a/house.dxf_v2.dxf"},
    };
    for (const Cut& c : cuts)
        EXPECT_EQ(mx::shell::cutAfterExtension(c.name, c.extension), c.expected) << c.name;
    // The proposed name carries the extension of the type shown.
    const std::string types = "OBJ file|*.obj|COLLADA  file |*.dae|Zipped|*.obj.zip|All|*.*";
    struct Named
    {
        const char* name;
        int index;
        const char* expected;
    };
    // An old extension is removed only if it belongs to one of the listed types, which is why
    // ".2024_exported" survives. For "site.obj.zip" the whole ".obj.zip" has to go before ".obj"
    // is added; taking off just ".zip" and then adding ".obj" would give "site.obj.obj".
    const Named named[] = {
        {"site_exported", 2, "site_exported.dae"},
        {"site_exported.obj", 2, "site_exported.dae"},       // another type's extension is replaced
        {"site.2024_exported", 1, "site.2024_exported.obj"}, // a dot in the name is no extension
        {"site.obj.zip", 1, "site.obj"},                     // a pattern's whole extension is replaced
        {"site_exported.DAE", 1, "site_exported.obj"},       // in any case
        {"site_exported", 4, "site_exported"},               // a catch-all type has no extension
        {"site_exported", 9, "site_exported"},               // no such type
    };
    for (const Named& n : named)
        EXPECT_EQ(mx::shell::nameWithFilterExtension(n.name, types, n.index), n.expected) << n.name;
    // Patterns separated by semicolons become separated by spaces inside brackets, and "*.*"
    // becomes "*" so that names without a dot are listed too.
    EXPECT_EQ(mx::shell::toQtNameFilters("Pictures|*.jpg;*.png|All files|*.*"),
              (std::vector<std::string>{"Pictures (*.jpg *.png)", "All files (*)"}));
}

// KorvelSaveFile returns the 1-based index of the filter the dialog ended with, or 0 when nothing
// is to be saved. The name is passed by reference and carries the chosen path back. Each block has
// its own guard, so one block's script cannot serve another.
TEST_F(FilesFixture, SaveFileScripted)
{
    const std::string filter = "OBJ files|*.obj|DXF files|*.dxf";
    const std::string folder = m_home.makeFolder("out");
    {
        test::DialogScriptGuard script; // an index that names no filter asks nothing
        std::string name = folder + "house.obj";
        EXPECT_EQ(KorvelSaveFile(name, "", filter, "Save", 0), 0);
        EXPECT_EQ(KorvelSaveFile(name, "", filter, "Save", 3), 0);
    }
    {
        test::DialogScriptGuard script;
        test::expectSaveFile("Save model", folder + "house.dxf.---");
        std::string name = folder + "house.obj";
        EXPECT_EQ(KorvelSaveFile(name, "", filter, "Save model", 2), 2);
        EXPECT_EQ(name, folder + "house.dxf");
        EXPECT_FALSE(fs::exists(name)); // the write test leaves nothing behind
    }
    {
        test::DialogScriptGuard script; // the user switched to the OBJ filter
        test::expectSaveFile("Save model", folder + "house.obj");
        std::string name = folder + "house";
        // The result is 1 although 2 was passed in: callers must pick the format from the return
        // value, not from the index they asked for.
        EXPECT_EQ(KorvelSaveFile(name, "", filter, "Save model", 2), 1);
    }
    {
        // The extension comes from the filter the user ended with, not from the one first shown.
        test::DialogScriptGuard script;
        test::expectSaveFile("Save model", folder + "site.dxf_versions/v2.obj");
        fs::create_directories(folder + "site.dxf_versions");
        std::string name = folder + "site";
        EXPECT_EQ(KorvelSaveFile(name, "", filter, "Save model", 2), 1);
        // The folder name contains ".dxf", the extension of the filter first shown. Cutting there
        // would leave "site.dxf" and lose the file name.
        EXPECT_EQ(name, folder + "site.dxf_versions/v2.obj");
    }
    {
        // A cut name that exists is replaced only when the user agrees.
        test::DialogScriptGuard script;
        m_home.writeFile("out/kept.dxf", "the user's drawing");
        // The dialog hands back "kept.dxf.---", which does not exist, so the clash with "kept.dxf"
        // only appears after the cut. The question therefore has to come from KorvelSaveFile, and
        // answering no must give 0 and leave the content alone.
        test::expectSaveFile("Save model", folder + "kept.dxf.---");
        test::expectMessageBox("kept.dxf already exists", IDNO);
        std::string name = folder + "kept";
        EXPECT_EQ(KorvelSaveFile(name, "", filter, "Save model", 2), 0);
        EXPECT_EQ(test::readFile(folder + "kept.dxf"), "the user's drawing");
    }
    {
        test::DialogScriptGuard script;
        test::expectCancel(mx::platform::DialogKind::SaveFile, "Save model");
        std::string name = folder + "house.obj";
        EXPECT_EQ(KorvelSaveFile(name, "", filter, "Save model", 1), 0);
        // Cancelling leaves the caller's name as it was.
        EXPECT_EQ(name, folder + "house.obj");
    }
}

TEST_F(FilesFixture, SaveFileToUnwritablePlaceIsRefusedWithNotice)
{
    test::DialogScriptGuard script;
    const std::string blocker = m_home.writeFile("blocker", "x");
    // The parent of the chosen path is a regular file, so the write test fails whatever rights the
    // user has. The refusal must not fall back to a copy in KORVEL_T, which the last check looks
    // for.
    test::expectSaveFile("Save", blocker + "/house.obj");
    test::expectMessageBox("Could not open for output", IDOK);
    std::string name = m_home.path() + "house.obj";
    EXPECT_EQ(KorvelSaveFile(name, "", "OBJ|*.obj", "Save", 1), 0);
    EXPECT_FALSE(fs::exists(KORVEL_T + "house.obj"));
}

TEST_F(FilesFixture, OpenFileScriptedAndStartFolder)
{
    const std::string model = m_home.writeFile("m/house.obj", "v 0 0 0\n");
    {
        test::DialogScriptGuard script;
        // The two answers are used in this order: the first call gets the existing model, the
        // second a path with no file behind it, which counts as nothing opened.
        test::expectOpenFile("Open model", model);
        test::expectOpenFile("Open model", m_home.path() + "m/none.obj");
        std::string name;
        EXPECT_EQ(KorvelOpenFile(name, "", "OBJ|*.obj", "Open model", ""), 1);
        EXPECT_EQ(name, model);
        EXPECT_EQ(KorvelOpenFile(name, "", "OBJ|*.obj", "Open model", ""), 0); // chosen but missing
    }
    const std::string last = m_home.path() + "last/";
    EXPECT_EQ(mx::shell::openDialogStartFolder(model, last), m_home.path() + "m/"); // a file names its folder
    // When the folder of the given name is gone, or the name is only blanks, the last used folder
    // is the fallback.
    EXPECT_EQ(mx::shell::openDialogStartFolder(m_home.path() + "gone/x.obj", last), last);
    EXPECT_EQ(mx::shell::openDialogStartFolder("  ", last), last);
}

TEST_F(FilesFixture, StringFileRoundTrip)
{
    const std::string file = m_home.path() + "t.txt";
    ASSERT_TRUE(StringToFile("a\nb", file));
    // The file starts with the UTF-8 byte order mark and ends with an added CR LF, while the inner
    // line feed is written as it is. The literal is split because "\xBF" followed directly by "a"
    // would be read as one longer hex escape.
    EXPECT_EQ(test::readFile(file), "\xEF\xBB\xBF"
                                    "a\nb\r\n");
    // The round trip is not exact: the mark is dropped, CR LF becomes a line feed, and the last
    // line always ends in one, so "a\nb" comes back as "a\nb\n".
    EXPECT_EQ(StringFromFile(file), "a\nb\n");
    EXPECT_FALSE(StringToFile("x", m_home.writeFile("blocker", "") + "/t.txt"));

    EXPECT_EQ(StringFromFile(m_home.path() + "missing"), "");
    EXPECT_EQ(StringFromFile(m_home.writeFile("crlf.txt", "one\r\ntwo")), "one\ntwo\n");
    // A lone B0 byte is not valid UTF-8, so the text is taken as 8-bit and the sign comes back as
    // the two bytes C2 B0.
    EXPECT_EQ(StringFromFile(m_home.writeFile("latin.txt", "25\xB0 C\r\n")),
              "25\xC2\xB0 C\n"); // 8-bit degree sign
    // FF FE marks little-endian UTF-16. The length 8 is given because the string would otherwise
    // end at the first zero byte.
    EXPECT_EQ(StringFromFile(m_home.writeFile("u16.txt", std::string("\xFF\xFEO\0K\0\n\0", 8))), "OK\n");
    // An empty file gains no line feed, unlike a last line without an end.
    EXPECT_EQ(StringFromFile(m_home.writeFile("empty.txt", "")), "");
}

TEST_F(FilesFixture, FileSizeAndMegabytes)
{
    const std::string big = m_home.writeFile("big.BIN", std::string(3500000, 'x'));
    int mb = 0;
    EXPECT_EQ(KorvelFileSize(big, mb), 3500000);
    // The megabytes are cut, not rounded: 3500000 bytes are 3.5 million or about 3.34 times
    // 1048576, and both give 3.
    EXPECT_EQ(mb, 3);
    // The pattern is in lower case and the file is "big.BIN", so matching ignores case as well.
    EXPECT_EQ(KorvelFileSize(m_home.path() + "*.bin", mb), 3500000); // first match of a pattern
    EXPECT_EQ(KorvelFileSize(m_home.path() + "missing.bin", mb), -1);
    EXPECT_EQ(mb, -1);
}

TEST_F(FilesFixture, TimeStampOfExecutableAndOtherFiles)
{
    const std::string text = m_home.writeFile("a.txt", "x");
    EXPECT_EQ(GetTimeStamp(text), QFileInfo(QString::fromStdString(text)).lastModified());
    EXPECT_FALSE(GetTimeStamp(m_home.path() + "missing").isValid());

    // A minimal PE header: "MZ", the PE offset at 60, "PE\0\0" and a COFF header with its link time.
    std::string pe(200, '\0');
    pe[0] = 'M';
    pe[1] = 'Z';
    pe[60] = char(128);
    std::memcpy(&pe[128], "PE\0\0", 4);
    const unsigned linkTime = 1700000000; // 2023-11-14 22:13:20 UTC
    // The signature at 128 takes 4 bytes, and the link time follows the first 4 bytes of the COFF
    // header, hence 132 + 4 = 136. It is stored lowest byte first.
    for (int i = 0; i < 4; ++i)
        pe[132 + 4 + i] = static_cast<char>((linkTime >> (8 * i)) & 0xFF);
    const std::string exe = m_home.writeFile("prog.exe", pe);
    EXPECT_EQ(GetTimeStamp(exe), QDateTime::fromSecsSinceEpoch(linkTime));
    // Comparing two QDateTime values compares the moments only, so the local time zone needs its
    // own check.
    EXPECT_EQ(GetTimeStamp(exe).timeSpec(), Qt::LocalTime);
    EXPECT_TRUE(GetTimeStamp("").isValid()); // this program's own file
}

TEST(ColourChannels, ConversionsAndClamps)
{
    EXPECT_EQ(my_change_float_to_256_int(0.5f), 127); // 127.5 is not above half
    EXPECT_EQ(my_change_float_to_256_int(1.0f), 255);
    EXPECT_EQ(my_change_float_to_256_int(2.0f), 255);
    EXPECT_EQ(my_change_float_to_256_int(-1.0f), 0);
    EXPECT_EQ(my_change_float_to_256_int(0.6f), 153);   // 153.0
    EXPECT_EQ(my_change_float_to_256_int(0.503f), 128); // 128.27 -> 128
    // Input is first limited to 0..255 and then divided by 255: 300 gives 255 / 255 = 1, and 51
    // gives 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ(my_change_256_int_to_float(300), 1.0f);
    EXPECT_FLOAT_EQ(my_change_256_int_to_float(-5), 0.0f);
    EXPECT_FLOAT_EQ(my_change_256_int_to_float(51), 0.2f);

    // Magnitudes too large for a float are held at 3e38, and tiny ones are raised to 3e-37 with
    // their sign kept. Exact zero is the exception and stays zero.
    EXPECT_EQ(my_double_to_float(1e39), 3e38f);
    EXPECT_EQ(my_double_to_float(-1e39), -3e38f);
    EXPECT_EQ(my_double_to_float(1e-40), 3e-37f);
    EXPECT_EQ(my_double_to_float(-1e-40), -3e-37f);
    EXPECT_EQ(my_double_to_float(0.0), 0.0f);
    EXPECT_EQ(my_double_to_float(1.5), 1.5f);
}

// These functions return 1 on success and 0 on refusal, and a size includes the terminating zero.
// A failed my_strcat leaves the buffer as it was.
TEST(CheckedStrings, RefuseInsteadOfOverflowing)
{
    char buffer[8] = "abc";
    EXPECT_EQ(my_strcat(buffer, sizeof buffer, "defg"), 1); // 7 characters and the end fit
    EXPECT_STREQ(buffer, "abcdefg");
    EXPECT_EQ(my_strcat(buffer, sizeof buffer, "h"), 0);
    EXPECT_STREQ(buffer, "abcdefg");
    EXPECT_EQ(my_strcpy(buffer, sizeof buffer, "12345678"), 0);
    EXPECT_EQ(my_strcpy(buffer, sizeof buffer, "1234567"), 1);
    EXPECT_EQ(my_strcpy(nullptr, 8, "x"), 0);
    // The count of 9 exceeds the 8-byte buffer and is refused, although the source "xy" itself
    // would fit.
    EXPECT_EQ(my_strncpy(buffer, sizeof buffer, "xy", 9), 0);
    EXPECT_EQ(my_strlen(nullptr), 0u);
    EXPECT_EQ(my_memset(nullptr, 0, 4), nullptr);
    EXPECT_EQ(my_memset(buffer, 0, 0), nullptr);
    EXPECT_EQ(my_stricmp("ABC", "abc"), 0);
    EXPECT_EQ(my_stricmp(nullptr, "abc"), -1);
    // Unlike the copy functions, my_sprintf reports success when it shortens the text, so a 1 does
    // not mean that everything was written.
    EXPECT_EQ(my_sprintf(buffer, sizeof buffer, "%d-%s", 12, "abcdefgh"), 1);
    EXPECT_STREQ(buffer, "12-abcd"); // cut to the buffer

    char16_t wide[3];
    // The size counts char16_t units, not bytes: two letters and the end fill the 3 units.
    EXPECT_EQ(my_wcscpy(wide, 3, u"ab"), 1);
    EXPECT_EQ(my_wcscpy(wide, 3, u"abc"), 0);

    char drive[3], dir[256], name[256], ext[256];
    ASSERT_EQ(my_splitpath("C:\\data\\house.obj", drive, 3, dir, 256, name, 256, ext, 256), 1);
    EXPECT_STREQ(drive, "C:");
    EXPECT_STREQ(dir, "\\data\\");
    EXPECT_STREQ(name, "house");
    EXPECT_STREQ(ext, ".obj");
    EXPECT_EQ(my_splitpath("x", drive, 4, dir, 256, name, 256, ext, 256), 0); // drive buffer too large
    char path[32];
    // The missing slash after the folder and the missing dot before the extension are put in.
    ASSERT_EQ(my_makepath(path, sizeof path, "", "/data", "house", "obj"), 1);
    EXPECT_STREQ(path, "/data/house.obj");
    EXPECT_EQ(my_makepath(nullptr, 4, "", "", "", ""), 0);

    const unsigned char bytes[4] = {0x12, 0x34, 0x56, 0x78};
    // A flag of 1 takes the first byte as the most significant, 0 as the least, so 12 34 reads as
    // 0x1234 or 0x3412.
    EXPECT_EQ(chr_to_ui(bytes, 1), 0x12345678u);
    EXPECT_EQ(chr_to_us(bytes, 1), 0x1234u);
    EXPECT_EQ(chr_to_us(bytes, 0), 0x3412u);
    EXPECT_EQ(chr_to_ui(bytes, byteorder_mm()), byteorder_mm() ? 0x12345678u : 0x78563412u);
}

TEST(ShowKorvelTextFile, HandsTheFileToTheDesktop)
{
    std::vector<std::string> opened;
    mx::platform::setDocumentOpener(
        [&](const std::string& what)
        {
            opened.push_back(what);
            return true;
        });
    ShowKorvelTextFile("/tmp/Report.html");
    // The opener holds a reference to the local vector, so it has to be removed before the test
    // returns.
    mx::platform::setDocumentOpener(nullptr);
    EXPECT_EQ(opened, std::vector<std::string>{"/tmp/Report.html"});
}
