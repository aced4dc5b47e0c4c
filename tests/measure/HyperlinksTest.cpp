// The files linked to billboards: the links file as saves and reads leave it, and the
// "Hyperlinks" item of the item pop-up on the real main window, with the links dialog worked
// through scripted file choices.
#include "MeasureSession.h"

#include "measure/Hyperlinks.h"
#include "measure/forms/UnitIO.h"
#include "platform/Process.h"
#include "shell/KorvelMessages.h"
#include "view/Billboards.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{

using Paths = std::vector<std::string>;

std::string readFile(const std::string& path)
{
    // Binary mode keeps each "\r" and "\n" as stored, so a comparison with an expected text is
    // byte by byte. A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text)
{
    // The unnamed stream closes at the end of this statement, so the text is on disk before the
    // next call reads the file. Earlier contents are replaced.
    std::ofstream(path, std::ios::binary) << text;
}

// One save into a given file, the exact bytes expected afterwards, and one read from the result.
// The id read back may differ from the saved one in case, or be another id altogether.
struct SaveCase
{
    const char* what;
    const char* before; // nullptr: no links file yet
    const char* id;
    Paths list;
    const char* after;
    const char* readId; // read back after the save
    Paths read;
};

// Traced for the row that saves "b": its line "B,/2" matches without regard to case and is
// dropped, A and C keep their order and lose only the "\r", and "b,/2,/4" is appended. "C /3" is
// not rewritten with a comma, yet it still reads back as "/3".
const SaveCase kSaves[] = {
    {"first save creates the file",
     nullptr,
     "Tank|1",
     {"/m/a.jpg", "/m/b.pdf"},
     "Tank|1,/m/a.jpg,/m/b.pdf\n",
     "Tank|1",
     {"/m/a.jpg", "/m/b.pdf"}},
    {"blanks, commas and quotes are quoted and read back whole",
     nullptr,
     "Roof 2",
     {"/my photos/a b.jpg", "/c,d.txt", "/say \"hi\".doc"},
     "\"Roof 2\",\"/my photos/a b.jpg\",\"/c,d.txt\",\"/say \"\"hi\"\".doc\"\n",
     "Roof 2",
     {"/my photos/a b.jpg", "/c,d.txt", "/say \"hi\".doc"}},
    {"an emptied list leaves the id alone", "A,/x.jpg\nB,/y.jpg\n", "A", {}, "B,/y.jpg\nA\n", "A", {}},
    {"ids differing in case share one list",
     "Tank,/x.jpg\n",
     "TANK",
     {"/z.jpg"},
     "TANK,/z.jpg\n",
     "tank",
     {"/z.jpg"}},
    {"a changed list moves to the end, the others stay as they were",
     "A,/1\r\nB,/2\r\nC /3\r\n",
     "b",
     {"/2", "/4"},
     "A,/1\nC /3\nb,/2,/4\n",
     "C",
     {"/3"}},
    {"only the first line of an id counts",
     "K,/first\nk,/second\n",
     "other",
     {"/o"},
     "K,/first\nk,/second\nother,/o\n",
     "k",
     {"/first"}},
};

} // namespace

TEST(HyperlinksFile, SaveRewritesTheLineOfTheIdAndReadsItBack)
{
    test::TempHome home;
    const std::string file = home.path() + "Measurements/Hyperlinks.csv";
    for (const SaveCase& c : kSaves)
    {
        SCOPED_TRACE(c.what);
        std::error_code ec;
        // Each case starts without the folder, so the cases with no earlier file also check that
        // saveLinks creates the folder it writes into.
        std::filesystem::remove_all(home.path() + "Measurements", ec);
        if (c.before)
        {
            std::filesystem::create_directories(home.path() + "Measurements");
            writeFile(file, c.before);
        }
        std::string error;
        ASSERT_TRUE(mx::measure::saveLinks(file, c.id, c.list, error)) << error;
        EXPECT_EQ(readFile(file), c.after);
        EXPECT_EQ(mx::measure::readLinks(file, c.readId), c.read);
    }
    // A missing file counts as an id without links and is not an error.
    EXPECT_TRUE(mx::measure::readLinks(home.path() + "none.csv", "A").empty());
}

