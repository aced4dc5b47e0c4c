/*
 * Makes a video in two stages. makeVideoFrame is called once per frame: it steps the camera and
 * has the engine save a numbered bitmap, until the step reports the end. encodeVideo then runs the
 * encoder over the bitmaps in a staging folder, judges the result and moves it into place. The
 * global AVIframe ties the first stage together, since it gives both the elapsed time of the turn
 * and the number in the file name. The stages meet only through the name pattern Image-%05d.bmp,
 * so writer, encoder arguments, batch line and clean-up must agree on it.
 */
#include "view/Videos.h"

#include "engine/ov3dx.h"
#include "platform/AtomicWrite.h"
#include "platform/FolderTree.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "platform/Staging.h"
#include "platform/TextUtil.h"
#include "shell/KorvelSystem.h"
#include "view/FlyThroughCommands.h"
#include "view/NavigationState.h"
#include "view/OrbitCamera.h"
#include "view/Roaming.h"
#include "view/ViewState.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace mx::view
{

namespace
{

enum class VideoType
{
    Mp4,
    Wmv,
    Avi
};

// Goes by the name's ending alone, and any ending but .wmv and .avi counts as MP4. encodeVideo
// turns such other names away through videoNameRefusal before it gets here.
VideoType videoTypeOf(const std::string& output)
{
    if (mx::platform::endsWithNoCase(output, ".wmv"))
        return VideoType::Wmv;
    if (mx::platform::endsWithNoCase(output, ".avi"))
        return VideoType::Avi;
    return VideoType::Mp4;
}

// The last lines of an encoder's error output, enough to say why it failed.
std::string lastWords(const std::string& text)
{
    constexpr std::size_t kKeep = 600;
    std::string tail = text.size() > kKeep ? text.substr(text.size() - kKeep) : text;
    // A cut usually lands inside a line, so the broken first line is dropped too. Of 1000
    // characters the last 600 are taken and then everything up to their first line break; without
    // a break in them all 600 stay.
    const std::size_t firstLine = text.size() > kKeep ? tail.find('\n') : std::string::npos;
    if (firstLine != std::string::npos)
        tail = tail.substr(firstLine + 1);
    return mx::platform::trim(tail);
}

// Each step shifts the value up by eight bits and adds the next byte, so the bytes 00 00 00 20
// (hex) give 32. The result holds at most 8 bytes.
std::uint64_t bigEndian(const unsigned char* at, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | at[i];
    return v;
}

// Whether an MP4 file's boxes follow one another to its very end and hold the movie's index
// ("moov") and data ("mdat"): a file cut short by a full disk ends inside a box or lacks one.
bool mp4IsWhole(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::error_code ec;
    const std::uint64_t size = std::filesystem::file_size(file, ec);
    if (!in || ec)
        return false;
    bool moov = false, mdat = false;
    std::uint64_t at = 0;
    // Each round reads one box header and jumps over the box's content, so only top-level boxes
    // are seen and the media data is never read. A first box of 32 bytes puts the next header at
    // offset 32. The loop ends well only when the jumps land exactly on the file's size.
    while (at < size)
    {
        unsigned char head[16];
        in.seekg(static_cast<std::streamoff>(at));
        // Since at is below size here, the unsigned subtraction cannot wrap round.
        if (size - at < 8 || !in.read(reinterpret_cast<char*>(head), 8))
            return false;
        std::uint64_t box = bigEndian(head, 4);
        const std::string type(reinterpret_cast<const char*>(head + 4), 4);
        // A 32-bit size of 1 says that the real size follows the type as a 64-bit number, which
        // makes the header 16 bytes long. Videos above 4 GB need this form.
        if (box == 1)
        {
            if (size - at < 16 || !in.read(reinterpret_cast<char*>(head + 8), 8))
                return false;
            box = bigEndian(head + 8, 8);
        }
        else if (box == 0)
            box = size - at; // the last box runs to the end
        // A size below 8 would not even cover the header, and a 64-bit size of 0 would keep the
        // loop on the same spot for ever. Comparing with the bytes left, instead of adding box to
        // at first, keeps a huge size from overflowing.
        if (box < 8 || box > size - at)
            return false;
        moov = moov || type == "moov";
        mdat = mdat || type == "mdat";
        at += box;
    }
    return moov && mdat;
}

// Why an encoder run that ended without an error code left no whole video; empty when the video
// is whole. The encoder can report a full disk and still end with 0.
std::string videoFault(const std::string& output, const std::string& errorOutput)
{
    // Looked for first and for every type, because the box check below covers MP4 only.
    if (errorOutput.find("No space left on device") != std::string::npos)
        return "the disk is full (No space left on device)";
    if (videoTypeOf(output) == VideoType::Mp4 && !mp4IsWhole(output))
        return "the video file ends early or lacks its index";
    return {};
}

// The engine's reason for its last failed call, taken (empty when it gave none).
std::string takeEngineFailure()
{
    const int length = Ov3d_Take_Failure(nullptr, 0);
    if (length <= 0)
        return {};
    // One byte more than the reported length leaves room for the closing zero. The resize below
    // then cuts the string at the first zero, so no padding reaches the messages.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    Ov3d_Take_Failure(text.data(), length + 1);
    text.resize(std::strlen(text.c_str()));
    return text;
}

} // namespace

std::string proposedVideoName(float duration_s, int heightChoice, const QDateTime& start)
{
    // The duration is rounded to whole seconds: 12.6 s at choice 1080 begins "13s_1080_".
    return mx::platform::format("%.0fs_%d_", static_cast<double>(duration_s), heightChoice) +
           start.toString("dd-MM-yyyy_hh-mm-ss").toStdString() + "_SC.mp4";
}

void videoFrameSize(int viewWidth_px, int viewHeight_px, bool fullHd, int& width_px, int& height_px)
{
    width_px = viewWidth_px;
    height_px = viewHeight_px;
    if (!fullHd)
    {
        width_px = static_cast<int>(width_px / 2.5);
        height_px = static_cast<int>(height_px / 2.5);
    }
    // The encoder arguments ask for yuv420p, which stores colour once per 2 x 2 pixels, so odd
    // sizes do not fit. A view of 1283 x 723 that is not Full HD becomes 513 x 289 and then 512 x
    // 288.
    width_px -= width_px % 2;
    height_px -= height_px % 2;
}

std::string videoFramesFolder(const std::string& imagesFolder, bool roaming)
{
    // Folder and name are joined as plain text here and in videoFrameName, so imagesFolder must
    // already end in a separator.
    return roaming ? imagesFolder + "Flytrough/" : imagesFolder;
}

std::string videoFrameName(const std::string& framesFolder, int frame)
{
    return framesFolder + mx::platform::format("Image-%05d.bmp", frame);
}

int videoFrameCount(float duration_s)
{
    // Rounding up matches the stop test in DoOneStepCircle, which lets frame n through while n /
    // 25 is below the duration. For 0.5 s this gives 13: frame 12 (0.48 s) is still made, frame 13
    // (0.52 s) is not.
    return duration_s > 0 ? static_cast<int>(std::ceil(25.0 * static_cast<double>(duration_s))) : 0;
}

std::vector<std::string> encoderArguments(float framerate, const std::string& output)
{
    // ffmpeg applies options to the file named after them, so the frame rate has to stand before
    // -i. -y lets it overwrite without asking. The pattern has no folder, so the run's working
    // folder must be the frames folder.
    std::vector<std::string> args = {"-y", "-framerate",
                                     mx::platform::format("%.1f", static_cast<double>(framerate)), "-i",
                                     "Image-%05d.bmp"};
    switch (videoTypeOf(output))
    {
    case VideoType::Mp4:
        // faststart puts the index at the front of the finished file. mp4IsWhole accepts the boxes
        // in either order.
        args.insert(args.end(), {"-vcodec", "libx264", "-profile:v", "baseline", "-level", "3.0", "-pix_fmt",
                                 "yuv420p", "-preset", "slow", "-crf", "23", "-movflags", "faststart"});
        break;
    case VideoType::Wmv:
        args.insert(args.end(), {"-vcodec", "wmv2", "-b:v", "8M", "-pix_fmt", "yuv420p"});
        break;
    case VideoType::Avi:
        args.insert(args.end(), {"-vcodec", "mpeg4", "-q:v", "3", "-pix_fmt", "yuv420p"});
        break;
    }
    // The output comes last so that the codec options before it apply to it. As an argument of its
    // own it needs no quotes, unlike in videoBatchLine.
    args.push_back(output);
    return args;
}

// Repeats the options of encoderArguments as text. A change of codec or quality there has to be
// made here too, or the record no longer tells what was run.
std::string videoBatchLine(const std::string& encoder, float framerate, const std::string& output)
{
    const std::string rate = mx::platform::format("%.1f", static_cast<double>(framerate));
    switch (videoTypeOf(output))
    {
    case VideoType::Mp4:
        break;
    case VideoType::Wmv:
        // These strings do not pass through format, so the two percent signs stand as written; the
        // MP4 line below does, and gets them as %c arguments.
        return " \"" + encoder + "\" -y -framerate " + rate +
               "  -i Image-%%05d.bmp -vcodec wmv2 -b:v 8M -pix_fmt yuv420p \"" + output + "\"";
    case VideoType::Avi:
        return " \"" + encoder + "\" -y -framerate " + rate +
               "  -i Image-%%05d.bmp -vcodec mpeg4 -q:v 3 -pix_fmt yuv420p \"" + output + "\"";
    }
    return mx::platform::format(
        " %s -y -framerate %.1f  -i Image-%c%c05d.bmp -vcodec libx264  -profile:v baseline "
        "-level 3.0 -pix_fmt yuv420p -preset slow -crf 23  -movflags faststart %s",
        ("\"" + encoder + "\"").c_str(), static_cast<double>(framerate), '%', '%',
        ("\"" + output + "\"").c_str());
}

int removeFilesByName(const std::string& folder, const std::vector<std::string>& names)
{
    int removed = 0;
    for (const std::string& name : names)
    {
        const std::filesystem::path file = std::filesystem::path(folder) / name;
        // The error_code forms do not throw, so one file that is missing or cannot be removed does
        // not keep the rest from being tried. It is merely not counted.
        std::error_code ec;
        // symlink_status and remove look at the entry itself: a link goes, its target stays.
        const auto kind = std::filesystem::symlink_status(file, ec).type();
        if (kind != std::filesystem::file_type::regular && kind != std::filesystem::file_type::symlink)
            continue;
        if (std::filesystem::remove(file, ec))
            ++removed;
    }
    return removed;
}

int removeVideoFrames(const std::string& framesFolder, int frameCount)
{
    std::vector<std::string> names;
    // The names come from videoFrameName, the function that named the frames when they were
    // written, so both follow one pattern.
    for (int i = 0; i < frameCount; ++i)
        names.push_back(mx::platform::fileNameOf(videoFrameName(framesFolder, i)));
    return removeFilesByName(framesFolder, names);
}

bool writeVideoBatch(const std::string& framesFolder, const std::string& line, std::string& error)
{
    return mx::platform::writeAtomically(framesFolder + kVideoBatchFile, line + "  \r\n", error);
}

bool renewFramesFolder(const std::string& folder, std::string& error)
{
    KorvelDeleteDirectory(folder);
    if (KorvelCreateDir(folder))
        return true;
    error = "Can not create folder\n" + folder;
    return false;
}

std::string videoNameRefusal(const std::string& output)
{
    // The .wmv and .avi endings must match those in videoTypeOf: one accepted only here would be
    // encoded as MP4.
    for (const char* type : {".mp4", ".wmv", ".avi"})
        if (mx::platform::endsWithNoCase(output, type))
            return {};
    return "A video is made as an MP4, WMV or AVI file. The encoder would make another kind of file of "
           "this name (a playlist with its segments, for one), which the program neither offers nor "
           "checks:\n" +
           output;
}

bool encodeVideo(const std::string& encoder, const std::string& framesFolder, float framerate,
                 const std::string& output, std::string& error, const std::function<bool()>& keepGoing)
{
    // For an accepted name this also clears whatever text an earlier call left in error.
    error = videoNameRefusal(output);
    if (!error.empty())
        return false;
    // A linked folder of the model on the way is refused before the work.
    if (mx::platform::linkedFolderOnTheWay(output, error))
        return false;
    // The encoder writes by name: it makes the video in a staging folder of the program's own, and
    // the finished video is moved into place through the checked folder. A folder swapped for a
    // link meanwhile takes nothing elsewhere, and a video of the same name stays until the new one
    // replaces it whole.
    mx::platform::StagingFolder staging;
    if (staging.path().empty())
    {
        error = "The video could not be made:\n" + staging.error();
        return false;
    }
    // Keeps the file name of output, and with it the ending from which the codec and the MP4 check
    // are chosen.
    const std::string made = staging.path() + mx::platform::fileNameOf(output);
    std::error_code ec;
    mx::platform::ProgramOptions options;
    options.workingFolder = framesFolder;
    options.keepErrorOutput = true;
    // The option asks whether to stop, keepGoing whether to go on, hence the negation. Holding it
    // by reference is enough because the run ends within this call.
    if (keepGoing)
        options.stop = [&keepGoing] { return !keepGoing(); };
    // -nostdin keeps ffmpeg from reading console input as commands. With only errors logged, the
    // end of the error output gives the reason for a failure and not progress lines.
    std::vector<std::string> args = {"-nostdin", "-loglevel", "error"};
    const auto rest = encoderArguments(framerate, made);
    args.insert(args.end(), rest.begin(), rest.end());
    const mx::platform::ProgramRun run = mx::platform::runProgram(encoder, args, options);
    const auto size = std::filesystem::file_size(made, ec);
    // ec is tested before size because file_size returns the largest possible number, not 0, when
    // the file is missing.
    const bool ended = run.started && run.finished && !run.crashed && run.exitCode == 0 && !ec && size > 0;
    const std::string fault = ended ? videoFault(made, run.errorOutput) : std::string();
    if (ended && fault.empty())
    {
        if (mx::platform::moveIntoPlace(made, output, error))
            return true;
        // Has to be called before the return, where the staging folder goes out of scope. output
        // has not been replaced at this point.
        staging.keepWhileHolding(made);
        error = "The video could not be put in place:\n" + error;
        return false;
    }
    // The order picks the most telling reason. A fault exists only for a run that ended with 0. A
    // cancelled run may also look unfinished or crashed, so stopped is asked before those. The
    // last branch is left with a run that ended with 0 but whose file is missing or empty.
    if (!fault.empty())
        error = "The video was not made whole: " + fault + ".\n" + output +
                (run.errorOutput.empty() ? std::string() : "\n" + lastWords(run.errorOutput));
    else if (run.stopped)
        error = "The video was cancelled.";
    else if (!run.started || !run.finished || run.crashed)
        error = "The video could not be made:\n" + run.error;
    else if (run.exitCode != 0)
        error = mx::platform::format("The video encoder failed (exit status %d):\n", run.exitCode) +
                lastWords(run.errorOutput);
    else
        error = "The video encoder wrote no video:\n" + output;
    return false;
}

VideoFrame makeVideoFrame(int mode, const std::string& framesFolder, int width_px, int height_px,
                          std::string& error)
{
    // The camera steps before the picture is taken, so the first frame of a turn already shows one
    // step of it. Finished leaves AVIframe alone; started from 0, it then equals the number of
    // frames written.
    const bool moved = mode == 0 ? DoOneStepCircle() : DoOneStepFlyTrough(AVIframe);
    if (!moved)
        return VideoFrame::Finished;
    const std::string frame = videoFrameName(framesFolder, AVIframe);
    takeEngineFailure(); // a failure an earlier call left is not this frame's
    std::error_code ec;
    const bool saved = Ov3d_Save_Thumbnail_Image(frame.c_str(), width_px, height_px) != 0;
    // The engine's word is not enough: the file must be there too. Its own reason is asked for
    // only when the call itself reported failure.
    if (!saved || !std::filesystem::exists(frame, ec))
    {
        const std::string why = saved ? std::string("the engine wrote no file") : takeEngineFailure();
        error = "The frame could not be written:\n" + frame + (why.empty() ? std::string() : "\n" + why);
        return VideoFrame::Failed;
    }
    // Counts up only once the file exists, so the numbers have no gaps. The encoder reads the
    // frames as one running sequence and would end the video at a gap.
    ++AVIframe;
    return VideoFrame::Written;
}

std::string stationLogName(const std::string& modelPath)
{
    return mx::platform::changeExtension(modelPath, "_FlyThrough.csv");
}

} // namespace mx::view

bool DoOneStepCircle()
{
    // Time is counted in frames at 25 per second, so a duration of 20 s ends at frame 500. This
    // function only reads AVIframe; makeVideoFrame advances it, and without that the turn would
    // never end.
    const float duration = static_cast<float>(AVIframe) / 25.0f;
    if (duration >= AviDuration)
        return false;
    showMainCaption(mx::platform::format("Frame %d duration %.2f ", AVIframe, static_cast<double>(duration)));
    // An ID other than 0 means the roaming camera is active: it turns on the spot, while otherwise
    // the orbit camera goes round the scene.
    if (activeCameraID != 0)
    {
        Ov3d_Move_Roaming_Turn(-GlobalVideoRotationStep);
        SetStatusbar4Roaming();
    }
    else
        Ov3d_RotateCamera(1, 0.0, 0.0, -GlobalVideoRotationStep);
    mx::view::refreshCameraAngles();
    // Copied after the refresh, so that CAMERAZANGLE holds the angle after this step and not the
    // one before it.
    CAMERAZANGLE = cameraZAngle;
    DisplayAzimuth();
    return true;
}
