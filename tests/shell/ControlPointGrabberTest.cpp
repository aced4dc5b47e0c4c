#include "engine/ov3dx.h"
#include "shell/ControlPointGrabber.h"
#include "shell/ModelState.h"
#include "support/MainFormSession.h"
#include "support/QtApp.h"
#include "support/TempHome.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

constexpr const char* kExampleLine = "10.12 20.50 3.00 176.21 663.50  42.30";

} // namespace

TEST(ControlPointGrabber, CopiedTextsAndTheLinesTheyMake)
{
    struct Case
    {
        const char* text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"176.21, 663.5, 42.3 m", {kExampleLine}},                         // metric form
        {"176.21,663.5,42.3m", {kExampleLine}},                            // the number may touch the "m"
        {"176.21, 663.5, 42.3, WGS84 Lat 32.1 Lon 35.2", {kExampleLine}},  // geographic form
        {"176.21, 663.5, 42.3 WGS84 Lat 32.1 Lon 35.2 m", {kExampleLine}}, // both forms: one pair
        {"176.21, 663.5 m", {}},                                           // two numbers only
        {"Height 176.21, 663.5, 42.3 m", {}},                              // numbers not at the start
        {"176.21, 663.5, 42.3 M", {}},                                     // neither form
        {"176.21, 663.5, 42.3 m\n", {}},     // the "m" must be the last character
        {"176.21 663.5 42.3 WGS84 lat", {}}, // the marker in its own letter case only
        {"The meeting is at 10 am", {}},
        {"", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mx::shell::controlPointLines(c.text, 10.123, 20.5, 3), c.lines);
    }
    // A copied text that yields more numbers than X Y Z (decimal commas) or absurd coordinates is
    // refused with a reason, never read as other numbers.
    const std::pair<const char*, const char*> refused[] = {
        {"700000,5 3550000,5 0 m", "more numbers than X Y Z"},
        {"700000,5 3550000,5 0 WGS84 Lat 32.1 Lon 35.2", "more numbers than X Y Z"},
        {"176.21 663.5 42.3 7 m", "more numbers than X Y Z"},
        {"1e308 3550000 0 m", "implausible"},
        {"700000 3550000 -1e300 WGS84 Lat", "implausible"},
        // Only the form's own text may follow X Y Z, on the one line.
        {"1 2 3 junk m", "holds \"junk m\" after X Y Z"},
        {"1 2 3 junk WGS84 Lat 32.1 Lon 35.2", "holds \"junk WGS84 Lat 32.1 Lon 35.2\" after X Y Z"},
        {"1 2 3 WGS84 Lat 32.1 Lon 35.2\nanother line", "more than one line"},
    };
    for (const auto& [text, why] : refused)
    {
        SCOPED_TRACE(text);
        std::string problem;
        EXPECT_TRUE(mx::shell::controlPointLines(text, 1, 2, 3, &problem).empty());
        EXPECT_NE(problem.find(why), std::string::npos) << problem;
    }

    // No control point's line is that long, whatever it starts with.
    const std::string longText = "1 2 3 " + std::string(mx::shell::kMaxControlPointText, 'x') + " m";
    std::string problem;
    EXPECT_TRUE(mx::shell::controlPointLines(longText, 1, 2, 3, &problem).empty());
    EXPECT_NE(problem.find("longer than a control point's line"), std::string::npos) << problem;

    // Before any point was picked the model side is zero.
    EXPECT_EQ(mx::shell::controlPointLines("-1.005e3 2 3 m", 0, 0, 0),
              std::vector<std::string>{"0.00 0.00 0.00 -1005.00 2.00  3.00"});
}

TEST(ControlPointGrabber, AppendingKeepsTheLinesAlreadyGathered)
{
    test::TempHome home;
    std::string error;

    // The first pair makes the file.
    const std::string made = home.file("New.ONC");
    EXPECT_EQ(mx::shell::appendControlPointLines(made, {"1 2 3 4 5  6"}, error), 1);
    EXPECT_EQ(test::readFile(made), "1 2 3 4 5  6\r\n");

    struct Case
    {
        const char* existing;
        const char* after;
        int count;
    };
    const Case cases[] = {
        {"a b c\n", "a b c\nL\r\n", 2},     // LF lines are kept as they are
        {"a\r\nb", "a\r\nb\r\nL\r\n", 3},   // a last line without its line end gets one
        {"a\r\n\r\n", "a\r\n\r\nL\r\n", 3}, // empty lines count, as a string list counts
        {"", "L\r\n", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.existing);
        const std::string file = home.writeFile("Model.ONC", c.existing);
        EXPECT_EQ(mx::shell::appendControlPointLines(file, {"L"}, error), c.count);
        EXPECT_EQ(test::readFile(file), c.after);
    }

    // A place that cannot be written: a failure with a reason, and nothing made.
    error.clear();
    EXPECT_EQ(mx::shell::appendControlPointLines(home.file("missing/Model.ONC"), {"L"}, error), -1);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(test::fileExists(home.file("missing/Model.ONC")));
    const std::string folder = home.makeFolder("Folder.ONC");
    EXPECT_EQ(mx::shell::appendControlPointLines(folder.substr(0, folder.size() - 1), {"L"}, error), -1);

    EXPECT_EQ(mx::shell::controlPointsSavedText(3, "/m/House.ONC"), "3 ONC points saved to /m/House.ONC");
}

