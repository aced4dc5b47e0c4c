#pragma once
// Videos of the view: the camera turns once around the scene, or the roaming observer flies the
// loaded path; the engine renders one bitmap per frame into a frames folder and the outside
// encoder ffmpeg (found on PATH, run from an argument vector) turns them into the chosen file.
// "MakeVideo.BAT" in the frames folder records the encoder's command line; it is never run.

#include <QDateTime>

#include <functional>
#include <string>
#include <vector>

namespace mx::view
{

constexpr const char* kVideoBatchFile = "MakeVideo.BAT";
constexpr const char* kVideoEncoder = "ffmpeg";

// "%.0fs_%d_" (duration, frame-height choice 480 or 1080) + "dd-MM-yyyy_hh-mm-ss" + "_SC.mp4".
std::string proposedVideoName(float duration_s, int heightChoice, const QDateTime& start);

// The frame size: the view's, divided by 2.5 and truncated when not Full HD, then rounded down
// to even numbers.
void videoFrameSize(int viewWidth_px, int viewHeight_px, bool fullHd, int& width_px, int& height_px);

// The frames folder: imagesFolder, or its "Flytrough/" subfolder with the roaming camera active.
std::string videoFramesFolder(const std::string& imagesFolder, bool roaming);
// framesFolder + "Image-%05d.bmp".
std::string videoFrameName(const std::string& framesFolder, int frame);
// ceil(25 x duration): the frames of a turn around; 0 for a duration that is not above 0.
int videoFrameCount(float duration_s);

// The encoder's arguments for the output's type: MP4 (and any other) H.264 baseline, WMV
// Windows Media Video 8, AVI MPEG-4 part 2; frames read as "Image-%05d.bmp" from the working
// folder.
std::vector<std::string> encoderArguments(float framerate, const std::string& output);

// The record of the run: " encoder args..." with the encoder and the output in double quotes
// and "Image-%%05d.bmp" as a batch file passes "Image-%05d.bmp". For MP4 this is
// " "ffmpeg" -y -framerate 25.0  -i Image-%%05d.bmp -vcodec libx264  -profile:v baseline -level
// 3.0 -pix_fmt yuv420p -preset slow -crf 23  -movflags faststart "out.mp4"".
std::string videoBatchLine(const std::string& encoder, float framerate, const std::string& output);

// Writes "MakeVideo.BAT" into framesFolder: the line, two blanks and CR LF.
bool writeVideoBatch(const std::string& framesFolder, const std::string& line, std::string& error);

// Removes the named files of folder, each by its own name: a link of that name is removed itself,
// never what it points to, and anything else in the folder stays. Returns how many were removed.
int removeFilesByName(const std::string& folder, const std::vector<std::string>& names);

// Removes the frame bitmaps Image-00000.bmp .. of the first frameCount frames (a video's frames
// once the video is written; "MakeVideo.BAT" stays). Returns how many were removed.
int removeVideoFrames(const std::string& framesFolder, int frameCount);

// Deletes the frames folder with everything in it and makes it anew. False, with error set
// ("Can not create folder\n" + folder), when it cannot be made.
bool renewFramesFolder(const std::string& folder, std::string& error);

// Why no video is made under this name (text for the user): empty for an ".mp4", ".wmv" or
// ".avi" file (any case). By another name the encoder would choose another kind of file, which
// may be several files (a playlist and its segments) and is not checked.
std::string videoNameRefusal(const std::string& output);

// Runs the encoder over the frames and checks its exit status and the video it made: a run that
// reports a full disk, or an MP4 that ends inside a box or lacks its index, is a failure even when
// the encoder ended with 0. The encoder writes into a staging folder of the program's own; the
// whole video is then moved to output through the checked folder. keepGoing (may be empty) is
// asked while it runs; false stops it. False, with error set (text for the user with the
// encoder's last words), when the name is refused (videoNameRefusal), the run failed, was stopped
// or left no video, or the video cannot be put in place; output is then as it was.
bool encodeVideo(const std::string& encoder, const std::string& framesFolder, float framerate,
                 const std::string& output, std::string& error, const std::function<bool()>& keepGoing = {});

enum class VideoFrame
{
    Written,  // the camera moved on and the frame file was written
    Finished, // the duration or the path's end was reached
    Failed    // the engine wrote no frame (error set)
};

// One frame: the camera moves on (DoOneStepCircle for a turn around, mode 0, or
// DoOneStepFlyTrough, mode 1) and the engine writes frame AVIframe, which then counts up.
VideoFrame makeVideoFrame(int mode, const std::string& framesFolder, int width_px, int height_px,
                          std::string& error);

// The station log's file beside the model: the model path with "_FlyThrough.csv" in place of its
// extension (the model's own ".CSV" belongs to its drone photo list).
std::string stationLogName(const std::string& modelPath);

} // namespace mx::view

// Turns the camera by one frame's step (GlobalVideoRotationStep, the roaming camera on the spot)
// and refreshes the angles and the azimuth; false when the duration is reached.
bool DoOneStepCircle();
