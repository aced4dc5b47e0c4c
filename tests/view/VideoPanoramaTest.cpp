// Screenshots, video frames and their encoding, and panoramas from the roaming observer.
#include "ViewSession.h"

#include "imaging/Dib.h"
#include "platform/Process.h"
#include "support/Fixtures.h"
#include "support/TempHome.h"
#include "view/NavigationState.h"
#include "view/Panoramas.h"
#include "view/Screenshots.h"
#include "view/Videos.h"

#include <QApplication>
#include <QOpenGLWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>

namespace fs = std::filesystem;

namespace
{

// The video stream's codec as ffprobe reads it; empty when it cannot be read.
std::string codecOf(const std::string& video)
{
    // Only the first video stream is asked for, and the output holds lines such as
    // codec_name=h264, so callers search for that text instead of comparing the whole output.
    const auto run = mx::platform::runProgram("ffprobe", {"-v", "error", "-select_streams", "v:0",
                                                          "-show_entries", "stream=codec_name,nb_frames",
                                                          "-of", "default=noprint_wrappers=1", video});
    return run.exitCode == 0 ? run.output : std::string();
}

// The assertions in here leave only this helper, not the test that called it. The green value of
// each pixel is its column modulo 256, which lets a test tell from which column a cropped picture
// starts.
void writeBmp(const std::string& path, int width, int height, uint8_t shade)
{
    TDibImage image;
    ASSERT_TRUE(image.NewDIB(static_cast<uint32_t>(width), height, 24, BI_RGB, 0, 0, false, nullptr));
    for (int y = 0; y < height; ++y)
    {
        auto* row = reinterpret_cast<TRGB*>(image.GetScanline(y));
        for (int x = 0; x < width; ++x)
            row[x] = TRGB{shade, uint8_t(x % 256), 0};
    }
    ASSERT_TRUE(image.SaveToFile(path));
}

} // namespace

TEST(Screenshots, NamesAndSizes)
{
    const QDateTime when(QDate(2024, 3, 5), QTime(14, 7, 9));
    const double point[3] = {512000.4, 5812000.6, 101.25};
    // Coordinates are rounded to whole units (5812000.6 becomes 5812001), the height keeps one
    // decimal, and the heading -90 is written as 270 while the pitch keeps its sign.
    EXPECT_EQ(mx::view::screenshotName("/m/Screenshots/", when, point, 123.4, -90, -30),
              "/m/Screenshots/05-03-2024_14-07-09 512000 5812001 101.2 D 123 Az 270 Pitch -30_SC.jpg");
    // Rounding comes after the heading is brought into the circle, so 359.6 is written as 360 and
    // not as 0.
    EXPECT_NE(mx::view::screenshotName("", when, point, 1, 359.6, 0).find("Az 360 "), std::string::npos);
    int w = 0, h = 0;
    // A small view is enlarged with its proportions kept, here six times in both directions.
    mx::view::screenshotSize(100, 50, w, h);
    EXPECT_EQ(w, 600);
    EXPECT_EQ(h, 300);
    // The size is cut down, never up: 635 x 402 becomes 632 x 400, both divisible by 8.
    mx::view::viewBitmapSize(635, 402, w, h);
    EXPECT_EQ(w, 632);
    EXPECT_EQ(h, 400);

    EXPECT_EQ(mx::view::proposedVideoName(18, 1080, when), "18s_1080_05-03-2024_14-07-09_SC.mp4");
    // Without the full-size choice the frame is two fifths of the view, 1001 to 400 and 601 to
    // 240. With it, only the odd pixel is dropped. Both results are even, which the yuv420p format
    // of the encoder needs.
    mx::view::videoFrameSize(1001, 601, false, w, h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 240);
    mx::view::videoFrameSize(1001, 601, true, w, h);
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 600);
    // At 25 frames a second 18 seconds make 450 frames.
    EXPECT_EQ(mx::view::videoFrameCount(18), 450);
    EXPECT_EQ(mx::view::videoFrameCount(0), 0);
    // The five-digit padding has to match the Image-%05d.bmp pattern by which the encoder finds
    // the frames.
    EXPECT_EQ(mx::view::videoFrameName("/t/", 7), "/t/Image-00007.bmp");
}

