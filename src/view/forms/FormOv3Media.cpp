// "Save Scene", "Create video" and "Create panorama": pictures of the view through the engine.

#include "view/forms/FormOv3Media.h"

#include "core/Numbers.h"
#include "engine/ov3dx.h"
#include "platform/AtomicWrite.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/TextUtil.h"
#include "shell/BackgroundWork.h"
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
#include "view/Screenshots.h"
#include "view/Videos.h"
#include "view/ViewState.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QImage>
#include <QPixmap>
#include <QProgressDialog>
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

// Runs step on the window's thread (the engine draws there) until it returns false, behind an
// application-modal progress box: no other command can start meanwhile, while Cancel and Esc
// still reach the box between two steps. False when the user stopped it.
bool stepsOnWindowThread(const std::string& title, int total, const std::function<bool(int done)>& step)
{
    QProgressDialog box(QString::fromStdString(title), QStringLiteral("Cancel"), 0, std::max(total, 1),
                        QApplication::activeWindow());
    box.setWindowTitle(QString::fromStdString(title));
    box.setWindowModality(Qt::ApplicationModal);
    box.setMinimumDuration(0);
    box.setAutoClose(false);
    box.setAutoReset(false);
    box.show();
    for (int done = 0;; ++done)
    {
        QApplication::processEvents();
        if (box.wasCanceled() || !keep_goingAVI)
            return false;
        if (!step(done))
            return true;
        box.setValue(std::min(done + 1, std::max(total, 1)));
    }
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
    std::string error;
    if (!mx::view::saveViewPicture(file, width, height, error))
    {
        MyMessageBox(error, "Save Scene", MB_OK | MB_ICONERROR);
        return;
    }
    // The desktop's picture viewer shows it (the Windows image editor has no equal here).
    mx::platform::openDocument(file);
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

    GlobalVideoRotationStep = 360.0 / (25.0 * static_cast<double>(AviDuration));
    AVIframe = 0;
    keep_goingAVI = true;
    TSCSV.clear();
    int width = 0, height = 0;
    mx::view::videoFrameSize(form.ViewPanel->width(), form.ViewPanel->height(), heightChoice > 500, width,
                             height);
    bool failed = false;
    stepsOnWindowThread("Making the video frames", mx::view::videoFrameCount(AviDuration),
                        [&](int)
                        {
                            const auto frame = mx::view::makeVideoFrame(ma, frames, width, height, error);
                            failed = frame == mx::view::VideoFrame::Failed;
                            return frame == mx::view::VideoFrame::Written;
                        });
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
    if (!mx::view::writeVideoBatch(frames, mx::view::videoBatchLine(encoder, FRAMERATE, output), error))
        ShowMessage(error);
    const bool made =
        mx::shell::runInBackground("Encoding the video",
                                   [&](const mx::shell::WorkProgress& progress) {
                                       return mx::view::encodeVideo(encoder, frames, FRAMERATE, output, error,
                                                                    [&] { return progress(50); });
                                   });
    form.setWindowTitle(caption);
    if (!made)
    {
        MyMessageBox(error, "Video creation", MB_OK | MB_ICONERROR);
        return;
    }
    mx::platform::openDocument(output);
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
    mx::view::PanoramaRequest request{KORVEL_T, picturesFolder(), ViewPanel->width(), ViewPanel->height()};
    std::string error, panorama;
    keep_goingAVI = true;
    // One step: the twelve views are rendered by the engine on this thread.
    stepsOnWindowThread("Making the panorama", 1,
                        [&](int done)
                        {
                            if (done > 0)
                                return false;
                            panorama = mx::view::makePanorama(request, error);
                            return false;
                        });
    keep_goingAVI = false;
    if (panorama.empty())
    {
        if (!error.empty())
            MyMessageBox(error, "Create panorama", MB_OK | MB_ICONERROR);
        return;
    }
    mx::platform::openDocument(panorama);
}

void connectMediaCommands(TFormOv3& form)
{
    bindCommand(form, form.SaveSceneBtn, &TFormOv3::SaveSceneBtnClick);
    bindCommand(form, form.Createvideo1, &TFormOv3::Createvideo1Click);
    bindCommand(form, form.Createpanorama1, &TFormOv3::Createpanorama1Click);
}
