#include "engine/ov3dx.h"
#include "shell/FolderWatch.h"
#include "shell/Inbox.h"
#include "shell/LongJob.h"
#include "shell/ModelState.h"
#include "shell/ShellEvents.h"
#include "shell/ShellState.h"
#include "support/MainFormSession.h"
#include "support/QtApp.h"
#include "support/TempHome.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <sys/stat.h>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace
{

std::array<double, 3> cameraViewPoint()
{
    std::array<double, 3> p{};
    Ov3d_GetCameraViewPoint(&p[0], &p[1], &p[2]);
    return p;
}

} // namespace

// A pipe or device named like the centre file is never opened for reading (that would block the
// program for ever); only a regular file gives a point.
TEST(InboxFilter, OnlyRegularCentreFilesAreReadAndNothingBlocks)
{
    test::TempHome home;
    const std::string fifo = home.path() + "Center3DView.tmp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string problem;
    EXPECT_FALSE(mx::shell::readCenterViewFile(fifo, problem).has_value());
    EXPECT_NE(problem.find("not a regular file"), std::string::npos) << problem;
    EXPECT_FALSE(mx::shell::readCenterViewFile("/dev/zero", problem).has_value());
    EXPECT_FALSE(mx::shell::readCenterViewFile(home.path() + "missing.tmp", problem).has_value());
    EXPECT_EQ(problem, ""); // a file that went away is no problem
    const std::string file = home.writeFile("ok.tmp", "1 2 3\n");
    EXPECT_EQ(mx::shell::readCenterViewFile(file, problem), (std::array<double, 3>{1, 2, 3}));
    // Finite but absurd coordinates are refused.
    const std::string absurd = home.writeFile("absurd.tmp", "1e308 3550000 0\n");
    EXPECT_FALSE(mx::shell::readCenterViewFile(absurd, problem).has_value());
    EXPECT_NE(problem.find("implausible"), std::string::npos) << problem;
}

// The inbox reacts once, after the centre file has had no change for the quiet gap, to the name
// of its last change; other files and renames away neither count nor start the gap again. The
// gap is measured on a clock the test sets, so no turn of the event loop can outlast it.
TEST(InboxFilter, SettlesOnTheLastChangeOfABurst)
{
    test::qtApp();
    std::int64_t now_ms = 1000;
    std::vector<std::string> acted;
    mx::shell::InboxSettler settler(
        nullptr, [&](const std::string& name) { acted.push_back(name); }, 200, [&] { return now_ms; });
    struct Change
    {
        std::int64_t at_ms;
        const char* name;
        unsigned action;
    };
    const Change burst[] = {
        {1000, "Center3DView.tmp", 1}, {1150, "Center3DView.tmp", 3},
        {1300, "notes.txt", 3},        {1300, "CENTER3DVIEW.TMP", 3}, // the last change of the centre file
        {1450, "Center3DView.tss", 3}, {1450, "Center3DView.tmp", 4},
    };
    for (const Change& c : burst)
    {
        now_ms = c.at_ms;
        settler.settle(); // within the gap of the change before
        settler.change(c.name, c.action);
    }
    now_ms = 1499;
    settler.settle();
    EXPECT_TRUE(acted.empty());
    EXPECT_TRUE(settler.pending());
    now_ms = 1500; // the whole gap after the last change of the centre file
    settler.settle();
    EXPECT_EQ(acted, std::vector<std::string>{"CENTER3DVIEW.TMP"});
    EXPECT_FALSE(settler.pending());
    settler.settle();
    EXPECT_EQ(acted.size(), 1u);

    // The settler's own timer asks as well: once the clock has passed the gap, the change is acted on.
    settler.change("Center3DView.tmp", 3);
    now_ms += 200;
    EXPECT_TRUE(test::waitUntil([&] { return acted.size() == 2u; }));
    EXPECT_FALSE(settler.pending());
}

TEST(InboxFilter, GapIsMeasuredFromThePreviousChangeHandledOrNot)
{
    struct Step
    {
        std::int64_t now_ms;
        bool passes;
    };
    const Step steps[] = {
        {1000, true},  // the first change after the start value 0
        {1050, false}, // 50 ms later
        {1120, false}, // 70 ms after the ignored one: a steady burst stays ignored
        {1300, true},  // 180 ms later
        {1399, false}, // 99 ms
        {1499, true},  // exactly 100 ms
    };
    std::int64_t lastTick = 0;
    for (const Step& s : steps)
    {
        SCOPED_TRACE(s.now_ms);
        EXPECT_EQ(mx::shell::passesInboxGap(lastTick, s.now_ms), s.passes);
        EXPECT_EQ(lastTick, s.now_ms);
    }
    EXPECT_GT(mx::shell::inboxClock_ms(), mx::shell::kInboxQuietGap_ms); // first change always counts
}

