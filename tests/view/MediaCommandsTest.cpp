// "Save Scene", "Create video" and "Create panorama" through the assembled program on the house.
#include "ViewSession.h"

#include "engine/Engine.h"
#include "imaging/Dib.h"
#include "platform/Process.h"
#include "support/Fixtures.h"
#include "shell/LongJob.h"
#include "shell/ShellEvents.h"
#include "view/NavigationState.h"
#include "view/Panoramas.h"
#include "support/EngineReadings.h"

#include <QAction>
#include <QApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace
{

class MediaCommands : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string folder = view.home() + "model/";
        fs::create_directories(folder + "Screenshots");
        SCREENSHOTSFOLDER = folder + "Screenshots/";
        GlobalModelFileName = test::writeHouseObj(folder);
        ASSERT_NE(Ov3d_Read(OV3D_READ_OBJ, GlobalModelFileName.c_str(), 1.0), 0);
        Ov3d_RotateObjectX_90Minus();
        Ov3d_SetObject_XYZCenter();
        // A small window: the pictures made at several times its size stay quick.
        view.form().showNormal();
        view.form().resize(520, 420);
        QApplication::processEvents();
        view.form().FullViewBtnClick(nullptr);
        mx::platform::setDocumentOpener(
            [this](const std::string& what)
            {
                opened.push_back(what);
                return true;
            });
    }
    void TearDown() override
    {
        mx::platform::setDocumentOpener(nullptr);
        activeCameraID = 0;
        SCREENSHOTSFOLDER.clear();
    }

    // The roaming camera "R1", active, 20 m west of the house looking east.
    void useRoamingCamera()
    {
        std::strcpy(roamingCameraName, "R1");
        Ov3d_Add_Roaming_Camera(roamingCameraName);
        std::strcpy(activeCameraName, roamingCameraName);
        activeCameraID = 1;
        Ov3d_Switch_OGL_Camera(activeCameraName);
        double eye[3] = {-20, 0, 2}, target[3] = {0, 0, 2};
        Ov3d_Set_Roaming_Data(roamingCameraName, eye, target, &roaming_Up_Rotation, &roaming_FieldOfView);
    }

    test::ViewSession view;
    std::vector<std::string> opened;
};

} // namespace

TEST_F(MediaCommands, SaveSceneWritesSixTimesTheViewAndOpensIt)
{
    const std::string picture = SCREENSHOTSFOLDER + "scene.jpg";
    test::expectSaveFile("Define the output file", picture);
    view.form().SaveSceneBtn->click();
    const QSize size = QImageReader(QString::fromStdString(picture)).size();
    EXPECT_EQ(size.width(), 6 * view.form().ViewPanel->width());
    EXPECT_EQ(size.height(), 6 * view.form().ViewPanel->height());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], picture);
    const std::string proposed = mx::platform::scriptedDialogLog().back().text;
    EXPECT_NE(proposed.find("_SC.jpg"), std::string::npos) << proposed;

    // A picture the engine cannot write (a type it does not make) is said, and no viewer is
    // opened on a missing file.
    test::expectSaveFile("Define the output file", SCREENSHOTSFOLDER + "scene.gif");
    test::expectMessageBox("The picture could not be made", test::kIdOk);
    view.form().SaveSceneBtn->click();
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_FALSE(fs::exists(SCREENSHOTSFOLDER + "scene.gif"));

    // The view panel as shown, cut to multiples of 4 pixels.
    const QImage shown = view.form().GetBmp();
    EXPECT_EQ(shown.width(), view.form().ViewPanel->width() / 4 * 4);
    EXPECT_EQ(shown.height(), view.form().ViewPanel->height() / 4 * 4);
}

TEST_F(MediaCommands, VideoTurnsAroundAndEncodesWithFfmpeg)
{
    const std::string video = SCREENSHOTSFOLDER + "turn.mp4";
    test::expectInput("Video creation", "0.2");
    test::expectMessageBox("Full HD?", test::kIdNo);
    test::expectSaveFile("Define the output file.", video);
    view.form().Createvideo1->trigger();
    ASSERT_TRUE(fs::exists(video));
    EXPECT_GT(fs::file_size(video), 0u);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], video);
    EXPECT_EQ(AVIframe, 5);
    // The record of the encoder's run stays in the frames folder; the frames (811 MB for 6 s at
    // full size) used to stay there too, and go once the video holds them.
    const std::string batch = test::readFile(ImagesFolder + "MakeVideo.BAT");
    EXPECT_NE(batch.find("-i Image-%%05d.bmp -vcodec libx264"), std::string::npos) << batch;
    EXPECT_EQ(batch.substr(batch.size() - 4), "  \r\n");
    EXPECT_FALSE(fs::exists(ImagesFolder + "Image-00000.bmp"));
    EXPECT_FALSE(fs::exists(ImagesFolder + "Image-00004.bmp"));
    EXPECT_TRUE(test::statusStripShows("Video: " + video));

    // A duration of 0 makes nothing and says so.
    test::expectInput("Video creation", "0");
    test::expectMessageBox("no video", test::kIdOk);
    view.form().Createvideo1->trigger();
    EXPECT_EQ(opened.size(), 1u);
}