TEST(Videos, BatchRecordAndCodecFollowTheFileType)
{
    // The percent sign is doubled because a batch file would otherwise take it as the start of a
    // parameter. The program and the video are quoted, so the blank in "a b.mp4" does not split
    // the name.
    EXPECT_EQ(
        mx::view::videoBatchLine("/usr/bin/ffmpeg", 25.0f, "/m/a b.mp4"),
        " \"/usr/bin/ffmpeg\" -y -framerate 25.0  -i Image-%%05d.bmp -vcodec libx264  -profile:v baseline "
        "-level 3.0 -pix_fmt yuv420p -preset slow -crf 23  -movflags faststart \"/m/a b.mp4\"");
    // The upper-case extension checks that the file type is recognised whatever its case.
    const auto avi = mx::view::encoderArguments(25.0f, "/m/v.AVI");
    EXPECT_NE(std::find(avi.begin(), avi.end(), "mpeg4"), avi.end());
    const auto wmv = mx::view::encoderArguments(25.0f, "/m/v.wmv");
    EXPECT_NE(std::find(wmv.begin(), wmv.end(), "wmv2"), wmv.end());
    EXPECT_EQ(avi.back(), "/m/v.AVI"); // one argument, whatever blanks the name holds
}

// Frames are rendered by the engine, written as numbered bitmaps, encoded by the real encoder and
// read back with ffprobe. The steps share the globals for duration, rotation step and frame
// number, so these are set before the first frame.
TEST(Videos, TurnAroundFramesEncodeIntoARealVideo)
{
    test::ViewSession view;
    const std::string folder = view.home() + "model/";
    fs::create_directories(folder);
    GlobalModelFileName = test::writeHouseObj(folder);
    ASSERT_NE(Ov3d_Read(OV3D_READ_OBJ, GlobalModelFileName.c_str(), 1.0), 0);
    Ov3d_RotateObjectX_90Minus();
    Ov3d_SetObject_XYZCenter();
    view.form().FullViewBtnClick(nullptr);

    const std::string frames = view.home() + "frames/";
    std::string error;
    ASSERT_TRUE(mx::view::renewFramesFolder(frames, error)) << error;
    AviDuration = 0.2f; // five frames
    // Five frames share the full circle, so each one turns the camera by 360 / 5 = 72 degrees.
    GlobalVideoRotationStep = 360.0 / (25 * AviDuration);
    // The frame number lives in a global and carries on from call to call, so a new video has to
    // start it at 0.
    AVIframe = 0;
    double start = 0, roll = 0, tilt = 0;
    Ov3d_GetCameraAngles(&tilt, &roll, &start);
    int made = 0;
    for (;;)
    {
        // Each call either makes one frame or reports the end. The call that returns Finished
        // leaves the loop before the count goes up, so only real frames are counted.
        const auto frame = mx::view::makeVideoFrame(0, frames, 64, 48, error);
        ASSERT_NE(frame, mx::view::VideoFrame::Failed) << error;
        if (frame == mx::view::VideoFrame::Finished)
            break;
        ++made;
    }
    EXPECT_EQ(made, 5);
    // Numbering starts at 0, so the fifth and last frame is number 4.
    EXPECT_TRUE(fs::exists(frames + "Image-00004.bmp"));
    double end = 0;
    Ov3d_GetCameraAngles(&tilt, &roll, &end);
    // The remainder folds the difference into -180 to 180, so a full turn reads as 0 whether the
    // engine reports the heading wrapped or as 360 more.
    EXPECT_NEAR(std::remainder(end - start, 360.0), 0.0, 1e-6); // once around

    const std::string encoder = mx::platform::findProgramOnPath(mx::view::kVideoEncoder);
    // The encoder has to be installed and on the path. The test fails here without it instead of
    // passing unnoticed.
    ASSERT_FALSE(encoder.empty());
    for (const char* name : {"turn.mp4", "turn.avi"})
    {
        const std::string video = folder + name;
        ASSERT_TRUE(mx::view::encodeVideo(encoder, frames, 25.0f, video, error)) << error;
        const std::string probe = codecOf(video);
        // The extension alone chooses the codec: the same frames give H.264 in the MP4 and MPEG-4
        // in the AVI.
        EXPECT_NE(probe.find(std::strcmp(name, "turn.mp4") == 0 ? "codec_name=h264" : "codec_name=mpeg4"),
                  std::string::npos)
            << probe;
    }

    // No frames: the encoder fails, its exit status is reported and no video is left.
    const std::string empty = view.home() + "empty/";
    ASSERT_TRUE(mx::view::renewFramesFolder(empty, error));
    EXPECT_FALSE(mx::view::encodeVideo(encoder, empty, 25.0f, folder + "none.mp4", error));
    EXPECT_NE(error.find("exit status"), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(folder + "none.mp4"));

    // A frame the engine cannot write stops the video with a message.
    AviDuration = 1.0f;
    // The longer duration asks for 25 frames, so one is still due and the call has to try writing
    // it instead of reporting the end.
    EXPECT_EQ(mx::view::makeVideoFrame(0, view.home() + "no/such/folder/", 64, 48, error),
              mx::view::VideoFrame::Failed);
    EXPECT_NE(error.find("could not be written"), std::string::npos);
}