TEST(InboxFilter, OnlyTheCentreFileOutsideRenames)
{
    struct Case
    {
        const char* name;
        unsigned action;
        bool centres;
    };
    const Case cases[] = {
        {"Center3DView.tmp", 1, true},  // added
        {"Center3DView.tmp", 3, true},  // modified
        {"Center3DView.tmp", 2, true},  // removed: the read then finds no file
        {"CENTER3DVIEW.TMP", 3, true},  // any letter case
        {"Center3DView.tmp", 7, true},  // unknown codes go on
        {"Center3DView.tmp", 4, false}, // old name of a rename: the file went away
        {"Center3DView.tmp", 5, true},  // renamed into place, as careful writers do
        {"Center3DView.tss", 3, false},      {"notes.TSS", 1, false}, {"Zelto.tmp", 1, false},
        {"Center3DView.tmp.part", 3, false}, {"", 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " / " + std::to_string(c.action));
        EXPECT_EQ(mx::shell::isCenterViewChange(c.name, c.action), c.centres);
    }
}

TEST(InboxFilter, CentreFileFirstLineNeedsThreeNumbers)
{
    struct Case
    {
        const char* content;
        bool valid;
        double x, y, z;
    };
    const Case cases[] = {
        {"1000.5 2000.25 30\n", true, 1000.5, 2000.25, 30},
        {"1000.5\t2000.25   30 and a remark\nnext line", true, 1000.5, 2000.25, 30},
        {"  +1 -2e1 3.5", true, 1, -20, 3.5}, // no line end
        {"1 2 3m", true, 1, 2, 3},
        {"1,2,3\n", false, 0, 0, 0},  // commas do not separate numbers here
        {"1 2\n3\n", false, 0, 0, 0}, // only the first line counts
        {"\n1 2 3\n", false, 0, 0, 0},
        {"", false, 0, 0, 0},
        {"X 1 Y 2 Z 3\n", false, 0, 0, 0},
        {"nan 1 2\n", false, 0, 0, 0},
        {"1 inf 2\n", false, 0, 0, 0},
        {"1 2 -\n", false, 0, 0, 0},
    };
    test::TempHome home;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.content);
        const std::string path = home.writeFile("Center3DView.tmp", c.content);
        std::FILE* file = std::fopen(path.c_str(), "r");
        ASSERT_NE(file, nullptr);
        const auto point = mx::shell::readCenterViewPoint(file);
        std::fclose(file);
        ASSERT_EQ(point.has_value(), c.valid);
        if (point)
        {
            EXPECT_EQ((*point)[0], c.x);
            EXPECT_EQ((*point)[1], c.y);
            EXPECT_EQ((*point)[2], c.z);
        }
    }
    EXPECT_FALSE(mx::shell::readCenterViewPoint(nullptr).has_value()); // missing file
}

TEST(FolderWatch, ReportsEntriesOfTheFolderWithTheirActions)
{
    test::qtApp();
    test::TempHome home;
    const std::string folder = home.makeFolder("inbox");
    home.makeFolder("inbox/sub");
    std::vector<std::pair<std::string, unsigned>> seen;
    TFolderWatchObjectEx watcher;
    watcher.FOnChangeFile = [&seen](QObject* Sender)
    {
        const auto* w = static_cast<TFolderWatchObjectEx*>(Sender);
        seen.emplace_back(w->ResultFileName(), w->ResultAction());
    };
    watcher.SetPathToMonitor(folder);
    watcher.SetPathToMonitor(home.path()); // later paths do not move the running watch
    ASSERT_TRUE(test::waitUntil([&] { return watcher.Thread().ReadActive(); }));

    home.writeFile("inbox/sub/deep.txt", "not watched");
    home.writeFile("inbox/a.txt", "1");
    fs::rename(folder + "a.txt", folder + "b.txt");
    fs::remove(folder + "b.txt");
    home.writeFile("beside.txt", "not watched");
    // The rename's new name may come before its delete: wait for the delete, the last change.
    ASSERT_TRUE(test::waitUntil(
        [&] { return !seen.empty() && seen.back() == std::pair<std::string, unsigned>("b.txt", 2); }));

    const std::vector<std::pair<std::string, unsigned>> expected = {
        {"a.txt", 1}, {"a.txt", 4}, {"b.txt", 5}, {"b.txt", 2}};
    std::vector<std::pair<std::string, unsigned>> names;
    for (const auto& change : seen)
    {
        EXPECT_NE(change.first, "deep.txt");
        EXPECT_NE(change.first, "beside.txt");
        if (change.second != 3) // writes add modifications in between
            names.push_back(change);
    }
    EXPECT_EQ(names, expected);
    EXPECT_EQ(watcher.Thread().ErrorText(), "");
}

