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

#include <algorithm>
#include <string>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>

namespace
{

using test::windowNamed;
using test::xdotool;

// How many windows of the process pid are on the screen (its menus included).
int visibleWindowsOf(qint64 pid)
{
    const std::string ids = xdotool({"search", "--onlyvisible", "--pid", QString::number(pid)});
    return ids.empty() ? 0 : static_cast<int>(std::count(ids.begin(), ids.end(), '\n')) + 1;
}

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
    ASSERT_TRUE(program.waitForStarted(test::kHangLimit_ms));
    const qint64 pid = program.processId();

    // The caption ends with the read time once the open has finished.
    std::string window;
    ASSERT_TRUE(test::waitUntil(
        [&]
        {
            window = windowNamed("s read in");
            return !window.empty();
        }))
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
        });
    if (std::getenv("MX_KEEP_PICTURES"))
        picture.save("/tmp/program_run.png");
    EXPECT_TRUE(drawn) << "the view shows no model";

    // File > "Exit": the menu by its mnemonic, Up to its last item once the menu is open, Enter.
    xdotool({"windowfocus", "--sync", QString::fromStdString(window)});
    const int windowsBeforeMenu = visibleWindowsOf(pid);
    xdotool({"key", "--clearmodifiers", "alt+f"});
    ASSERT_TRUE(test::waitUntil([&] { return visibleWindowsOf(pid) > windowsBeforeMenu; })) << "no File menu";
    xdotool({"key", "Up", "Return"});
    std::string question;
    ASSERT_TRUE(test::waitUntil(
        [&]
        {
            question = windowNamed("Closing Viewer");
            return !question.empty();
        }))
        << "no exit question";
    xdotool({"windowfocus", "--sync", QString::fromStdString(question)});
    xdotool({"key", "y"});

    ASSERT_TRUE(program.waitForFinished(test::kHangLimit_ms)) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    // The run's trace file was written and closed on the way out.
    const std::string trace = test::readFile(home.path() + "Korvel_/TMP/" + std::to_string(pid) + "_QLX.txt");
    EXPECT_EQ(trace.rfind("Creating fp_prt", 0), 0u);
}

namespace
{

// True once the process has ended (gone, or a zombie nobody waits for).
bool processEnded(long pid)
{
    if (::kill(static_cast<pid_t>(pid), 0) != 0)
        return errno == ESRCH;
    const std::string stat = test::readFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && stat.compare(close, 3, ") Z") == 0;
}

} // namespace

// A logout or shutdown (SIGTERM) ended the program on the spot in the middle of a job: the job's
// outside program ran on, and the run's trace lost its buffered lines. The signal now takes the
// way of a close during a job, without questions: the job is cancelled (its reader stopped), the
// run's files are closed, and the program ends with 128 + 15. The job is the EXIF read of the
// model's drone photo at start-up, whose reader (a stand-in on PATH) waits until it is stopped.
TEST(ProgramRun, TerminationDuringAJobCancelsItAndClosesTheRunsFiles)
{
    test::qtApp();
    test::TempHome home;
    const std::string model = test::copySampleHouse(home.path() + "site/");
    home.writeFile("site/SLANTORS/OPK.TXT", "h\nh\nIMG_0001 500000.0 6000000.0 120.0 0 30 0\n");
    home.writeFile("site/SLANTORS/IMG_0001.JPG", "a photo");
    const std::string readerPid = home.file("reader.pid");
    const std::string reader =
        home.writeFile("bin/exiftool", "#!/bin/sh\necho $$ > '" + readerPid + ".part'\nmv '" + readerPid +
                                           ".part' '" + readerPid + "'\nexec sleep 600\n");
    ASSERT_EQ(::chmod(reader.c_str(), 0755), 0);

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", QString::fromStdString(home.path()));
    environment.insert("PATH", QString::fromStdString(home.file("bin")) + ":" + environment.value("PATH"));
    program.setProcessEnvironment(environment);
    program.start(MX_PROGRAM_PATH, {QString::fromStdString(model)});
    ASSERT_TRUE(program.waitForStarted(test::kHangLimit_ms));
    const qint64 pid = program.processId();
    ASSERT_TRUE(test::waitUntil([&] { return test::fileExists(readerPid); })) << "the job never ran";
    const long readerProcess = std::stol(test::readFile(readerPid));

    ASSERT_EQ(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
    const bool ended = program.waitForFinished(test::kHangLimit_ms);
    const bool readerStopped = test::waitUntil([&] { return processEnded(readerProcess); });
    if (!readerStopped)
        ::kill(static_cast<pid_t>(readerProcess), SIGKILL);
    ASSERT_TRUE(ended) << "the program did not end";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 128 + SIGTERM);
    EXPECT_TRUE(readerStopped) << "the job's reader ran on";
    const std::string trace = test::readFile(home.path() + "Korvel_/TMP/" + std::to_string(pid) + "_QLX.txt");
    EXPECT_EQ(trace.rfind("Creating fp_prt", 0), 0u) << trace;
    EXPECT_NE(trace.find("The system asked the program to end"), std::string::npos) << trace;
}