// Encoders that end with 0 without a whole video: one that reports a full disk, one whose MP4
// stops inside its data and has no index. Neither counts as made, and neither file is left.
TEST(Videos, EncoderEndingWithZeroWithoutAWholeVideoFails)
{
    test::TempHome home;
    const std::string frames = home.makeFolder("frames");
    struct Case
    {
        const char* name;
        const char* errorLine;
        const char* says;
    };
    const Case cases[] = {
        {"full", "echo 'av_interleaved_write_frame(): No space left on device' >&2\n", "the disk is full"},
        {"cut", "", "the video file ends early or lacks its index"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The loop over the arguments leaves the last one, the output path, in $last. The script
        // then writes a complete 16-byte ftyp box and the header of an mdat box that announces
        // 4096 bytes but has none following, with no moov box. It ends with 0 in both cases, so
        // the exit status alone cannot reveal the failure.
        const std::string encoder = home.writeFile(
            std::string(c.name) + ".sh", std::string("#!/bin/sh\nfor last; do :; done\n"
                                                     "printf '\\000\\000\\000\\020ftypisom\\000\\000"
                                                     "\\002\\000\\000\\000\\020\\000mdat' > \"$last\"\n") +
                                             c.errorLine + "exit 0\n");
        // The script is started like a program, so its owner needs the right to execute it.
        fs::permissions(encoder, fs::perms::owner_all);
        const std::string video = home.file(std::string(c.name) + ".mp4");
        std::string error;
        EXPECT_FALSE(mx::view::encodeVideo(encoder, frames, 25.0f, video, error));
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(video));
    }
}

TEST(Panoramas, StripsAreCutAndJoined)
{
    test::TempHome home;
    const std::string frame = home.file("frame.bmp");
    writeBmp(frame, 3000, 20, 10);
    // The view 1000 wide whose heading turns by 15 degrees at column 650: N = 150, strips from
    // columns 1050 to 1950 of the 3000-pixel frames, each 901 wide.
    ASSERT_TRUE(mx::view::CropBitmap(frame, home.file("strip.bmp"), 1050, 1950));
    TDibImage strip;
    ASSERT_TRUE(strip.LoadFromFile(home.file("strip.bmp")));
    // Both end columns belong to the strip: 1950 - 1050 + 1 = 901.
    EXPECT_EQ(strip.GetWidth(), 901);
    EXPECT_EQ(strip.GetHeight(), 20);
    // The first pixel of the strip comes from column 1050, whose green value is 1050 % 256 = 26. A
    // cut that is off by one column would show here.
    EXPECT_EQ(reinterpret_cast<const TRGB*>(strip.GetScanline(0))[0].Green, 1050 % 256);

    const std::vector<std::string> strips(12, home.file("strip.bmp"));
    ASSERT_TRUE(mx::view::CropBitmaps(strips, home.file("pano.bmp")));
    TDibImage pano;
    ASSERT_TRUE(pano.LoadFromFile(home.file("pano.bmp")));
    // The strips are set side by side without overlap or gap, 12 x 901 = 10812 pixels.
    EXPECT_EQ(pano.GetWidth(), 12 * 901);

    struct Turn
    {
        double from, to, turn;
    };
    // The turn is signed and takes the short way round: from 350 to 5 the difference is -345, and
    // a full circle added gives 15. A half turn keeps its plus sign.
    for (const Turn t : {Turn{350, 5, 15}, Turn{5, 350, -15}, Turn{90, 100, 10}, Turn{0, 180, 180}})
        EXPECT_DOUBLE_EQ(mx::view::azimuthTurn(t.from, t.to), t.turn) << t.from << " -> " << t.to;
}