TEST(FolderWatch, StopsWhileAHandOverWaitsAndReportsStartErrors)
{
    test::qtApp();
    test::TempHome home;
    bool called = false;
    {
        TFolderWatchObjectEx watcher;
        watcher.FOnChangeFile = [&called](QObject*) { called = true; };
        watcher.SetPathToMonitor(home.path());
        ASSERT_TRUE(test::waitUntil([&] { return watcher.Thread().ReadActive(); }));
        home.writeFile("x.txt", "1");
        // The worker now waits for a hand-over that this thread never runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } // must return rather than wait for ever
    test::processEvents(20);
    EXPECT_FALSE(called);

    TFolderWatchObjectEx neverStarted; // destroyed without a path: nothing to stop

    TFolderWatchObjectEx missing;
    missing.SetPathToMonitor(home.path() + "no such folder/");
    TFolderWatchObjectEx empty;
    empty.SetPathToMonitor("");
    ASSERT_TRUE(
        test::waitUntil([&] { return missing.Thread().isFinished() && empty.Thread().isFinished(); }));
    EXPECT_EQ(missing.Thread().ErrorText(), "TDirectoryThreadEx::Execute: INVALID_HANDLE_VALUE");
    EXPECT_EQ(empty.Thread().ErrorText(), "TDirectoryThreadEx::Execute: empty path");
}

class FolderInbox : public ::testing::Test
{
protected:
    // Changes made before the watcher's thread watches the folder would go unseen.
    void SetUp() override
    {
        ASSERT_TRUE(test::waitUntil(
            [] { return FolderWatchObjectEx && FolderWatchObjectEx->Thread().ReadActive(); }));
    }
    void TearDown() override { mx::shell::resetModelState(); }

    // True once the trace file holds text.
    static bool traced(const std::string& text)
    {
        return test::readFile(LogFile).find(text) != std::string::npos;
    }

    // Waits until the watcher has handed over a change of name, and every change before it has
    // been settled (acted on or found to ask for nothing).
    static bool settledUpTo(const std::string& name)
    {
        const auto* settler = FolderWatchObjectEx->findChild<mx::shell::InboxSettler*>("InboxSettler");
        return settler &&
               test::waitUntil(
                   [&] { return FolderWatchObjectEx->ResultFileName() == name && !settler->pending(); });
    }

    void writeInbox(const std::string& name, const std::string& content)
    {
        std::FILE* f = std::fopen((MONITOREDFOLDER + name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(content.c_str(), f);
        std::fclose(f);
    }

    test::MainFormSession m_session;
};

// Writers as they are: one that pauses between opening and writing, one that writes a burst of
// points, a pipe left in the inbox, and an inbox folder that is removed and made again.
TEST_F(FolderInbox, SlowWritersBurstsPipesAndARemadeFolder)
{
    ASSERT_NE(dllOpen, 0);
    Ov3d_SetCameraViewPoint(7, 7, 7);
    const std::string centre = MONITOREDFOLDER + "Center3DView.tmp";

    // Opened (and so created) first, written a while later.
    {
        std::FILE* f = std::fopen(centre.c_str(), "w");
        ASSERT_NE(f, nullptr);
        test::processEvents(50); // the empty file is seen meanwhile
        std::fputs("1 2 3\n", f);
        std::fclose(f);
    }
    ASSERT_TRUE(test::waitUntil([] { return cameraViewPoint() == std::array<double, 3>{1, 2, 3}; }));

    // A burst ends on its last point.
    for (int i = 1; i <= 8; ++i)
    {
        writeInbox("Center3DView.tmp", std::to_string(10 * i) + " 0 0\n");
        test::processEvents(30);
    }
    ASSERT_TRUE(test::waitUntil([] { return cameraViewPoint() == std::array<double, 3>{80, 0, 0}; }));

    // A pipe of that name: the program goes on (it would block for ever opening it).
    fs::remove(centre);
    ASSERT_EQ(::mkfifo(centre.c_str(), 0600), 0);
    ASSERT_TRUE(test::waitUntil([] { return traced("Center3DView.tmp is not a regular file"); }));
    fs::remove(centre);
    writeInbox("Center3DView.tmp", "5 5 5\n");
    ASSERT_TRUE(test::waitUntil([] { return cameraViewPoint() == std::array<double, 3>{5, 5, 5}; }));

    // The inbox folder removed and made again: still watched.
    fs::remove_all(MONITOREDFOLDER);
    test::processEvents(100);
    fs::create_directories(MONITOREDFOLDER);
    writeInbox("Center3DView.tmp", "6 6 6\n");
    EXPECT_TRUE(test::waitUntil([] { return cameraViewPoint() == std::array<double, 3>{6, 6, 6}; }));
}

TEST_F(FolderInbox, CentreFileCentresTheCameraOnThePointMinusTheShift)
{
    ASSERT_NE(dllOpen, 0);
    OriginalobjectCenter[0] = 1000;
    OriginalobjectCenter[1] = 1500;
    Offset[1] = 500; // the shift is centre plus offset: (1000, 2000, 0)
    Ov3d_SetCameraViewPoint(7, 7, 7);
    const std::array<double, 3> start = {7, 7, 7};

    // A file written under another name and renamed into place is taken.
    writeInbox("upload.part", "1000.5 2000.25 30\n");
    fs::rename(MONITOREDFOLDER + "upload.part", MONITOREDFOLDER + "other.tmp");
    fs::rename(MONITOREDFOLDER + "other.tmp", MONITOREDFOLDER + "Center3DView.tmp");
    ASSERT_TRUE(test::waitUntil([&] { return cameraViewPoint() != start; }));
    const auto p = cameraViewPoint();
    EXPECT_NEAR(p[0], 0.5, 1e-9); // exact differences of short decimals
    EXPECT_NEAR(p[1], 0.25, 1e-9);
    EXPECT_NEAR(p[2], 30.0, 1e-9);

    // A malformed first line changes nothing; neither does a ".tss" file.
    writeInbox("Center3DView.tmp", "1000.5; 2000.25; 30\n");
    writeInbox("Center3DView.tss", "1001 2001 31\n");
    ASSERT_TRUE(settledUpTo("Center3DView.tss"));
    EXPECT_EQ(cameraViewPoint(), p);

    // Written again later, in capital letters: the view moves again.
    writeInbox("CENTER3DVIEW.TMP", "1010 2020 5 from Planora\n");
    EXPECT_TRUE(test::waitUntil([] { return cameraViewPoint() == std::array<double, 3>{10, 20, 5}; }));
}

// A centre request and the camera's own turning used to move the view under a long job (a video's
// frames jumped, the report's picture changed). Both wait while it runs: the view stays as the
// job took it, the request is applied once the job has ended, and the turning goes on.
TEST_F(FolderInbox, CentreRequestAndTurningWaitForARunningJob)
{
    ASSERT_NE(dllOpen, 0);
    Ov3d_SetCameraViewPoint(7, 7, 7);
    double tilt = 0, roll = 0, azimuth = 0;
    Ov3d_GetCameraAngles(&tilt, &roll, &azimuth);
    const double startAzimuth = azimuth;
    Ov3d_Camera_Rotate_Set_Speed(2.0);
    const std::string held = "Inbox: Center3DView.tmp waits until \"Frames\" has ended";
    std::atomic<bool> requestHeld{false};
    bool asked = false;
    mx::shell::shellEvents().jobProgress.join("test",
                                              [&](const std::string&, int)
                                              {
                                                  if (!asked)
                                                      writeInbox("Center3DView.tmp", "1 2 3\n");
                                                  asked = true;
                                                  requestHeld = traced(held);
                                              });
    std::array<double, 3> pointInJob{};
    double azimuthInJob = 0;
    std::string error;
    const mx::shell::JobEnd end = mx::shell::runLongJob(
        {.title = "Frames"},
        [&](mx::shell::JobControl& job)
        {
            // Until the inbox holds the request back, and long enough for turning steps of the
            // camera (the hang limit only ends a job that would never end).
            const auto start = std::chrono::steady_clock::now();
            const auto since = [&] { return std::chrono::steady_clock::now() - start; };
            while ((!requestHeld || since() < std::chrono::milliseconds(500)) &&
                   since() < std::chrono::milliseconds(test::kHangLimit_ms))
            {
                job.progress(50);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            return true;
        },
        [&]
        {
            pointInJob = cameraViewPoint();
            Ov3d_GetCameraAngles(&tilt, &roll, &azimuthInJob);
        },
        error);
    mx::shell::shellEvents().jobProgress.leave("test");
    ASSERT_EQ(end, mx::shell::JobEnd::Done) << error;
    EXPECT_EQ(pointInJob, (std::array<double, 3>{7, 7, 7}));
    EXPECT_EQ(azimuthInJob, startAzimuth);
    EXPECT_TRUE(test::waitUntil([] { return cameraViewPoint() == std::array<double, 3>{1, 2, 3}; }));
    EXPECT_TRUE(test::waitUntil(
        [&]
        {
            Ov3d_GetCameraAngles(&tilt, &roll, &azimuth);
            return azimuth != startAzimuth;
        }));
    Ov3d_Camera_Rotate_Set_Speed(0.0);
    EXPECT_TRUE(traced(held));
}
