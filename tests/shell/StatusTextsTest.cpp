/*
 * Checks the texts and decisions behind the status panels, the waiting caption, the help label and
 * the click log. The first tests call the functions of mx::shell directly with literal input; the
 * later ones start a main form and drive it with direct handler calls and sent events, then read
 * its labels, title and log. These form tests work through global variables that outlive a
 * session, so each sets the ones it depends on before acting, and flags, offsets and the log
 * pointer are put back for the tests that follow.
 */
#include "platform/IniFile.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"
#include "shell/forms/Unit1.h"
#include "support/MainFormSession.h"
#include "support/TempHome.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QPushButton>
#include <QStatusTipEvent>
#include <QToolButton>

#include <gtest/gtest.h>

#include <regex>

TEST(StatusTexts, TabsBecomeBlanks)
{
    // Each tab gives one blank, and the leading and trailing ones are kept, not trimmed.
    EXPECT_EQ(mx::shell::tabsToBlanks("\tLMouse\tto rotate\t"), " LMouse to rotate ");
    EXPECT_EQ(mx::shell::tabsToBlanks(""), "");
}

TEST(StatusTexts, HintsThatReachPanelZero)
{
    EXPECT_TRUE(mx::shell::hintShowsOnStatusPanel("Export the model to different format"));
    EXPECT_FALSE(mx::shell::hintShowsOnStatusPanel(""));
    // The first character decides: a hint starting with a dash is held back even when text
    // follows.
    EXPECT_FALSE(mx::shell::hintShowsOnStatusPanel("-"));
    EXPECT_FALSE(mx::shell::hintShowsOnStatusPanel("-separator"));
}

TEST(LoadWaitTimer, CaptionRightAlignsTheSecondsInFivePlaces)
{
    // Five is a minimum width: 1 gets four blanks in front, while 123456 takes six places and is
    // not cut.
    EXPECT_EQ(mx::shell::waitingForModelCaption(1), "Waiting for the model to be loaded:     1 seconds");
    EXPECT_EQ(mx::shell::waitingForModelCaption(12345), "Waiting for the model to be loaded: 12345 seconds");
    EXPECT_EQ(mx::shell::waitingForModelCaption(123456),
              "Waiting for the model to be loaded: 123456 seconds");
}

TEST(LoadWaitTimer, PlanoraExtentTable)
{
    // The model's project extent: x 699990..700010, y 3549995..3550005.
    const double model[6] = {699990, 700010, 3549995, 3550005, 0, 3};
    struct Case
    {
        // Same order as the model array: low and high x, low and high y, two further numbers, then
        // the flag.
        const char* lastExtent;
        // True only if the flag is set and the two rectangles are apart. A gap on one axis is
        // enough: 800000 lies beyond 700010 although the y ranges overlap.
        bool restoresHelp;
    };
    const Case cases[] = {
        {"", false},
        {"1 2 3 4 5 6", false},                             // flag missing counts as 0
        {"800000 800100 3550000 3550100 0 0 0", false},     // flag 0
        {"800000 800100 3550000 3550100 0 0 1", true},      // east of the model
        {"699000 699100 3550000 3550100 0 0 1", true},      // west
        {"699990 700010 3560000 3560100 0 0 1", true},      // north
        {"699990 700010 3540000 3540100 0 0 1", true},      // south
        {"700005 700100 3550000 3550100 0 0 1", false},     // overlaps a corner
        {"699000 701000 3549000 3551000 0 0 7", false},     // contains the model
        {"  +700005\t700100 3550000 3550100 0 0 1", false}, // blanks and a sign as scanf reads them
        {"800000 800100 oops 3550100 0 0 1", false},        // unreadable: no flag
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lastExtent);
        // Fresh zeros for each row, so numbers of an earlier row cannot stand in where a text
        // holds fewer.
        double projectMinMax[6] = {};
        EXPECT_EQ(mx::shell::planoraExtentLeftModel(c.lastExtent, projectMinMax, model), c.restoresHelp);
    }
}

TEST(LoadWaitTimer, ParsedNumbersLandInProjectMinMax)
{
    const mx::shell::PlanoraExtent e = mx::shell::parseLastExtent("1.5 2.5 3 4 5 6 1");
    // The flag is not counted: seven numbers in the text give 6 here.
    EXPECT_EQ(e.numbersRead, 6);
    EXPECT_EQ(e.minMax[0], 1.5);
    EXPECT_EQ(e.minMax[5], 6.0);
    EXPECT_EQ(e.flag, 1);
    const mx::shell::PlanoraExtent partial = mx::shell::parseLastExtent("7 8");
    EXPECT_EQ(partial.numbersRead, 2);
    EXPECT_EQ(partial.flag, 0);
}

TEST(ClickTrace, LinesForToolButtonsAndOtherSenders)
{
    // regex_match must cover the whole line, so the length of the dashes and the single line end
    // are fixed too. The time is checked by its shape alone because it is the current one.
    const std::regex button(
        "--------TToolButton CLICK: MeasureButton at \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\n");
    const std::regex unknown(
        "-----------------TToolButton CLICK: Unknown sender at \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\n");
    EXPECT_TRUE(
        std::regex_match(mx::shell::clickTraceLine(true, "MeasureButton", std::time(nullptr)), button));
    EXPECT_TRUE(std::regex_match(mx::shell::clickTraceLine(false, "", std::time(nullptr)), unknown));
}

