// What the desktop's opener may get: documents at once, programs, scripts, launchers and system
// files only after the user's yes, other kinds of address never.
#include "platform/DocumentCheck.h"
#include "platform/Process.h"

#include "support/ScriptedDialogs.h"
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Verdict = mx::platform::DocumentCheck::Verdict;

TEST(DocumentCheck, DocumentsOpenProgramsAreAskedOtherAddressesRefused)
{
    test::TempHome home;
    const std::string script = home.writeFile("notes", "#!/usr/bin/python3\nprint(1)\n");
    // Both name and content are those of a plain document, so the execute bit added next is the
    // only thing that can turn the verdict into Ask.
    const std::string marked = home.writeFile("notes.txt", "text");
    fs::permissions(marked, fs::perms::owner_exec, fs::perm_options::add);
    home.writeFile("readme", "# Notes\n");
    // The link's own name looks like a document; the verdict has to come from the file it leads
    // to.
    fs::create_symlink("/etc/passwd", home.file("plan.pdf"));
    struct Case
    {
        std::string what;
        Verdict verdict;
        std::string reason; // part of the reason; empty for a document
    };
    // The tool row splits its literal after \x7F because E and F are hex digits and would be read
    // into the escape. The length of 7 counts that byte, the three letters and three more bytes.
    const Case cases[] = {
        {home.writeFile("report.pdf", "%PDF-1.4\n"), Verdict::Open, ""},
        {home.makeFolder("photos"), Verdict::Open, ""},
        {home.file("missing.pdf"), Verdict::Open, ""}, // the desktop tells it is missing
        {home.file("readme"), Verdict::Open, ""},
        {script, Verdict::Ask, "script"},
        {home.writeFile("Setup.JAR", "PK"), Verdict::Ask, "script or program"},
        {home.writeFile("tool", std::string("\x7F"
                                            "ELF\x02\x01\x01",
                                            7)),
         Verdict::Ask, "program"},
        {home.writeFile("start.desktop", "[Desktop Entry]\nExec=xterm\n"), Verdict::Ask, "launcher"},
        {home.writeFile("start", "\n[Desktop Entry]\nExec=xterm\n"), Verdict::Ask, "launcher"},
        // A Java Web Start file is a launcher too: its opener downloads and runs a program.
        {home.writeFile("viewer.jnlp", "<?xml version=\"1.0\"?>\n<jnlp codebase=\"https://x\">"),
         Verdict::Ask, "Java launcher"},
        {home.writeFile("viewer.xml", "<?xml version=\"1.0\"?>\n<jnlp spec=\"1.0+\">"), Verdict::Ask,
         "Java launcher"},
        {marked, Verdict::Ask, "executable"},
        {"/etc/passwd", Verdict::Ask, "system file"},
        {home.file("plan.pdf"), Verdict::Ask, "system file"},
        {"file:///etc/passwd", Verdict::Ask, "system file"},
        {"/dev/zero", Verdict::Ask, "special file"},
        {"https://example.org/map?lat=60", Verdict::Open, ""},
        {"mailto:support@example.org", Verdict::Open, ""},
        {"smb://host/share/tool.exe", Verdict::Refuse, "address"},
        {"ftp://host/file.pdf", Verdict::Refuse, "address"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto check = mx::platform::checkDocument(c.what);
        EXPECT_EQ(check.verdict, c.verdict) << check.reason;
        // An empty reason is found at position 0 of any text, so the Open rows accept whatever
        // reason comes back.
        EXPECT_NE(check.reason.find(c.reason), std::string::npos) << check.reason;
    }
    // The check reports the resolved name, which lets a question to the user show the real file
    // and not the link.
    EXPECT_EQ(mx::platform::checkDocument(home.file("plan.pdf")).fullName, "/etc/passwd");
}

TEST(DocumentCheck, OpenerGetsWhatTheUserAllowed)
{
    test::TempHome home;
    test::DialogScriptGuard dialogs;
    std::vector<std::string> opened;
    // The replacement opener records into a local vector by reference, so it is taken out again
    // with nullptr before that vector goes out of scope.
    mx::platform::setDocumentOpener(
        [&](const std::string& what)
        {
            opened.push_back(what);
            return true;
        });
    const std::string script = home.writeFile("run.sh", "#!/bin/sh\n");
    // Each box is scripted before the call that shows it. The question carries the canonical path,
    // and the answer No must make openDocument return false without reaching the opener.
    test::expectMessageBox(fs::canonical(script).string(), test::kIdNo);
    EXPECT_FALSE(mx::platform::openDocument(script));
    test::expectMessageBox(fs::canonical(script).string(), test::kIdYes);
    EXPECT_TRUE(mx::platform::openDocument(script));
    // A refused address brings a notice with only OK to answer, so no reply can lead to opening
    // it.
    test::expectMessageBox("smb://host/x\nwas not opened", test::kIdOk);
    EXPECT_FALSE(mx::platform::openDocument("smb://host/x"));
    mx::platform::setDocumentOpener(nullptr);
    // One entry proves that neither the No nor the refused address got through, and that the
    // opener receives the path as the caller spelled it.
    EXPECT_EQ(opened, std::vector<std::string>{script});
    EXPECT_EQ(dialogs.pending(), 0u);
}