TEST(Panoramas, RoamingPanoramaLandsInScreenshotsAndKeepsTheLastOne)
{
    test::ViewSession view;
    const std::string folder = view.home() + "model/";
    fs::create_directories(folder);
    // A wide flat ground around the origin: every pick along the lower row meets it.
    GlobalModelFileName = folder + "ground.obj";
    // The stream is a temporary that closes at the end of the statement, so the whole file is on
    // disk before the engine reads it.
    std::ofstream(GlobalModelFileName) << "v -2000 -2000 0\nv 2000 -2000 0\nv 2000 2000 0\nv -2000 2000 0\n"
                                          "f 1 2 3\nf 1 3 4\n";
    ASSERT_NE(Ov3d_Read(OV3D_READ_OBJ, GlobalModelFileName.c_str(), 1.0), 0);
    Ov3d_RotateObjectX_90Minus();
    view.form().FullViewBtnClick(nullptr);
    // A small view: twelve frames at three times its size stay quick to render.
    view.form().showNormal();
    view.form().resize(480, 400);
    // The resize has to be processed before the panel is measured, since the request and all
    // expected sizes below rest on its width and height.
    QApplication::processEvents();
    const int w = view.form().ViewPanel->width(), h = view.form().ViewPanel->height();

    std::string error;
    mx::view::PanoramaRequest request{view.home() + "Korvel_/TMP/", folder + "Screenshots/", w, h};
    // No roaming camera is active yet, so the request is refused with a message and an empty name.
    EXPECT_TRUE(mx::view::makePanorama(request, error).empty());
    EXPECT_EQ(error, "Panorama can be created only in roaming mode");

    std::strcpy(roamingCameraName, "R1");
    Ov3d_Add_Roaming_Camera(roamingCameraName);
    std::strcpy(activeCameraName, roamingCameraName);
    activeCameraID = 1;
    Ov3d_Switch_OGL_Camera(activeCameraName);
    // Azimuth runs clockwise from north, so its sine goes to X and its cosine to Y. The target
    // lies 100 m away at the height of the eye, 20 above the ground, and only the heading differs
    // between calls.
    const auto widthLookingAt = [&](double azimuth_deg)
    {
        const double a = azimuth_deg * std::numbers::pi / 180;
        double eye[3] = {0, 0, 20}, target[3] = {100 * std::sin(a), 100 * std::cos(a), 20};
        roaming_FieldOfView = 60;
        Ov3d_Set_Roaming_Data(roamingCameraName, eye, target, &roaming_Up_Rotation, &roaming_FieldOfView);
        return mx::view::FindWidthOfPanorama(30, w, h);
    };
    // Looking just west of north the strip is as wide as looking east: crossing north is a turn
    // of a few degrees, not of 350.
    const int east = widthLookingAt(90);
    EXPECT_GT(east, 0);
    // The strip reaches this many pixels to each side of the middle column, so it has to stay
    // below half the view.
    EXPECT_LT(east, w / 2);
    EXPECT_EQ(widthLookingAt(355), east);

    const std::string first = mx::view::makePanorama(request, error);
    ASSERT_FALSE(first.empty()) << error;
    EXPECT_EQ(fs::path(first).parent_path().string() + "/", folder + "Screenshots/");
    EXPECT_NE(first.find(" Observer at [0.0 0.0 20.0]"), std::string::npos);
    TDibImage pano;
    ASSERT_TRUE(pano.LoadFromFile(first));
    // Frames are three times the view size, and a strip runs the found width to both sides of the
    // middle column, which adds the one. A width of 150 would give 2 x 150 x 3 + 1 = 901 per
    // strip.
    EXPECT_EQ(pano.GetWidth(), 12 * (2 * east * 3 + 1));
    // The height is halved in whole numbers before it is multiplied: a panel 401 high gives 200 x
    // 6 = 1200, not 1203.
    EXPECT_EQ(pano.GetHeight(), (h / 2) * 6);
    // Twelve strips of 30 degrees close the circle. The step stays in the global that the video
    // frames use too.
    EXPECT_EQ(GlobalVideoRotationStep, 30.0);

    const std::string second = mx::view::makePanorama(request, error);
    ASSERT_FALSE(second.empty()) << error;
    EXPECT_NE(second, first);
    EXPECT_TRUE(fs::exists(first)); // the next panorama does not delete it
    activeCameraID = 0;
}