// ---- On the main window -------------------------------------------------------------------------

TEST(ClickTrace, WritesToTheComprehensiveLogOnlyWhenOpen)
{
    test::MainFormSession session;
    TFormOv3& f = session.form();
    const std::string logName = session.home() + "log.txt";
    SunGlobalLogfile = std::fopen(logName.c_str(), "w");
    ASSERT_NE(SunGlobalLogfile, nullptr);
    QPushButton other;
    f.LogTToolButtonClick(f.MeasureButton);
    f.LogTToolButtonClick(&other);
    f.LogTToolButtonClick(nullptr);
    const std::string log = test::readFile(logName); // flushed after every line
    std::fclose(SunGlobalLogfile);
    // A null pointer is what tells the form that no log is open; a stale one would send the next
    // click to a closed file.
    SunGlobalLogfile = nullptr;

    EXPECT_NE(log.find("--------TToolButton CLICK: MeasureButton at "), std::string::npos);
    // Two are expected: a button of another class and a null sender both count as unknown.
    size_t unknownLines = 0;
    for (size_t at = log.find("Unknown sender"); at != std::string::npos;
         at = log.find("Unknown sender", at + 1))
        ++unknownLines;
    EXPECT_EQ(unknownLines, 2u);

    f.LogTToolButtonClick(f.MeasureButton); // no log open: nothing happens
}

TEST(LoadWaitTimer, CaptionCountsUntilAModelIsLoaded)
{
    test::MainFormSession session;
    TFormOv3& f = session.form();
    elapsed = 0;
    fileLoaded = 0;
    // Calling the handler directly stands for three elapsed seconds without waiting for them.
    for (int tick = 0; tick < 3; ++tick)
        f.Timer1Timer(f.Timer1);
    EXPECT_EQ(f.windowTitle(), "Waiting for the model to be loaded:     3 seconds");

    fileLoaded = 1;
    // A marker text: if the tick still wrote its caption after loading, this would be overwritten.
    f.setWindowTitle("model caption");
    f.Timer1Timer(f.Timer1);
    EXPECT_EQ(f.windowTitle(), "model caption");
    // Counting goes on after loading (3 + 1); only the caption stops changing.
    EXPECT_EQ(elapsed, 4);
    fileLoaded = 0;
}

TEST(LoadWaitTimer, PlanoraLeavingTheModelRestoresTheHelpLabel)
{
    test::MainFormSession session;
    TFormOv3& f = session.form();
    fileLoaded = 1;
    // The offset is part of the extent already; it must not be added a second time.
    const double model[6] = {699990, 700010, 3549995, 3550005, 0, 3};
    std::copy_n(model, 6, OriginalModelMinMax);
    // Were the offset added again, the model would start at x 1399990, and the overlapping extent
    // below would wrongly count as having left it.
    Offset[0] = 700000;
    Offset[1] = 3550000;
    LabelForHelpCaption = "standing text";
    f.LabelForHelp->setText("mode text");

    // 700000..700100 overlaps the model's 699990..700010, and y overlaps as well, so the label
    // keeps its text.
    KORVELINI->WriteString("Korvel", "Last Extent", "700000 700100 3550000 3550100 0 0 1");
    f.Timer1Timer(f.Timer1);
    EXPECT_EQ(f.LabelForHelp->text(), "mode text");

    // The handler reads the setting anew on each tick, so the changed extent takes effect at the
    // next one.
    KORVELINI->WriteString("Korvel", "Last Extent", "800000 800100 3550000 3550100 0 0 1");
    f.Timer1Timer(f.Timer1);
    EXPECT_EQ(f.LabelForHelp->text(), "standing text");
    EXPECT_EQ(ProjectMinMax[0], 800000.0);

    fileLoaded = 0;
    std::fill_n(Offset, 3, 0.0);
    std::fill_n(OriginalModelMinMax, 6, 0.0);
    LabelForHelpCaption.clear();
}

TEST(StatusPanels, TabsShowAsBlanksAndHintsGoToPanelZero)
{
    test::MainFormSession session;
    TFormOv3& f = session.form();
    SSetTextOv3(2, "a\tb");
    EXPECT_EQ(f.StatusPanels[2]->text(), "a b");
    SSetTextOv3(7, "ignored"); // outside the four panels

    SSetTextOv3(0, "before");
    for (const char* ignored : {"-", ""})
    {
        // Qt sends an empty tip when the pointer leaves an item; it must not wipe the text already
        // in the panel.
        QStatusTipEvent tip(ignored);
        QApplication::sendEvent(f.MeasureButton, &tip);
        EXPECT_EQ(f.StatusPanels[0]->text(), "before");
    }
    QStatusTipEvent exportHint("Export the model to different format");
    QApplication::sendEvent(f.Files1, &exportHint);
    EXPECT_EQ(f.StatusPanels[0]->text(), "Export the model to different format");
    // QMainWindow by default shows a tip as a temporary status bar message, which hides the bar's
    // ordinary widgets; an empty message shows that this did not happen.
    EXPECT_EQ(f.StatusBarMain->currentMessage(), ""); // the panels stay in view
}
