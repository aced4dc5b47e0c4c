// "Save Scene", "Create video" and "Create panorama": pictures of the view through the engine.

#include "view/forms/FormOv3Media.h"

#include "core/Numbers.h"
#include "engine/ov3dx.h"
#include "platform/AtomicWrite.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"
#include "shell/LongJob.h"
#include "shell/Geodesy.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/KorvelSystem.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/StatusTexts.h"
#include "shell/forms/BindCommand.h"
#include "shell/forms/Unit1.h"
#include "view/FlyThroughCommands.h"
#include "view/NavigationState.h"
#include "view/Panoramas.h"
#include "view/Roaming.h"
#include "view/Screenshots.h"
#include "view/Videos.h"
#include "view/ViewState.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QPixmap>
#include <QToolButton>

namespace
{

constexpr const char* kVideoFilter =
    "Video file (*.MP4)|*.mp4|WMV file (*.WMV)|*.WMV|AVI file (*.AVI) |*.AVI";

// The model's screenshots folder (made when missing); the work folder without a model.
std::string picturesFolder()
{
    const std::string folder = SCREENSHOTSFOLDER.empty() ? KORVEL_T : SCREENSHOTSFOLDER;
    KorvelCreateDir(folder);
    return folder;
}

} // namespace

void TFormOv3::SaveSceneBtnClick(QObject* /*Sender*/)
{
    raise();
    activateWindow();
    Ov3d_GetCameraAngles(&cameraXAngle, &cameraYAngle, &cameraZAngle);
    double point[3] = {0, 0, 0};
    Ov3d_GetCameraViewPoint(&point[0], &point[1], &point[2]);
    for (int i = 0; i < 3; ++i)
        point[i] += OC(i);
    std::string file = mx::view::screenshotName(picturesFolder(), QDateTime::currentDateTime(), point,
                                                cameraDistance, cameraZAngle, cameraXAngle);
    if (!KorvelSaveFile(file, ".jpg", "Image file (*.JPG)|*.jpg", "Define the output file", 1))
        return;
    int width = 0, height = 0;
    mx::view::screenshotSize(ViewPanel->width(), ViewPanel->height(), width, height);
    // The picture carries the north arrow as the view shows it now.
    RefreshAzimuthDisplay();
    std::string error;
    if (!mx::view::saveViewPicture(file, width, height, error))
    {
        MyMessageBox(error, "Save Scene", MB_OK | MB_ICONERROR);
        return;
    }
    // The desktop's picture viewer shows it (the Windows image editor has no equal here).
    mx::shell::showResultFile("Picture", file);
}

QImage TFormOv3::GetBmp()
{
    if (!ViewPanel)
        return {};
    int width = 0, height = 0;
    mx::view::viewBitmapSize(ViewPanel->width(), ViewPanel->height(), width, height);
    if (width <= 0 || height <= 0)
        return {};
    // The engine's view is an OpenGL child: grabbing the panel draws it in.
    return ViewPanel->grab(QRect(0, 0, width, height)).toImage();
}