TEST(HyperlinksFile, ReadingSplitsAtBlanksOutsideQuotes)
{
    using mx::measure::splitLinkFields;
    // Two blanks in a row separate once, while the blank inside the quotes stays in its field. The
    // closing "\r" of a Windows line does not become part of "/r".
    EXPECT_EQ(splitLinkFields("A /1  \"/p q\",/r\r"), (Paths{"A", "/1", "/p q", "/r"}));
    // Each comma ends a field, unlike a run of blanks: two in a row enclose an empty field, and
    // one at the end leaves an empty last field.
    EXPECT_EQ(splitLinkFields("A,,/b,"), (Paths{"A", "", "/b", ""}));
    // An empty pair of quotes is one empty field, whereas a line of blanks has no fields.
    EXPECT_EQ(splitLinkFields("\"\""), Paths{""});
    EXPECT_TRUE(splitLinkFields("  ").empty());
}

TEST(HyperlinksFile, AssociatingAddsOnlyPathsNotYetListed)
{
    Paths list{"/a.jpg"};
    // Of the four paths offered, "/a.jpg" is already listed and the second "/b.jpg" repeats one
    // added in the same call, which leaves two. Paths are compared with case, although ids are
    // not.
    EXPECT_EQ(mx::measure::appendNewLinks(list, {"/a.jpg", "/A.jpg", "/b.jpg", "/b.jpg"}), 2);
    EXPECT_EQ(list, (Paths{"/a.jpg", "/A.jpg", "/b.jpg"})); // other capitals are another file
}

namespace
{

// Runs the links dialog from a pick on the main window. A test first registers what is to be done
// in the form, then calls openLinksOf, which returns after the dialog has closed; the links file
// and the opened paths are checked last.
class LinksDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Billboards belong to the engine, not to the fixture. Starting from none gives the two
        // made below the indices 0 and 1.
        Ov3d_Measure_Billboard_Delete_All();
        std::filesystem::create_directories("/tmp/links");
        // Records the path in place of starting a desktop program, and reports success to the
        // caller.
        mx::platform::setDocumentOpener(
            [this](const std::string& path)
            {
                opened.push_back(path);
                return true;
            });
        const double p[3] = {1, 0, 0}, q[3] = {2, 0, 0};
        const float red[3] = {1, 0, 0};
        MakeBillboard(p, p, "Tank|1", red, false, false);
        MakeBillboard(q, q, "tank|2", red, false, false);
        id0 = billboardId(0);
        id1 = billboardId(1); // the label's id gets a number appended
        file = MEASUREMENTSFOLDER + "Hyperlinks.csv";
        std::filesystem::create_directories(MEASUREMENTSFOLDER);
        // Stored under the other billboard's id in capitals: the same list.
        writeFile(file, "OTHER,/o.jpg\n" + QString::fromStdString(id1).toUpper().toStdString() +
                            ",/none/gone.jpg\n");
        // Kept for the tests in which the links file must come out byte for byte the same.
        before = readFile(file);
        // The blanks in the name matter: they force the saved path into quotes.
        photo = s.files.path() + "roof photo 1.jpg";
        writeFile(photo, "x");
    }
    void TearDown() override
    {
        s.form().PopupMenu1->hide();
        mx::view::resetBillboardState();
        // The opener captured this fixture, so it must be gone before the fixture is destroyed.
        mx::platform::setDocumentOpener({});
    }
    static std::string billboardId(int index)
    {
        char id[80] = "";
        Ov3d_Measure_Billboard_Get_ID(index, id);
        return id;
    }
    // Picks item index of kind (2 billboard, 3 sphere marker) as the engine's pick message does and chooses
    // "Hyperlinks".
    void openLinksOf(long long index, long long kind = 2)
    {
        // The engine packs kind and index into one number: billboard 1 is 2001, sphere marker 1 is
        // 3001. The last argument, 1, marks the message as a pick.
        Ov3dMessageEvent message(OV3D_MSG_MESH_LOCATION, kind * 1000 + index, 1);
        // A failed ASSERT leaves just this helper, not the calling test, which is why the tests
        // also check a flag set inside the dialog.
        ASSERT_TRUE(s.form().AppMessage(&s.form(), &message));
        QApplication::processEvents();
        ASSERT_TRUE(s.form().Assignlinks1->isVisible());
        // The dialog opens and closes within this call, so its scripted actions must be registered
        // beforehand.
        s.form().Assignlinks1->trigger();
    }

    measuretest::Session s;
    std::string id0, id1, file, before, photo;
    Paths opened;
};

} // namespace

