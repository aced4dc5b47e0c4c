/*
 * Turns a chosen model path into the settings, checks and texts an open needs, and unpacks a model
 * that arrives zipped. For an archive, unzipModel runs the sequence: inspect and measure the disk,
 * ask the user if the size calls for it, unpack in a long job, then either hand back the OBJ paths
 * or remove the folder. An empty result with an empty error means the user backed out, and
 * archiveNotOpenedCaption relies on that distinction. The other functions work on their arguments
 * alone, apart from the thumbnail pair, which reads and writes files beside the model, and
 * openNotes, which holds one list shared by the whole process.
 */
#include "models/ModelOpen.h"

#include "engine/ov3dx.h"
#include "platform/FileLookup.h"
#include "platform/Paths.h"
#include "platform/SystemInfo.h"
#include "platform/TextUtil.h"
#include "platform/Zip.h"
#include "shell/LongJob.h"
#include "shell/KorvelMessages.h"
#include "shell/ShellState.h"

#include <algorithm>
#include <filesystem>

namespace mx::models
{

namespace
{
std::string lowerExtension(const std::string& path)
{
    return mx::platform::toLowerAscii(std::filesystem::path(path).extension().string());
}
} // namespace

ModelFormat modelFormatOf(const std::string& path)
{
    const std::string ext = lowerExtension(path);
    if (ext == ".dxf")
        return {.readCode = OV3D_READ_DXF, .turnZUp = false};
    if (ext == ".qmf")
        return {.readCode = OV3D_READ_QMF, .turnZUp = false};
    if (ext == ".3ds")
        return {.readCode = OV3D_READ_3DS, .turnZUp = false};
    if (ext == ".cob")
        return {.readCode = OV3D_READ_COB, .turnZUp = false};
    if (ext == ".stl")
        return {.readCode = OV3D_READ_STL, .turnZUp = false};
    if (ext == ".dae")
        return {.readCode = OV3D_READ_DAE, .turnZUp = false, .collada = true};
    // The empty braces take the defaults of ModelFormat, so this is the one return that leaves
    // turnZUp true.
    return {}; // ".obj" and every other extension
}

bool isZipModel(const std::string& path)
{
    // extension() yields only the last suffix, so "house.obj.zip" gives ".zip" and not ".obj.zip".
    return lowerExtension(path) == ".zip";
}

namespace
{
std::string sizeText(std::uint64_t bytes)
{
    // Units are powers of 1024: 1610612736 bytes print as "1.5 GB", while one byte less than 1 <<
    // 30 still prints as "1024.0 MB".
    constexpr double kMiB = 1024.0 * 1024.0;
    const double size = static_cast<double>(bytes);
    return bytes >= (1ull << 30) ? mx::platform::format("%.1f GB", size / (kMiB * 1024.0))
                                 : mx::platform::format("%.1f MB", size / kMiB);
}

// A bare file name has no folder part, so "./" stands in for it. The room check and the unpacking
// both go through here, which keeps the measured file system the one that is written to.
std::string archiveFolder(const std::string& zipPath)
{
    const std::string folder = mx::platform::folderOf(zipPath);
    return folder.empty() ? std::string("./") : folder;
}

// Removes a folder an unpack of this run made for itself. Only a folder is removed, never what a
// link standing in its place leads to; links inside it go as links, never followed.
void discardUnpackedFolder(std::string folder)
{
    // A trailing slash would make the status call below resolve a link to its target, so slashes
    // go first. The size test keeps a lone "/" and covers the empty string.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    std::error_code ec;
    // symlink_status reports a link as a link, so a link to a folder fails is_directory and is
    // left alone. A status that cannot be read ends here too.
    if (folder.empty() || !std::filesystem::is_directory(std::filesystem::symlink_status(folder, ec)))
        return;
    std::filesystem::remove_all(folder, ec);
}
} // namespace

bool checkZipModel(const std::string& zipPath, const UnzipLimits& limits, std::string& question,
                   std::string& error)
{
    question.clear();
    // Measured before the inspection because the archive's size on disk is counted in this file
    // system's blocks.
    const mx::platform::FileSystemRoom room = mx::platform::fileSystemRoom(archiveFolder(zipPath));
    mx::platform::ZipContents contents;
    std::string why;
    if (!mx::platform::inspectZip(zipPath, contents, why, room.blockBytes))
    {
        error = "Can not unzip " + zipPath + "\n" + why;
        return false;
    }
    return checkZipContents(zipPath, contents, room, limits, question, error);
}

bool checkZipContents(const std::string& zipPath, const mx::platform::ZipContents& contents,
                      const mx::platform::FileSystemRoom& room, const UnzipLimits& limits,
                      std::string& question, std::string& error)
{
    question.clear();
    const std::string folder = archiveFolder(zipPath);
    const std::uint64_t entries = contents.files + contents.folders;
    if (entries > limits.maxEntries)
    {
        error = "Can not unzip " + zipPath + "\nIt holds " + std::to_string(contents.files) + " files and " +
                std::to_string(contents.folders) + " folders; a model archive holds at most " +
                std::to_string(limits.maxEntries) + ".";
        return false;
    }
    // The reserve is added to the need, since subtracting it from freeBytes would wrap around on a
    // nearly full disk. With the default 256 MiB, an archive taking 900 MiB needs 1156 MiB free;
    // exactly that much passes.
    if (contents.diskBytes + limits.keepFree_bytes > room.freeBytes)
    {
        error = "Can not unzip " + zipPath + "\nIt unpacks to " + sizeText(contents.unpackedBytes) + " in " +
                std::to_string(contents.files) + " files, which take " + sizeText(contents.diskBytes) +
                " on the disk, but only " + sizeText(room.freeBytes) + " are free in " + folder;
        return false;
    }
    // Folders use up entries as well as files, and a disk can run out of them while bytes are
    // still free.
    if (entries > room.freeFiles)
    {
        error = "Can not unzip " + zipPath + "\nIt holds " + std::to_string(entries) +
                " files and folders, but only " + std::to_string(room.freeFiles) + " more can be made in " +
                folder;
        return false;
    }
    // Asked last, so the user is not questioned about an archive that would be refused anyway. The
    // result is still true: the caller must put a non-empty question to the user before unpacking.
    if (contents.unpackedBytes > limits.askAbove_bytes)
        question = "The archive " + mx::platform::fileNameOf(zipPath) + " unpacks to " +
                   sizeText(contents.unpackedBytes) + ".\nUnpack it?";
    return true;
}

std::vector<std::string> unpackZipModel(const std::string& zipPath, const std::string& workFolder,
                                        std::string& folder, std::string& error,
                                        const std::function<bool(int percent)>& progress)
{
    std::string why;
    folder = mx::platform::unpackZipIntoNewFolder(zipPath, archiveFolder(zipPath), "Unzipped_", workFolder,
                                                  why, progress);
    if (folder.empty())
    {
        error = "Can not unzip " + zipPath + "\n" + why;
        return {};
    }
    std::vector<std::string> models = mx::platform::findFiles(folder, "*.obj", true);
    // The folder stays in place and its name stays in folder, so removing it is up to the caller.
    if (models.empty())
        error = "No OBJ model in " + zipPath;
    return models;
}

std::vector<std::string> unzipModel(const std::string& zipPath, std::string& error, const UnzipLimits& limits)
{
    std::string question;
    if (!checkZipModel(zipPath, limits, question, error))
        return {};
    if (!question.empty() && MyMessageBox(question, "Open the model", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return {};
    // Declared outside the job because the lambda fills them by reference and they are needed
    // after it ends, folder above all for the clean-up.
    std::vector<std::string> models;
    std::string folder;
    const mx::shell::JobEnd end = mx::shell::runLongJob(
        {.title = "Unpacking " + mx::platform::fileNameOf(zipPath)},
        [&](mx::shell::JobControl& job)
        {
            models = unpackZipModel(zipPath, KORVEL_T, folder, error,
                                    [&job](int percent) { return job.progress(percent); });
            // An archive without an OBJ counts as a failed job, which leads to the clean-up below.
            return !models.empty();
        },
        error);
    // The job's end decides, not the list: models can be full although the job was cancelled.
    if (end == mx::shell::JobEnd::Done)
        return models;
    // Cancelled (even after the last file) or failed: nothing opens, and what this run unpacked
    // goes again.
    if (end == mx::shell::JobEnd::Cancelled)
        error.clear();
    discardUnpackedFolder(folder);
    return {};
}

std::string archiveNotOpenedCaption(const std::string& zipPath, const std::string& error)
{
    if (error.empty())
        return "No model loaded: " + mx::platform::fileNameOf(zipPath) + " was not unpacked";
    // Without a line break find returns npos and the whole error is used; "Can not unzip
    // a.zip\nwhy" is cut before "why".
    return "No model loaded: " + error.substr(0, error.find('\n'));
}

TextureLimit textureLimitFor(int limit_px, double memory_GB, bool intelGpu)
{
    TextureLimit limit;
    // Tested from the largest down, so a limit between two steps takes the lower one: 10000 gives
    // 13, that is 8192 pixels. Below 4096 the default 11 stays.
    if (limit_px >= 32768)
        limit.exponent = 15;
    else if (limit_px >= 16384)
        limit.exponent = 14;
    else if (limit_px >= 8192)
        limit.exponent = 13;
    else if (limit_px >= 4096)
        limit.exponent = 12;
    const char* reduced = "Resolution reduced to 4096X4096\n";
    if (memory_GB <= 4.0)
    {
        // Set outright, whatever exponent limit_px chose above.
        limit.exponent = 12;
        limit.remark = reduced;
        limit.reason = "Not enough memory";
    }
    if (intelGpu)
    {
        limit.exponent = 12;
        limit.remark = reduced;
        limit.reason += "No NVIDIA GPU";
    }
    // Worked out last so that a reduction counts: a limit of 32768 with 4 GB of memory goes from
    // 15 to 12 and turns red.
    limit.redStatusFont = limit.exponent == 12 || limit.exponent == 13;
    return limit;
}

std::string modelCaption(int vertices, int faces, int layers, const std::string& modelPath)
{
    return mx::platform::format(" %d vertices and %d faces in %d layers in model %s", vertices, faces, layers,
                                modelPath.c_str());
}

std::string totalsCaption(int vertices, int faces, int layers)
{
    return mx::platform::format(" %d vertices and %d faces in %d layers   ", vertices, faces, layers);
}

std::string readTimeCaption(double seconds)
{
    return mx::platform::format(" %.1fs read in", seconds);
}

std::string helpWithHint(const std::string& help, const std::string& hint)
{
    return help.find(hint) == std::string::npos ? help + hint : help;
}

std::string thumbnailNameOf(const std::string& modelPath)
{
    // Only the last suffix is dropped: "a/house.v2.obj" gives "a/house.v2_thumbnail.jpg". Models
    // that differ only in extension share one thumbnail.
    return std::filesystem::path(modelPath).replace_extension().string() + "_thumbnail.jpg";
}

OpenNotes& openNotes()
{
    // Created on the first call and kept until the program ends. Lines stay in it until a caller
    // clears them.
    static OpenNotes notes;
    return notes;
}

std::string readyText(std::size_t modelCount, const OpenNotes& notes)
{
    std::string text = "Ready after adding " + std::to_string(modelCount) + " models";
    for (const std::string& line : notes.lines)
        text += "; " + line;
    return text;
}

bool thumbnailWanted(const std::string& modelPath, const std::string& texture)
{
    if (modelPath.empty() || mx::platform::isExistingFile(texture))
        return false;
    std::error_code ec;
    const auto thumbnailTime = std::filesystem::last_write_time(thumbnailNameOf(modelPath), ec);
    // The error code form does not throw, so a thumbnail that does not exist yet simply means one
    // is wanted.
    if (ec)
        return true;
    const auto modelTime = std::filesystem::last_write_time(modelPath, ec);
    // Equal times count as outdated, and a model whose time cannot be read gets a picture too.
    return ec || thumbnailTime <= modelTime;
}

bool writeThumbnail(const std::string& modelPath, int width_px, int height_px, std::string& error)
{
    const std::string name = thumbnailNameOf(modelPath);
    // Written beside the final name so that the rename stays within one folder, and an earlier
    // thumbnail remains whole until the new picture is complete.
    const std::string temporary = name + ".part.jpg";
    std::error_code ec;
    if (!Ov3d_Save_Thumbnail_Image(temporary.c_str(), width_px, height_px))
    {
        // A failed save may leave part of a file. The result of the removal is ignored, as the
        // error to report is the failed save.
        std::filesystem::remove(temporary, ec);
        error = "Can not write the thumbnail " + name;
        return false;
    }
    std::filesystem::rename(temporary, name, ec);
    if (ec)
    {
        std::filesystem::remove(temporary, ec);
        error = "Can not write the thumbnail " + name;
        return false;
    }
    return true;
}

// minMax holds the pairs in the order Xmin, Xmax, Ymin, Ymax, Zmin, Zmax.
std::string extentTrace(int layers, int vertices, int faces, const double minMax[6])
{
    return mx::platform::format("Layers %d Vertices %d Faces %d\n", layers, vertices, faces) +
           mx::platform::format("Xmin, Xmax %.2lf %.2lf\n", minMax[0], minMax[1]) +
           mx::platform::format("Ymin, Ymax %.2lf %.2lf\n", minMax[2], minMax[3]) +
           mx::platform::format("Zmin, Zmax %.2lf %.2lf\n", minMax[4], minMax[5]);
}

} // namespace mx::models