void CreateVideo(int ma)
{
    TFormOv3& form = *FormOv3;
    int heightChoice = 480;
    if (ma == 0)
    {
        AviDuration = 18;
        std::string text = "18";
        if (!MyInputQuery("Video creation", "Please define the requested video duration (seconds)", text))
            return;
        AviDuration = static_cast<float>(mx::core::parseNumber(mx::platform::trim(text)).value_or(0.0));
    }
    if (!(AviDuration > 0))
    {
        ShowMessage("A video of 0 seconds has no frames: no video is made.");
        return;
    }
    const QString caption = form.windowTitle();
    const std::string encoder = mx::platform::findProgramOnPath(mx::view::kVideoEncoder);
    if (encoder.empty())
    {
        ShowMessage(std::string(mx::view::kVideoEncoder) + " Is missing.");
        return;
    }
    if (MyMessageBox("Full HD?", "Video quality", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
        heightChoice = 1080;
    const bool roaming = activeCameraID != 0;
    if (roaming)
        Ov3d_Get_Roaming_Data(activeCameraName, xyzEyeArrayPtr, xyzCenterArrayPtr, &roaming_Up_Rotation,
                              &roaming_FieldOfView, 1);
    const std::string frames = mx::view::videoFramesFolder(ImagesFolder, roaming);
    std::string error;
    if (!mx::view::renewFramesFolder(frames, error))
    {
        ShowMessage(error);
        return;
    }
    form.raise();
    form.activateWindow();
    std::string output = picturesFolder() +
                         mx::view::proposedVideoName(AviDuration, heightChoice, QDateTime::currentDateTime());
    if (!KorvelSaveFile(output, ".avi", kVideoFilter, "Define the output file.", 1))
        return;
    if (const std::string refused = mx::view::videoNameRefusal(output); !refused.empty())
    {
        MyMessageBox(refused, "Video creation", MB_OK | MB_ICONERROR);
        return;
    }

    GlobalVideoRotationStep = 360.0 / (25.0 * static_cast<double>(AviDuration));
    AVIframe = 0;
    keep_goingAVI = true;
    TSCSV.clear();
    int width = 0, height = 0;
    mx::view::videoFrameSize(form.ViewPanel->width(), form.ViewPanel->height(), heightChoice > 500, width,
                             height);
    // The engine draws every frame on the window's thread, one per turn of the event loop, so
    // Esc and Cancel stop the frames; the video is then made of the frames so far.
    // A frame that throws counts as failed too (runWindowSteps then puts the reason into error).
    bool failed = false;
    const int frameCount = mx::view::videoFrameCount(AviDuration);
    (void)mx::shell::runWindowSteps(
        {.title = "Making the video frames"}, frameCount,
        [&](int index, mx::shell::JobControl& job)
        {
            failed = true;
            const auto frame = mx::view::makeVideoFrame(ma, frames, width, height, error);
            failed = frame == mx::view::VideoFrame::Failed;
            job.status(mx::platform::format("Frame %d of %d", index + 1, frameCount));
            return frame == mx::view::VideoFrame::Written && keep_goingAVI &&
                   job.progress((index + 1) * 100 / frameCount);
        },
        error);
    keep_goingAVI = false;
    form.setWindowTitle(caption);
    if (failed)
    {
        MyMessageBox(error, "Video creation", MB_OK | MB_ICONERROR);
        return;
    }
    if (AVIframe == 0)
    {
        ShowMessage("No frame was made: no video is made.");
        return;
    }
    if (!TSCSV.empty())
    {
        std::string log;
        for (const std::string& line : TSCSV)
            log += line + "\n";
        std::string ignored;
        if (!GlobalModelFileName.empty())
            mx::platform::writeAtomically(mx::view::stationLogName(GlobalModelFileName), log, ignored);
    }
    // The record of the encoder's run; it is never run itself.
    error.clear(); // the frames' end (their last step returns false) leaves a text here
    if (!mx::view::writeVideoBatch(frames, mx::view::videoBatchLine(encoder, FRAMERATE, output), error))
        ShowMessage(error);
    error.clear();
    const auto encoded = mx::shell::runLongJob(
        {.title = "Encoding the video"},
        [&](mx::shell::JobControl& job)
        {
            return mx::view::encodeVideo(encoder, frames, FRAMERATE, output, error,
                                         [&job] { return !job.cancelled(); });
        },
        error);
    form.setWindowTitle(caption);
    // Without a video the frames stay, so the encoder's recorded command line can still make it.
    const std::string kept = "The frames are kept in " + frames + " (" + mx::view::kVideoBatchFile +
                             " there holds the encoder's command line).";
    // A cancelled encoding leaves no video and needs no message box: the user asked for it.
    if (encoded == mx::shell::JobEnd::Cancelled)
    {
        SSetTextOv3W("No video was made. " + kept);
        return;
    }
    if (encoded != mx::shell::JobEnd::Done)
    {
        MyMessageBox(error + "\n" + kept, "Video creation", MB_OK | MB_ICONERROR);
        return;
    }
    // Screen-sized bitmaps take hundreds of megabytes: they go once the video holds them.
    mx::view::removeVideoFrames(frames, AVIframe);
    mx::shell::showResultFile("Video", output);
}

void TFormOv3::Createvideo1Click(QObject* /*Sender*/)
{
    if (FlytroughVieport && FlytroughVieport->isChecked())
    {
        mx::view::CompleteFTWP();
        CreateVideo(1);
        return;
    }
    CreateVideo(0);
}

void TFormOv3::Createpanorama1Click(QObject* /*Sender*/)
{
    if (activeCameraID == 0)
    {
        ShowMessage("Panorama can be created only in roaming mode");
        return;
    }
    mx::view::PanoramaMaker maker({KORVEL_T, picturesFolder(), ViewPanel->width(), ViewPanel->height()});
    std::string error;
    // The engine measures the strip's width and renders the twelve views on the window's thread,
    // one per turn of the event loop, with the progress box up from the start.
    const auto end = mx::shell::runWindowSteps(
        {.title = "Making the panorama"}, mx::view::kPanoramaSteps + 1,
        [&](int index, mx::shell::JobControl& job)
        {
            const bool done = index == 0 ? maker.start(error) : maker.step(index - 1, error);
            return done && job.progress(index * 100 / mx::view::kPanoramaSteps);
        },
        error);
    // The roaming camera stands turned: its texts and the north arrow follow it.
    SetStatusbar4Roaming();
    RefreshAzimuthDisplay();
    Ov3d_RenderOpenGLScene();
    if (end == mx::shell::JobEnd::Cancelled)
        return;
    const std::string panorama = end == mx::shell::JobEnd::Done ? maker.finish(error) : std::string();
    if (panorama.empty())
    {
        MyMessageBox(error, "Create panorama", MB_OK | MB_ICONERROR);
        return;
    }
    mx::shell::showResultFile("Panorama", panorama);
}

void connectMediaCommands(TFormOv3& form)
{
    bindCommand(form, form.SaveSceneBtn, &TFormOv3::SaveSceneBtnClick);
    bindCommand(form, form.Createvideo1, &TFormOv3::Createvideo1Click);
    bindCommand(form, form.Createpanorama1, &TFormOv3::Createpanorama1Click);
}