TEST_F(LinksDialog, HyperlinksItemEditsTheListOfThePickedBillboardAndStoresItOnOk)
{
    EXPECT_EQ(s.form().Assignlinks1->text().toStdString(), "Hyperlinks");
    EXPECT_EQ(s.form().Assignlinks1->toolTip().toStdString(), "Edit associated hyperlinks");
    bool worked = false;
    test::expectFormActions(id1,
                            [&](QWidget& w)
                            {
                                auto& io = static_cast<TFormIO&>(w);
                                // TIO points to the form while it is open and is null again once
                                // it has closed.
                                ASSERT_EQ(TIO, &io);
                                ASSERT_EQ(io.entries(), Paths{"/none/gone.jpg"}); // the same billboard
                                // One of the two chosen files is already in the list, so the list
                                // grows by one.
                                test::expectOpenFiles("Associate the file(s)", {"/none/gone.jpg", photo});
                                io.AssociateBtn->click();
                                ASSERT_EQ(io.entries(), (Paths{"/none/gone.jpg", photo}));
                                io.ListBox1->selectAll();
                                // The missing file comes first in the selection. Its message must
                                // not keep the photo after it from being opened.
                                test::expectMessageBox("/none/gone.jpg\nNot found", IDOK);
                                io.OpenBtn->click();
                                EXPECT_EQ(opened, Paths{photo});
                                EXPECT_EQ(io.entries().size(), 2u); // a missing file stays listed

                                io.show();
                                QApplication::processEvents();
                                // The picture is for looking at; nothing compares it.
                                io.grab().save("/tmp/links/links_dialog.png");
                                io.ListBox1->clearSelection();
                                // Both rows were still selected for opening. Narrowing the
                                // selection makes the button delete the missing file and keep the
                                // photo.
                                io.ListBox1->item(0)->setSelected(true);
                                io.DeleteBtn->click();
                                EXPECT_EQ(io.entries(), Paths{photo});
                                io.OK->click();
                                // Reached only when no ASSERT above has left the lambda, so the
                                // flag proves that the steps were carried through.
                                worked = true;
                            });
    openLinksOf(1);
    EXPECT_TRUE(worked);
    EXPECT_EQ(TIO, nullptr);
    // The line stored in capitals is replaced by one at the end with the billboard's own spelling
    // of the id. The line of OTHER is untouched.
    EXPECT_EQ(readFile(file), "OTHER,/o.jpg\n" + id1 + ",\"" + photo + "\"\n");
    // A scripted answer still waiting would mean that an expected dialog never came.
    EXPECT_EQ(s.dialogs.pending(), 0u);
}

// A mail address in a billboard's list goes to the desktop as mail, as the About box's mail link
// does, by the button and by a double click; it was looked for as a file and "Not found".
TEST_F(LinksDialog, MailAddressesGoToTheDesktopAsMail)
{
    writeFile(file, id0 + ",mailto:roof@example.org,\"MAILTO: office@example.org\"\n");
    bool worked = false;
    test::expectFormActions(id0,
                            [&](QWidget& w)
                            {
                                auto& io = static_cast<TFormIO&>(w);
                                ASSERT_EQ(io.entries().size(), 2u);
                                io.ListBox1->selectAll();
                                io.OpenBtn->click();
                                // The handler is called directly, so the row that a real double
                                // click would make current is set first.
                                io.ListBox1->setCurrentRow(1);
                                io.ListBox1DblClick(io.ListBox1);
                                io.Cancel->click();
                                worked = true;
                            });
    openLinksOf(0);
    EXPECT_TRUE(worked);
    // The button opens both addresses and the double click opens the second again, hence three
    // entries.
    EXPECT_EQ(opened,
              (Paths{"mailto:roof@example.org", "mailto:office@example.org", "mailto:office@example.org"}));
    EXPECT_EQ(s.dialogs.pending(), 0u);
}