// On a full disk the encoder says so and still ends with 0, leaving a video cut short: that is no
// video, the user is told why, and neither the broken file nor a player is left.
TEST_F(MediaCommands, FullDiskFailsTheVideoThoughTheEncoderEndsWithZero)
{
    const std::string bin = view.home() + "bin/";
    fs::create_directories(bin);
    {
        std::ofstream script(bin + "ffmpeg");
        script << "#!/bin/sh\n"
                  "for last; do :; done\n"
                  "printf '\\000\\000\\000\\030ftypisom\\000\\000\\002\\000isomiso2"
                  "\\000\\000\\020\\000mdat' > \"$last\"\n"
                  "echo 'Error writing trailer of out.mp4: No space left on device' >&2\n"
                  "exit 0\n";
    }
    fs::permissions(bin + "ffmpeg", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.substr(0, bin.size() - 1) + ":" + path).c_str(), 1);
    const std::string video = SCREENSHOTSFOLDER + "full.mp4";
    test::expectInput("Video creation", "0.2");
    test::expectMessageBox("Full HD?", test::kIdNo);
    test::expectSaveFile("Define the output file.", video);
    test::expectMessageBox("The video was not made whole: the disk is full (No space left on device)",
                           test::kIdOk);
    view.form().Createvideo1->trigger();
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_FALSE(fs::exists(video));
    EXPECT_TRUE(opened.empty());
}

// Esc during the frames stops them: the video is made of the frames so far, and the progress
// box counted them.
TEST_F(MediaCommands, EscapeStopsTheFramesAndTheVideoKeepsThoseMade)
{
    const std::string video = SCREENSHOTSFOLDER + "stopped.mp4";
    test::expectInput("Video creation", "4");
    test::expectMessageBox("Full HD?", test::kIdNo);
    test::expectSaveFile("Define the output file.", video);
    std::vector<int> reports;
    mx::shell::shellEvents().jobProgress.join(
        "test",
        [&](const std::string& title, int percent)
        {
            if (title != "Making the video frames")
                return;
            reports.push_back(percent);
            if (reports.size() == 3) // seen on the next turn
                QCoreApplication::postEvent(&view.form(),
                                            new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        });
    view.form().Createvideo1->trigger();
    mx::shell::shellEvents().jobProgress.leave("test");
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports[0], 1); // 1 of 100 frames
    EXPECT_GE(AVIframe, 3);
    EXPECT_LT(AVIframe, 20) << "4 s are 100 frames; Esc stopped them early";
    EXPECT_FALSE(fs::exists(ImagesFolder + "Image-00099.bmp"));
    ASSERT_TRUE(fs::exists(video));
    EXPECT_GT(fs::file_size(video), 0u);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], video);
    EXPECT_FALSE(mx::shell::longJobRunning());
}

// Without a video the frames are the only result: they stay, and the message says where, with
// the encoder's recorded command line beside them.
TEST_F(MediaCommands, VideoThatCannotBeWrittenKeepsItsFramesAndSaysWhere)
{
    // An encoder that fails, found first on the PATH.
    const std::string tools = view.home() + "tools/";
    fs::create_directories(tools);
    std::ofstream(tools + "ffmpeg") << "#!/bin/sh\necho 'No space left on device' >&2\nexit 1\n";
    fs::permissions(tools + "ffmpeg", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (tools + ":" + path).c_str(), 1);
    test::expectInput("Video creation", "0.2");
    test::expectMessageBox("Full HD?", test::kIdNo);
    test::expectSaveFile("Define the output file.", SCREENSHOTSFOLDER + "turn.mp4");
    test::expectMessageBox("The frames are kept in " + ImagesFolder + " (MakeVideo.BAT", test::kIdOk);
    view.form().Createvideo1->trigger();
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(fs::exists(ImagesFolder + "Image-00004.bmp"));
}

