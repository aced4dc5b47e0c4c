#pragma once
// The window-free pieces of the model-open command: the read code of each model format, the
// texture size limit, the caption texts, the zipped-model step and the thumbnail's name. The open
// command's own settings are in models/ModelsState.h.

#include "engine/ov3dx.h"
#include "platform/SystemInfo.h"
#include "platform/Zip.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mx::models
{

// How a model file is read: the engine's read code and whether the model is turned Z-up after
// the read (OBJ is stored Y-up). Extensions compare without regard to case; an unknown one is
// read as OBJ.
struct ModelFormat
{
    Ov3dReadCode readCode = OV3D_READ_OBJ;
    bool turnZUp = true;
    bool collada = false;
};
ModelFormat modelFormatOf(const std::string& path);

// True for a model given as a ZIP archive (".zip", any case, e.g. "house.obj.zip").
bool isZipModel(const std::string& path);

// What a zipped model may take before it is unpacked.
struct UnzipLimits
{
    std::uint64_t askAbove_bytes = 2ull << 30;   // larger archives unpack only when the user agrees
    std::uint64_t keepFree_bytes = 256ull << 20; // left free on the disk after unpacking
    // Files and folders together: a model with its textures holds hundreds, an archive of more
    // than this many is no model but a flood of files.
    std::uint64_t maxEntries = 20000;
};

// Checks a zipped model before anything is written: false, with error set (text for the user),
// when the archive is damaged or refused (an entry that would land outside its folder), holds
// more than limits.maxEntries files and folders, or would not fit beside it (see
// checkZipContents). question is set (with the size) when the archive unpacks to more than
// limits.askAbove_bytes, else emptied.
bool checkZipModel(const std::string& zipPath, const UnzipLimits& limits, std::string& question,
                   std::string& error);
// The checks of checkZipModel on what the archive holds (inspected for room.blockBytes) against
// the room of the file system beside it: the space its files take there in whole blocks, with
// limits.keepFree_bytes left free, and the files and folders that can still be made there.
bool checkZipContents(const std::string& zipPath, const mx::platform::ZipContents& contents,
                      const mx::platform::FileSystemRoom& room, const UnzipLimits& limits,
                      std::string& question, std::string& error);

// Unpacks a zipped model into a new folder of its own beside the archive ("Unzipped_" and six
// random characters; never an existing folder or link, never the files of an earlier archive)
// and returns every "*.obj" in it, sub-folders included, sorted by path. workFolder keeps the
// record that lets the next start remove what a killed run left; folder receives the folder made
// ("" when none was). Empty, with error set, when the archive cannot be unpacked (nothing is left
// behind then) or holds no OBJ.
std::vector<std::string> unpackZipModel(const std::string& zipPath, const std::string& workFolder,
                                        std::string& folder, std::string& error,
                                        const std::function<bool(int percent)>& progress = {});

// Both steps with the user: the question as a Yes/No box (No: empty, error empty), then the
// unpacking on a worker thread with a progress box, records in KORVEL_T. Whenever no model comes
// out of it (a Cancel, even after the last file: empty, error empty; a failure or an archive
// without an OBJ: error set), the folder it unpacked into is removed.
std::vector<std::string> unzipModel(const std::string& zipPath, std::string& error,
                                    const UnzipLimits& limits = {});
// The caption of the main window after an archive was not opened: "No model loaded: " and the
// first line of error, or, when the user declined (error empty), the archive's name and "was not
// unpacked".
std::string archiveNotOpenedCaption(const std::string& zipPath, const std::string& error);

// The texture size limit of an open, as a power-of-two exponent, with the remarks the About box
// shows. limit_px is the chosen limit (REDUCEJPGSIZE): 11 below 4096, 12 from 4096, 13 from 8192,
// 14 from 16384, 15 from 32768. Little memory (<= 4 GB) or an Intel renderer bring it to 12.
struct TextureLimit
{
    int exponent = 11;
    std::string remark;         // "Resolution reduced to 4096X4096\n" when reduced
    std::string reason;         // "Not enough memory", "No NVIDIA GPU" or both
    bool redStatusFont = false; // exponents 12 and 13 show the status strip in red
};
TextureLimit textureLimitFor(int limit_px, double memory_GB, bool intelGpu);

// Caption texts.
// " %d vertices and %d faces in %d layers in model %s"
std::string modelCaption(int vertices, int faces, int layers, const std::string& modelPath);
// " %d vertices and %d faces in %d layers   "
std::string totalsCaption(int vertices, int faces, int layers);
// " %.1fs read in"
std::string readTimeCaption(double seconds);

// The help line with hint appended once (an open never repeats a hint already in it).
std::string helpWithHint(const std::string& help, const std::string& hint);

// The picture of the view written at open for a model whose first texture is missing: the
// model path with "_thumbnail.jpg" in place of its extension. It never takes a texture's name,
// so a later open never textures the model with a screenshot.
std::string thumbnailNameOf(const std::string& modelPath);

// What an open found worth telling beside its result (a coordinate system taken from another
// model's file). Collected while the model is read,
// shown with the open's final status text; each is also a line of the trace file.
struct OpenNotes
{
    std::vector<std::string> lines;
};
// The notes of the open in progress (or the last one).
OpenNotes& openNotes();

// The final status text of an open: "Ready after adding <count> models", followed by the notes.
std::string readyText(std::size_t modelCount, const OpenNotes& notes);
// Whether the model needs that picture: its first texture is missing and no thumbnail newer than
// the model file exists, so each version of a model file gets one.
bool thumbnailWanted(const std::string& modelPath, const std::string& texture);

// Renders the current view at width x height [px] into thumbnailNameOf(modelPath) through a
// temporary file. False, with error set, when it cannot be rendered or written (no file is left
// then).
bool writeThumbnail(const std::string& modelPath, int width_px, int height_px, std::string& error);

// The trace lines of the extent after an open ("Layers ..", "Xmin, Xmax ..", ...).
std::string extentTrace(int layers, int vertices, int faces, const double minMax[6]);

} // namespace mx::models
