/*
 * Checks the texts of the About window, from the plain functions that make them up to the window
 * that shows them. Branding lines are split, looked up by key and laid over the window's default
 * texts; memory, version and file time are tested on known values. The window tests set the global
 * BrandingFileName before FormActivate reads the file, and clear it at the end because later tests
 * share it. The last test follows a click on the mail link to the desktop, where a handler catches
 * the address.
 */
#include "platform/Paths.h"
#include "platform/SystemInfo.h"
#include "platform/TextUtil.h"
#include "shell/About.h"
#include "shell/ShellState.h"
#include "shell/forms/Unit1.h"
#include "shell/forms/UnitAbout.h"
#include "support/MainFormSession.h"
#include "support/QtApp.h"
#include "support/ScriptedDialogs.h"
#include "support/TempHome.h"

#include <QDesktopServices>
#include <QLineEdit>
#include <QTextEdit>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sys/time.h>

namespace
{

// Runs a block with the local time zone set to UTC, so formatted times are known.
struct UtcZone
{
    // Remembers the old zone before it is replaced. tzset makes the C library take up the changed
    // variable, so it follows each change.
    UtcZone()
    {
        if (const char* tz = std::getenv("TZ"))
            m_old = tz, m_had = true;
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    ~UtcZone()
    {
        if (m_had)
            ::setenv("TZ", m_old.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    std::string m_old;
    // Tells an unset TZ from one set to an empty text, which m_old alone cannot do.
    bool m_had = false;
};

// Takes the addresses the desktop would open for the "mailto" scheme.
class MailCatcher : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    // The desktop service calls this by its name, "open", so it has to stay a slot under that
    // name.
    void open(const QUrl& url) { urls.push_back(url.toString().toStdString()); }

public:
    std::vector<std::string> urls;
};

} // namespace

TEST(Branding, KeysIgnoreCaseAndTheLaterLineWins)
{
    const std::vector<std::string> lines = {
        "BRAND,Roof Resellers Ltd",
        "about1,first notice",
        "about1,second notice",
        "web,\"shop.example.net/a,b\",ignored field",
        "mail",
        "",
    };
    EXPECT_EQ(GetBranding(lines, "Brand"), "Roof Resellers Ltd");
    EXPECT_EQ(GetBranding(lines, "brand"), "Roof Resellers Ltd");
    EXPECT_EQ(GetBranding(lines, "about1"), "second notice");
    EXPECT_EQ(GetBranding(lines, "web"), "shop.example.net/a,b"); // quotes may hold commas
    EXPECT_EQ(GetBranding(lines, "mail"), "");                    // a key alone has an empty value
    EXPECT_EQ(GetBranding(lines, "about2"), "");
    // Doubled quotes inside a quoted field become one, and the space after the comma stays part of
    // the last field.
    EXPECT_EQ(mx::shell::splitBrandingLine("a,\"say \"\"hi\"\"\", c"),
              (std::vector<std::string>{"a", "say \"hi\"", " c"}));
}

TEST(Branding, AppliesTheFiveKeysAndKeepsTextsOfEmptyValues)
{
    // The members stand in the order caption, mail link, web link, second line and third line.
    mx::shell::AboutTexts texts{"NOT running as Administrator", "mailto: viewer@example.org",
                                "http://www.example.org", "notice", "\n\nOpenGL Version 4.5"};
    mx::shell::applyBranding({"Brand,Roof Resellers", "web,www.roofs.example", "about2,", "mail,"}, texts);
    EXPECT_EQ(texts.caption, "Roof Resellers");
    EXPECT_EQ(texts.webLink, "http://www.roofs.example");
    EXPECT_EQ(texts.mailLink, "mailto: viewer@example.org");
    EXPECT_EQ(texts.line2, "notice");
    EXPECT_EQ(texts.line3, "\n\nOpenGL Version 4.5");

    // Applied over the texts of the first call: the mail address and the second line, kept until
    // now, are replaced because their keys have values this time.
    mx::shell::applyBranding({"mail,sales@roofs.example", "about1,Sold by Roof Resellers"}, texts);
    EXPECT_EQ(texts.mailLink, "mailto: sales@roofs.example");
    EXPECT_EQ(texts.line2, "Sold by Roof Resellers");
}

TEST(Branding, FileLinesAreReadAsUtf8)
{
    test::TempHome home;
    // The lines mix two encodings, so each must be judged on its own; judged as a whole, the file
    // would be Windows-1252 and the UTF-8 sign would turn into two characters. The literal is
    // split after \x96 because the digits that follow would otherwise belong to the escape.
    const std::string file = home.writeFile("Branding/Branding.csv",
                                            "Brand,M\xfcller Solar\r\nabout2,\xc2\xa9 2026\r\nabout3,2020\x96"
                                            "2026\r\n");
    const std::vector<std::string> lines = mx::shell::readBrandingLines(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Brand,M\xc3\xbcller Solar"); // a Windows-1252 byte becomes its UTF-8 character
    EXPECT_EQ(lines[1], "about2,\xc2\xa9 2026");      // UTF-8 stays as it is
    EXPECT_EQ(lines[2], "about3,2020\u20132026");     // the code page's dash, not a control character
    EXPECT_TRUE(mx::shell::readBrandingLines(home.file("none.csv")).empty());
}

TEST(MemoryCheck, SmallMachinesAreWarnedFrom2GBUp)
{
    struct Case
    {
        double totalGB;
        bool tooSmall;
    };
    // The limit itself is enough: 1.99 is warned about, 2.0 is not.
    for (const Case& c : {Case{1.5, true}, Case{1.99, true}, Case{2.0, false}, Case{16.0, false}})
    {
        SCOPED_TRACE(c.totalGB);
        mx::platform::MemoryInfo info;
        info.valid = true;
        info.totalBytes = static_cast<std::uint64_t>(c.totalGB * 1024 * 1024 * 1024);
        info.availableBytes = 512ull << 20;
        info.processResidentBytes = 300ull << 20;
        float privateUsed = 0, memoryGB = 0;
        // The result is the available memory in megabytes, 512ull << 20 bytes being 512. The
        // process's own use comes back in megabytes too, the total in gigabytes.
        EXPECT_EQ(mx::shell::freeMemoryMB(info, privateUsed, memoryGB), 512);
        EXPECT_NEAR(memoryGB, c.totalGB, 1e-3); // whole kilobytes
        EXPECT_FLOAT_EQ(privateUsed, 300.0f);
        EXPECT_EQ(mx::shell::memoryTooSmall(memoryGB), c.tooSmall);
    }
}

TEST(MemoryCheck, ReadsThisMachine)
{
    float privateUsed = 0;
    // The real values differ from machine to machine, so only their being above zero can be
    // checked.
    const int freeMB = GetFreeMemoryEx(privateUsed, false);
    EXPECT_GT(freeMB, 0);
    EXPECT_GT(privateUsed, 0.0f);
    EXPECT_GT(MemoryGB, 0.0f);
}

TEST(VersionInformation, VersionAndFileTimeOfAnExistingFile)
{
    test::TempHome home;
    UtcZone utc;
    const std::string file = home.writeFile("modelux64", "binary");
    // The first value is the access time and the second the modification time; both are set alike.
    const timeval times[2] = {{1700000000, 0}, {1700000000, 0}}; // 2023-11-14 22:13:20 UTC
    ASSERT_EQ(::utimes(file.c_str(), times), 0);

    std::string created;
    std::time_t stamp = 0;
    // The file holds only the word "binary", so the version comes from the running program and not
    // from the file's contents.
    EXPECT_EQ(KorvelGetFileVersionInformation(file, created, stamp), mx::shell::programVersion());
    EXPECT_EQ(stamp, 1700000000);
    EXPECT_EQ(created, "14-11-2023 22:13:20");

    // stamp still holds the time from the call above, so 0 shows that a missing file resets it.
    EXPECT_EQ(KorvelGetFileVersionInformation(home.file("missing"), created, stamp), "");
    EXPECT_EQ(stamp, 0);
}

TEST(AboutText, LinesBeforeBranding)
{
    const std::vector<std::string> lines = mx::shell::aboutTextLines(
        "modelux64", "1.2.3.4", "4.5 (Core Profile) Mesa", "Mesa", "llvmpipe", 16384, "/home/pat/Korvel_/");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "modelux64 Version: 1.2.3.4");
    EXPECT_EQ(lines[1], mx::shell::kMakerNotice);
    EXPECT_EQ(lines[2], "\n\nOpenGL Version 4.5 (Core Profile) Mesa");
    EXPECT_EQ(lines[3], "Vendor Mesa");
    EXPECT_EQ(lines[4], "Render llvmpipe");
    // The whole path is put in capitals, folder names included.
    EXPECT_EQ(lines[5], "Maximal texture size  16384\n\nKORVEL_ is /HOME/PAT/KORVEL_/\n");
    EXPECT_EQ(mx::shell::administratorCaption(false), "NOT running as Administrator");
    EXPECT_EQ(mx::shell::administratorCaption(true), "  Running as Administrator");
}

// ---- The About window ---------------------------------------------------------------------------

TEST(AboutWindow, ActivationAppliesTheBrandingFile)
{
    test::qtApp();
    test::TempHome home;
    test::DialogScriptGuard dialogs; // a small-memory notice would fail the test
    BrandingFileName = home.writeFile(
        "Branding/Branding.csv", "brand,Roof Resellers\nweb,www.roofs.example\nabout1,one\nabout1,two\n");
    TForm_About about;
    about.setWindowTitle("NOT running as Administrator");
    // The position decides what branding replaces: about1 goes to index 1, while index 2 stays
    // because the file has no about2.
    about.setAboutLines({"modelux64 Version: 1", "notice", "\n\nOpenGL Version x", "Vendor v"});
    about.FormActivate(&about);

    EXPECT_EQ(about.windowTitle(), "Roof Resellers");
    EXPECT_EQ(about.GoToWebsite->linkText(), "http://www.roofs.example");
    // The file has no mail line, so the maker's address stays.
    EXPECT_EQ(about.MailTo103->linkText(), mx::shell::kMakerMail);
    EXPECT_EQ(about.aboutLines()[1], "two");
    EXPECT_EQ(about.aboutLines()[2], "\n\nOpenGL Version x");
    EXPECT_TRUE(about.AboutRichEdit1->toPlainText().contains("two"));
    EXPECT_EQ(about.GetBranding("BRAND"), "Roof Resellers");
    BrandingFileName.clear();
}

TEST(AboutWindow, WithoutBrandingFileKeepsItsTexts)
{
    test::qtApp();
    test::TempHome home;
    test::DialogScriptGuard dialogs;
    // Names a file that is never written, so activation has no lines to apply.
    BrandingFileName = home.file("Branding/Branding.csv");
    TForm_About about;
    about.setWindowTitle("NOT running as Administrator");
    about.FormActivate(&about);
    EXPECT_EQ(about.windowTitle(), "NOT running as Administrator");
    EXPECT_EQ(about.GoToWebsite->linkText(), mx::shell::kMakerWeb);
    BrandingFileName.clear();
}

TEST(AboutWindow, FileAboutFillsTheWindow)
{
    test::MainFormSession session;
    test::DialogScriptGuard dialogs;
    test::expectForm("", 1);
    BrandingFileName = session.home() + "no-branding.csv";
    // The two remarks are added after the six standard lines, which makes eight.
    ResolutionRemark = "Textures were loaded at 4096 pixels";
    ResolutionReason = "The graphics card allows no more";
    session.form().About1->trigger();

    ASSERT_NE(Form_About, nullptr);
    EXPECT_EQ(Form_About->windowTitle().toStdString(),
              mx::shell::administratorCaption(mx::platform::runningAsAdministrator()));
    const std::vector<std::string>& lines = Form_About->aboutLines();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0].rfind(" Version: " + std::string(mx::shell::programVersion())),
              lines[0].size() - std::string(" Version: ").size() -
                  std::string(mx::shell::programVersion()).size());
    EXPECT_NE(lines[5].find("KORVEL_ is " + mx::platform::toUpperAscii(KORVEL_)), std::string::npos);
    EXPECT_EQ(lines[6], ResolutionRemark);
    EXPECT_EQ(lines[7], ResolutionReason);
    EXPECT_EQ(Form_About->FileNameEdit->text().toStdString(),
              mx::platform::fileNameOf(mx::platform::executablePath()));
    EXPECT_FALSE(Form_About->CreationDateEdit->text().isEmpty());
    ResolutionRemark.clear();
    ResolutionReason.clear();
    BrandingFileName.clear();
}

TEST(AboutWindow, MailLinkOpensTheMailAddressNotAFile)
{
    test::qtApp();
    test::TempHome home;
    test::DialogScriptGuard dialogs;
    MailCatcher desktop;
    // Sends mail addresses to the catcher instead of a mail program. The handler must be taken off
    // again before desktop goes out of scope.
    QDesktopServices::setUrlHandler("mailto", &desktop, "open");
    TForm_About about;
    Q_EMIT about.MailTo103->linkActivated(QString::fromUtf8(mx::shell::kMakerMail));
    QDesktopServices::unsetUrlHandler("mailto");
    EXPECT_EQ(desktop.urls, std::vector<std::string>{"mailto:viewer@example.org"});
}

#include "AboutTest.moc"