// A linked program, script, launcher or system file is handed to the desktop only after a yes to
// a question that names its full name (a link's target, not the link); documents open at once.
TEST_F(LinksDialog, ProgramsLaunchersAndSystemFilesAreAskedFirst)
{
    const std::string pdf = s.files.writeFile("report.pdf", "%PDF-1.4\n");
    const std::string script = s.files.writeFile("tool.sh", "#!/bin/sh\nrm -rf ~\n");
    const std::string launcher = s.files.writeFile("start.desktop", "[Desktop Entry]\nExec=xterm\n");
    const std::string disguised = s.files.file("plan.pdf");
    // The name looks like a document but leads to a system file, so the question must depend on
    // the target.
    std::filesystem::create_symlink("/etc/passwd", disguised);
    bool worked = false;
    test::expectFormActions(
        id0,
        [&](QWidget& w)
        {
            auto& io = static_cast<TFormIO&>(w);
            test::expectOpenFiles("Associate", {pdf, script, launcher, disguised});
            io.AssociateBtn->click();
            io.ListBox1->selectAll();
            // Questions come in list order, and the plain document raises none, so the first is
            // about the script. The names are made canonical because the question shows the
            // resolved path.
            test::expectMessageBox(std::filesystem::canonical(script).string() + "\n", IDNO);
            test::expectMessageBox(std::filesystem::canonical(launcher).string() + "\n", IDYES);
            test::expectMessageBox("/etc/passwd\n(reached through " + disguised + ")", IDNO);
            io.OpenBtn->click();
            io.Cancel->click();
            worked = true;
        });
    openLinksOf(0);
    EXPECT_TRUE(worked);
    // Answering no skips that file alone: the launcher after the refused script is still opened.
    EXPECT_EQ(opened, (Paths{pdf, launcher}));
    EXPECT_EQ(s.dialogs.pending(), 0u);
    // The log also holds the file choice, so it is filtered down to the questions.
    for (const auto& call : s.dialogs.log())
    {
        if (call.kind == mx::platform::DialogKind::MessageBox)
        {
            EXPECT_NE(call.text.find("Open it anyway?"), std::string::npos) << call.text;
        }
    }
}

TEST_F(LinksDialog, CancelLeavesTheLinksFileUnchanged)
{
    test::expectFormActions(id0,
                            [&](QWidget& w)
                            {
                                auto& io = static_cast<TFormIO&>(w);
                                test::expectOpenFiles("Associate", {photo});
                                io.AssociateBtn->click();
                                io.Cancel->click();
                            });
    openLinksOf(0);
    // The photo was added to the form's list only; nothing is written before OK.
    EXPECT_EQ(readFile(file), before);
}

TEST_F(LinksDialog, PickedSphereMarkerOpensNoBillboardsLinks)
{
    double centre[3] = {0, 0, 0};
    float rgb[3] = {0, 1, 0};
    Ov3d_Sphere_Marker_Add("S1", 1.0, centre, rgb, rgb, 0, 0, 0, 1);
    // Two markers are needed so that index 1 exists among the markers as well as among the
    // billboards.
    Ov3d_Sphere_Marker_Add("S2", 1.0, centre, rgb, rgb, 0, 0, 0, 1);
    // Marker 1's index must not stand for billboard 1: no dialog is expected, so one would fail.
    openLinksOf(1, 3);
    EXPECT_EQ(TIO, nullptr);
    EXPECT_EQ(readFile(file), before);
    // TearDown resets billboards but not markers, so they are removed here.
    Ov3d_Sphere_Marker_Delete_All();
}