class ClipboardGrabber : public ::testing::Test
{
protected:
    void TearDown() override
    {
        mx::shell::resetModelState();
        FromModel_X = FromModel_Y = FromModel_Z = 0.0;
    }

    // Puts text on the clipboard of the test's X server and lets the main window react.
    static void copy(const std::string& text)
    {
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
        test::processEvents(100);
    }

    static std::string statusStrip()
    {
        char text[512] = "";
        Ov3d_StatusBar_Get_Text(text, sizeof text);
        return text;
    }

    test::MainFormSession m_session;
};

TEST_F(ClipboardGrabber, CopiedCoordinatesAppendPairsToTheModelsFile)
{
    GlobalONCFileName = m_session.home() + "House.ONC";
    FromModel_X = 10.123;
    FromModel_Y = 20.5;
    FromModel_Z = 3;
    const std::string line = std::string(kExampleLine) + "\r\n";

    FromModelFresh = true; // a model point was just picked
    copy("176.21, 663.5, 42.3 m");
    EXPECT_EQ(test::readFile(GlobalONCFileName), line);
    EXPECT_EQ(statusStrip(), "1 ONC points saved to " + GlobalONCFileName);

    copy("176.21, 663.5, 42.3 m"); // the same text again without a new pick: no pair
    EXPECT_EQ(test::readFile(GlobalONCFileName), line);
    FromModelFresh = true;
    copy("A sentence from another program.");
    copy("");
    copy("176.21, 663.5, 42.3 WGS84 Lat 32.1 Lon 35.2 m"); // both forms: one pair
    EXPECT_EQ(test::readFile(GlobalONCFileName), line + line);
    EXPECT_EQ(statusStrip(), "2 ONC points saved to " + GlobalONCFileName);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "176.21, 663.5, 42.3 WGS84 Lat 32.1 Lon 35.2 m");
}

TEST_F(ClipboardGrabber, DecimalCommasAreRefusedAndSaidSo)
{
    GlobalONCFileName = m_session.home() + "House.ONC";
    FromModelFresh = true;
    copy("700000,5 3550000,5 0 m");
    EXPECT_FALSE(test::fileExists(GlobalONCFileName));
    EXPECT_NE(statusStrip().find("Control point not saved"), std::string::npos) << statusStrip();
}

// A text of megabytes that starts with three numbers is no control point.
TEST_F(ClipboardGrabber, AHugeTextIsRefusedAndSaidSo)
{
    GlobalONCFileName = m_session.home() + "House.ONC";
    FromModelFresh = true;
    copy("1 2 3 " + std::string(8 << 20, 'x') + " m");
    EXPECT_FALSE(test::fileExists(GlobalONCFileName));
    EXPECT_NE(statusStrip().find("longer than a control point's line"), std::string::npos) << statusStrip();
}

TEST_F(ClipboardGrabber, NothingIsWrittenWithoutAnOpenModel)
{
    GlobalONCFileName.clear();
    Ov3d_StatusBar_Set_Text("before");
    copy("176.21, 663.5, 42.3 m");
    EXPECT_FALSE(test::fileExists(m_session.home() + "House.ONC"));
    EXPECT_EQ(statusStrip(), "before");
}

// A point picked in an earlier session is not waiting for a copy after the process reset: a copy
// right after the reset makes no pair.
TEST(ClipboardGrabberReset, ACopyRightAfterAResetMakesNoPair)
{
    {
        test::MainFormSession earlier;
        FromModelFresh = true; // a point was picked and never paired
    }
    test::MainFormSession session;
    GlobalONCFileName = session.home() + "House.ONC";
    QGuiApplication::clipboard()->setText("176.21, 663.5, 42.3 m");
    test::processEvents(100);
    EXPECT_FALSE(test::fileExists(GlobalONCFileName));
    mx::shell::resetModelState();
}