// The encoder writes by name: a Screenshots folder swapped for a link to the user's own videos
// while it runs (here by the encoder itself) once had it replace the user's video of the same
// name. The video is made in the program's own staging folder and moved in through the checked
// folder, which refuses the link.
TEST_F(MediaCommands, ScreenshotsSwappedForALinkWhileEncodingLeaveTheUsersVideoAlone)
{
    std::string error;
    ASSERT_TRUE(mx::shell::setModelFolders(GlobalModelFileName, error)) << error; // as the open does
    const std::string shots = SCREENSHOTSFOLDER.substr(0, SCREENSHOTSFOLDER.size() - 1);
    const std::string videos = view.home() + "Videos";
    fs::create_directories(videos);
    std::ofstream(videos + "/t.mp4") << "the user's own video";
    const std::string tools = view.home() + "tools/";
    fs::create_directories(tools);
    std::ofstream(tools + "ffmpeg")
        << "#!/bin/sh\nfor last; do :; done\n"
           "mv '"
        << shots << "' '" << shots << ".real' && ln -s '" << videos << "' '" << shots
        << "'\n"
           "printf '\\000\\000\\000\\010moov\\000\\000\\000\\010mdat' > \"$last\"\n"
           "exit 0\n";
    fs::permissions(tools + "ffmpeg", fs::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (tools + ":" + path).c_str(), 1);
    test::expectInput("Video creation", "0.2");
    test::expectMessageBox("Full HD?", test::kIdNo);
    test::expectSaveFile("Define the output file.", SCREENSHOTSFOLDER + "t.mp4");
    test::expectMessageBox("The video could not be put in place", test::kIdOk);
    view.form().Createvideo1->trigger();
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(test::readFile(videos + "/t.mp4"), "the user's own video");
    EXPECT_EQ(std::distance(fs::directory_iterator(videos), fs::directory_iterator()), 1);
    EXPECT_TRUE(opened.empty());
    if (fs::is_symlink(shots))
    {
        fs::remove(shots);
        fs::rename(shots + ".real", shots);
    }
}

// A video named as another kind of file (".m3u8": a playlist with its segments) was made, called
// broken because it is no MP4, and its playlist removed with its segment left behind. Only the
// offered kinds are made; another name is refused before any frame.
TEST_F(MediaCommands, VideoOfAKindNotOfferedIsRefusedBeforeAnyFrame)
{
    AVIframe = 0;
    test::expectInput("Video creation", "0.2");
    test::expectMessageBox("Full HD?", test::kIdNo);
    test::expectSaveFile("Define the output file.", SCREENSHOTSFOLDER + "t.m3u8");
    test::expectMessageBox("A video is made as an MP4, WMV or AVI file", test::kIdOk);
    view.form().Createvideo1->trigger();
    EXPECT_EQ(AVIframe, 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(SCREENSHOTSFOLDER), fs::directory_iterator()), 0);
    EXPECT_TRUE(opened.empty());
}

// A frame the engine cannot write says why, not only which frame.
TEST_F(MediaCommands, FrameThatCannotBeWrittenSaysWhy)
{
    bool blocked = false;
    mx::shell::shellEvents().jobProgress.join("test",
                                              [&](const std::string& title, int)
                                              {
                                                  if (title != "Making the video frames" || blocked)
                                                      return;
                                                  // A folder where the fourth frame goes.
                                                  fs::create_directories(ImagesFolder + "Image-00003.bmp");
                                                  blocked = true;
                                              });
    test::expectInput("Video creation", "0.2");
    test::expectMessageBox("Full HD?", test::kIdNo);
    test::expectSaveFile("Define the output file.", SCREENSHOTSFOLDER + "turn.mp4");
    test::expectMessageBox("The frame could not be written:\n" + ImagesFolder + "Image-00003.bmp\n",
                           test::kIdOk);
    view.form().Createvideo1->trigger();
    mx::shell::shellEvents().jobProgress.leave("test");
    const auto& asked = mx::platform::scriptedDialogLog();
    ASSERT_FALSE(asked.empty());
    const std::string said = asked.back().text;
    EXPECT_NE(said.find("Is a directory"), std::string::npos) << said;
    EXPECT_TRUE(opened.empty());
}

