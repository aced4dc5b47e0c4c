// The real program binary on the sample house: it starts with the model named on the command
// line, shows it, and ends through File > "Exit" with the exit question answered "Yes", the way a
// user ends it. Keys reach it through the X server's test extension (xdotool), and the picture
// comes from the X server itself, so nothing in the program is there for the test.
#include "support/Fixtures.h"
#include "support/QtApp.h"
#include "support/TempHome.h"
#include "support/Wait.h"
#include "support/XServerInput.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>

#include <gtest/gtest.h>

#include <string>

namespace
{

using test::windowNamed;
using test::xdotool;

// Whether the middle of the picture differs from its lower-left corner, which shows the
// background of the view (the house stands in the middle of the full view).
bool middleDiffersFromCorner(const QImage& picture)
{
    if (picture.isNull() || picture.width() < 100 || picture.height() < 100)
        return false;
    return picture.pixel(picture.width() / 2, picture.height() / 2) !=
           picture.pixel(5, picture.height() - 60);
}

} // namespace

TEST(ProgramRun, OpensTheCommandLineModelDrawsItAndEndsThroughFileExit)
{
    test::qtApp();
    test::TempHome home;
    const std::string model = test::copySampleHouse(home.path() + "house/");

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(home.path()));
    program.setProcessEnvironment(environment);
    program.start(MX_PROGRAM_PATH, {QString::fromStdString(model)});
    ASSERT_TRUE(program.waitForStarted(10000));
    const qint64 pid = program.processId();

    // The caption ends with the read time once the open has finished.
    std::string window;
    ASSERT_TRUE(test::waitUntil(
        [&]
        {
            window = windowNamed("s read in");
            return !window.empty();
        },
        60000))
        << "no main window with the opened model";
    EXPECT_NE(
        xdotool({"getwindowname", QString::fromStdString(window)}).find(" vertices and 34 faces in 5 layers"),
        std::string::npos);

    QImage picture;
    const bool drawn = test::waitUntil(
        [&]
        {
            picture = QGuiApplication::primaryScreen()->grabWindow(std::stoull(window)).toImage();
            return middleDiffersFromCorner(picture);
        },
        20000);
    if (std::getenv("MX_KEEP_PICTURES"))
        picture.save("/tmp/program_run.png");
    EXPECT_TRUE(drawn) << "the view shows no model";

    // File > "Exit": the menu by its mnemonic, Up to its last item, Enter.
    xdotool({"windowfocus", "--sync", QString::fromStdString(window)});
    xdotool({"key", "--clearmodifiers", "alt+f"});
    test::processEvents(300);
    xdotool({"key", "Up", "Return"});
    std::string question;
    ASSERT_TRUE(test::waitUntil(
        [&]
        {
            question = windowNamed("Closing Viewer");
            return !question.empty();
        },
        20000))
        << "no exit question";
    xdotool({"windowfocus", "--sync", QString::fromStdString(question)});
    xdotool({"key", "y"});

    ASSERT_TRUE(program.waitForFinished(30000)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // The run's trace file was written and closed on the way out.
    const std::string trace = test::readFile(home.path() + "Korvel_/TMP/" + std::to_string(pid) + "_QLX.txt");
    EXPECT_EQ(trace.rfind("Creating fp_prt", 0), 0u);
}