// Where the row the strip is measured on sees no mesh, each strip was a whole frame: twelve
// overlapping frames made a picture of hundreds of megabytes. The strip then spans the step as
// the roaming camera's field of view gives it; the frames go once the panorama is written, and
// the north arrow follows the turned camera.
TEST_F(MediaCommands, PanoramaLookingAtTheSkyTakesItsStripsFromTheFieldOfView)
{
    std::strcpy(roamingCameraName, "R1");
    Ov3d_Add_Roaming_Camera(roamingCameraName);
    std::strcpy(activeCameraName, roamingCameraName);
    activeCameraID = 1;
    Ov3d_Switch_OGL_Camera(activeCameraName);
    double eye[3] = {-20, 0, 2}, target[3] = {-20, 1, 40}; // looking north, steeply up
    roaming_FieldOfView = 60;
    Ov3d_Set_Roaming_Data(roamingCameraName, eye, target, &roaming_Up_Rotation, &roaming_FieldOfView);
    NORTHARROW = view.home() + "north.png";
    ASSERT_TRUE(QImage(8, 8, QImage::Format_RGB32).save(QString::fromStdString(NORTHARROW)));
    const int w = view.form().ViewPanel->width(), h = view.form().ViewPanel->height();
    const int half = mx::view::stripHalfWidthFromFieldOfView(30, 60, w, h);
    ASSERT_LT(half, w / 4);

    view.form().Createpanorama1->trigger();
    ASSERT_EQ(opened.size(), 1u);
    TDibImage panorama;
    ASSERT_TRUE(panorama.LoadFromFile(opened[0]));
    EXPECT_EQ(panorama.GetWidth(), 12 * (2 * half * 3 + 1));
    EXPECT_TRUE(test::statusStripShows("Panorama: " + opened[0]));
    EXPECT_FALSE(fs::exists(PanoramaFolder)) << "the frames and strips stay in " << PanoramaFolder;
    // Eleven turns of 30 degrees from north: the camera looks at 330 degrees, and so does the arrow.
    const auto* arrow = mx::engine::instance().viewState().findDecal("NothrArrow");
    ASSERT_NE(arrow, nullptr);
    EXPECT_NEAR(arrow->rotation_deg, -330.0, 0.01);
    NORTHARROW.clear();
}

TEST_F(MediaCommands, PanoramaNeedsTheRoamingCameraAndLandsInScreenshots)
{
    test::expectMessageBox("Panorama can be created only in roaming mode", test::kIdOk);
    view.form().Createpanorama1->trigger();
    EXPECT_TRUE(opened.empty());

    useRoamingCamera();
    view.form().Createpanorama1->trigger();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(fs::path(opened[0]).parent_path().string() + "/", SCREENSHOTSFOLDER);
    EXPECT_NE(opened[0].find("_Panorama.BMP"), std::string::npos);
    TDibImage panorama;
    ASSERT_TRUE(panorama.LoadFromFile(opened[0]));
    EXPECT_EQ(panorama.GetWidth() % 12, 0);
}

// A frames folder ("Temp" of the work folder, "PanFOV_" for panoramas) that is a link used to have
// the folder it points to emptied when a video or a panorama began. The link is removed and the
// command makes a folder of its own there; what the link pointed to stays as it was.
TEST_F(MediaCommands, LinkedFramesFoldersAreNeverEmptiedThroughTheLink)
{
    const std::string outside = view.home() + "outside/";
    fs::create_directories(outside + "sub");
    std::ofstream(outside + "precious.txt") << "precious";
    std::ofstream(outside + "sub/deep.txt") << "deep";
    const auto plantLink = [&](const std::string& folder)
    {
        const std::string named = folder.substr(0, folder.size() - 1);
        fs::remove_all(named);
        fs::create_directory_symlink(outside, named);
    };
    const auto expectOwnFolderAndOutsideUntouched = [&](const std::string& folder)
    {
        EXPECT_FALSE(fs::is_symlink(folder.substr(0, folder.size() - 1)));
        // The panorama's folder goes with its frames once the panorama holds them.
        EXPECT_TRUE(fs::is_directory(folder) || !fs::exists(folder));
        EXPECT_EQ(test::readFile(outside + "precious.txt"), "precious");
        EXPECT_EQ(test::readFile(outside + "sub/deep.txt"), "deep");
        EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 2);
    };

    plantLink(ImagesFolder);
    test::expectInput("Video creation", "0.2");
    test::expectMessageBox("Full HD?", test::kIdNo);
    test::expectSaveFile("Define the output file.", SCREENSHOTSFOLDER + "turn.mp4");
    view.form().Createvideo1->trigger();
    EXPECT_GT(fs::file_size(SCREENSHOTSFOLDER + "turn.mp4"), 0u);
    expectOwnFolderAndOutsideUntouched(ImagesFolder);

    useRoamingCamera();
    const std::string panoramaFolder = mx::view::panoramaWorkFolder(KORVEL_T, roaming_FieldOfView);
    plantLink(panoramaFolder);
    view.form().Createpanorama1->trigger();
    ASSERT_EQ(opened.size(), 2u);
    expectOwnFolderAndOutsideUntouched(panoramaFolder);
}
