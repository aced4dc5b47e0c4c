#include "models/ModelExport.h"

#include "collada/EpsgTag.h"
#include "engine/ov3dx.h"
#include "models/CoordinateSystemFiles.h"
#include "platform/AtomicWrite.h"
#include "platform/FileLookup.h"
#include "platform/FolderTree.h"
#include "platform/ImageFile.h"
#include "platform/LineReader.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/KorvelSystem.h"
#include "shell/ShellState.h"

#include <cstring>
#include <filesystem>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace mx::models
{

namespace
{

// The bounds of reading a panel file for its texture: its lines are short, a few thousand of them.
constexpr std::size_t kMaxPanelFileLine = std::size_t(1) << 20;
constexpr std::size_t kMaxPanelFileLines = 1'000'000;

std::string extensionOf(const std::string& path)
{
    return platform::toLowerAscii(fs::path(path).extension().string());
}

bool exists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool sameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return fs::weakly_canonical(a, ec) == fs::weakly_canonical(b, ec);
}

// The frame a write code is written in: turned back to the stored orientation (OBJ, QMF), and
// shifted from the local frame to the model file's frame.
struct WriteFrame
{
    bool turnBack = false;
    bool shift = false;
};

WriteFrame frameFor(int code, bool localized)
{
    if (localized)
        return {.turnBack = true, .shift = false};
    switch (code)
    {
    case OV3D_WRITE_DAE:
    case OV3D_WRITE_DXF:
        return {.turnBack = false, .shift = true};
    case OV3D_WRITE_3DS:
    case OV3D_WRITE_STL:
    case OV3D_WRITE_COB:
        return {.turnBack = false, .shift = false};
    default:
        return {.turnBack = true, .shift = true};
    }
}

// Writes the shown layers with the scene moved into frame, and puts the scene back whatever
// the write gave. center is the model's centre in its file frame, Z-up. The caller holds the
// view's drawing meanwhile.
bool writeInFrame(int code, const std::string& file, const WriteFrame& frame,
                  const std::array<double, 3>& center, const std::string& producer)
{
    // After the quarter turn back the centre stands at (x, -z, y).
    double shift[3] = {center[0], center[1], center[2]};
    if (frame.turnBack)
    {
        shift[1] = -center[2];
        shift[2] = center[1];
    }
    double opposite[3] = {-shift[0], -shift[1], -shift[2]};

    if (frame.turnBack)
        Ov3d_RotateObjectX_90Plus();
    if (frame.shift)
        Ov3d_SetObjectCenter(opposite);
    Ov3d_SetProducedByName(producer.c_str());
    const bool written = Ov3d_Write(code, file.c_str(), 1.0) != 0;
    if (frame.shift)
        Ov3d_SetObjectCenter(shift);
    if (frame.turnBack)
        Ov3d_RotateObjectX_90Minus();
    return written;
}

// Layer textures a written material must not name; cleared for the write and put back after it.
class WithheldTextures
{
public:
    explicit WithheldTextures(const std::string& modelFolder)
    {
        char name[256] = "";
        for (void* layer = Ov3d_GetNextLayer(nullptr, name); layer; layer = Ov3d_GetNextLayer(layer, name))
        {
            char texture[256] = "";
            Ov3d_GetTextureName(name, texture);
            std::string why;
            // A missing texture stays named: it leaks nothing, and the user may supply it later.
            if (*texture && exists(texture) && !isExportableTexture(texture, modelFolder, why))
                m_layers.emplace_back(name, texture);
        }
        for (const auto& [layer, texture] : m_layers)
            Ov3d_SetTextureName(layer.c_str(), "");
    }
    ~WithheldTextures()
    {
        for (const auto& [layer, texture] : m_layers)
            Ov3d_SetTextureName(layer.c_str(), texture.c_str());
    }
    WithheldTextures(const WithheldTextures&) = delete;
    WithheldTextures& operator=(const WithheldTextures&) = delete;

private:
    std::vector<std::pair<std::string, std::string>> m_layers;
};

// The EPSG tag (when the file has none and a code is known), the frame of its coordinates and
// the panel data, on the temporary Collada file before it takes its name.
bool finishCollada(const std::string& file, const ExportRequest& request, std::string& error)
{
    if (!collada::tagExportedCollada(file, request.epsg, request.projectOffset, error))
        return false;
    if (request.embedPanels)
        request.embedPanels(file);
    return true;
}

void logLine(std::FILE* log, const std::string& line)
{
    if (log)
        std::fputs(line.c_str(), log);
}

void flush(std::FILE* log)
{
    if (log)
        std::fflush(log);
}

std::string fieldText(const char* field, std::size_t size)
{
    return std::string(field, strnlen(field, size));
}

const char* yesNo(bool value)
{
    return value ? "YES" : "NO";
}

} // namespace

bool isExportableTexture(const std::string& texture, const std::string& modelFolder, std::string& why)
{
    if (!exists(texture))
        why = "not found";
    else if (!platform::liesInFolderTree(texture, modelFolder.empty() ? std::string("./") : modelFolder))
        why = "outside the model's folder";
    else if (!platform::isPictureFile(texture))
        why = "not a picture";
    else
        return true;
    return false;
}

Ov3dWriteCode exportWriteCode(const std::string& output)
{
    const std::string extension = extensionOf(output);
    if (extension == ".3ds")
        return OV3D_WRITE_3DS;
    if (extension == ".qmf")
        return OV3D_WRITE_QMF;
    if (extension == ".dxf")
        return OV3D_WRITE_DXF;
    if (extension == ".dae")
        return OV3D_WRITE_DAE;
    if (extension == ".stl")
        return OV3D_WRITE_STL;
    if (extension == ".cob")
        return OV3D_WRITE_COB;
    return OV3D_WRITE_OBJ;
}

std::string proposedExportName(const std::string& modelPath)
{
    return fs::path(modelPath).replace_extension().string() + "_exported";
}

std::string colladaExportName(const std::string& output, int panelCount)
{
    return fs::path(output).replace_extension().string() + "_(" + std::to_string(panelCount) + ").DAE";
}

std::string localizedModelName(const std::string& modelPath)
{
    return fs::path(modelPath).replace_extension().string() + "_Localized.obj";
}

bool isLocalizedModel(const std::string& modelPath)
{
    return modelPath.find("_Localized.obj") != std::string::npos;
}

bool copyPrjBesideOutput(const std::string& modelPath, const std::string& output, std::string& error)
{
    const std::string source = modelPrjFile(modelPath);
    if (source.empty())
        return false;
    std::string target = platform::changeExtension(output, ".prj");
    // One spelling per file: a ".PRJ" already beside the output is the one replaced.
    if (const std::string present = platform::resolvePathNoCase(target); !present.empty())
        target = present;
    if (sameFile(source, target))
        return true;
    if (!KorvelCopyFile(source, target))
    {
        error = "Can not copy " + source + " to " + target;
        return false;
    }
    return true;
}

std::string exportTargetName(const ExportRequest& request)
{
    const bool collada = exportWriteCode(request.output) == OV3D_WRITE_DAE && !request.localized;
    return collada ? colladaExportName(request.output, request.panelCount) : request.output;
}

std::string exportModel(const ExportRequest& request, std::string& error)
{
    const int code = exportWriteCode(request.output);
    if (code == OV3D_WRITE_COB)
    {
        error = "COB files can not be written:\n" + request.output;
        return {};
    }
    if (!request.modelPath.empty() && sameFile(request.output, request.modelPath))
    {
        error = "The model can not be exported over itself:\n" + request.output;
        return {};
    }
    if (code == OV3D_WRITE_3DS)
        Ov3d_WriteFlag(OV3D_FLAG_EXPORT_3DS, 1);

    const bool collada = code == OV3D_WRITE_DAE && !request.localized;
    const std::string target = exportTargetName(request);
    // The engine writes each file through a temporary name itself; Collada output is finished
    // (tag, panel data) under its own temporary name and renamed only when complete.
    const std::string writeName = collada ? platform::temporaryNameBeside(target) : target;
    bool written = false;
    // The view keeps its last picture while the scene stands in the file's frame with textures
    // withheld, and is drawn again once all is back, before any message of the steps after.
    const int drawingHeld = Ov3d_ReadFlag(OV3D_FLAG_NO_DRAW);
    Ov3d_WriteFlag(OV3D_FLAG_NO_DRAW, 1);
    {
        const WithheldTextures withheld(platform::folderOf(request.modelPath));
        written = writeInFrame(code, writeName, frameFor(code, request.localized), request.modelCenter,
                               request.producer);
    }
    Ov3d_WriteFlag(OV3D_FLAG_NO_DRAW, drawingHeld);
    Ov3d_RenderOpenGLScene();
    if (!written)
    {
        error = "The model could not be written to\n" + target;
        return {};
    }
    if (collada)
    {
        std::error_code ec;
        if (!finishCollada(writeName, request, error))
        {
            fs::remove(writeName, ec);
            return {};
        }
        std::string reason;
        if (!platform::moveIntoPlace(writeName, target, reason))
        {
            error = "The model could not be written to\n" + reason;
            return {};
        }
    }
    // Beside the file as written: a Collada name carries the panel count the dialog did not show.
    std::string prjError;
    copyPrjBesideOutput(request.modelPath, target, prjError);
    return target;
}

std::vector<std::string> shownLayerTextures()
{
    std::vector<std::string> textures;
    std::set<std::string> seen;
    char name[256] = "";
    for (void* layer = Ov3d_GetNextLayer(nullptr, name); layer; layer = Ov3d_GetNextLayer(layer, name))
    {
        if (!Ov3d_GetLayerOutputFlag(name))
            continue; // hidden layers are not written
        char texture[256] = "";
        Ov3d_GetTextureName(name, texture);
        if (*texture && seen.insert(texture).second)
            textures.emplace_back(texture);
    }
    return textures;
}

int copyLayerTextures(const std::vector<std::string>& textures, const std::string& targetFolder,
                      const std::string& modelFolder, std::vector<std::string>& leftOut)
{
    int copied = 0;
    for (const std::string& texture : textures)
    {
        if (!exists(texture))
            continue;
        std::string why;
        if (!isExportableTexture(texture, modelFolder, why))
        {
            leftOut.push_back(texture + " (" + why + ")");
            continue;
        }
        const std::string target = platform::withTrailingSlash(targetFolder) + platform::fileNameOf(texture);
        if (!platform::resolvePathNoCase(target).empty())
            continue; // never overwrite a texture already in the output folder
        if (KorvelCopyFile(texture, target))
            ++copied;
    }
    return copied;
}

std::string leftOutTexturesText(const std::vector<std::string>& leftOut)
{
    std::string text =
        "These textures were not copied with the export and the written model does not name them:";
    for (const std::string& item : leftOut)
        text += "\n" + item;
    return text;
}

std::string panelTextureFromDae(const std::string& daeFile)
{
    // Line by line within bounds: a panel file is small, and a huge or endless file under its name
    // ends the search at once.
    std::string texture, ignored;
    platform::readLines(
        daeFile, {.maxLength = kMaxPanelFileLine, .maxLines = kMaxPanelFileLines},
        [&texture](std::string_view line, size_t)
        {
            const auto open = line.find("<init_from>");
            if (open == std::string_view::npos)
                return true;
            const auto start = open + std::strlen("<init_from>");
            const auto close = line.find("</init_from>", start);
            if (close == std::string_view::npos || close <= start)
                return true;
            texture = line.substr(start, close - start);
            return false;
        },
        ignored);
    return texture;
}

void copyPanelTextures(const PANEL* panelList, int count, const std::string& targetFolder,
                       const std::string& modelFolder, std::FILE* log, std::vector<std::string>* leftOut)
{
    // A texture named by a panel file is copied only when it is a picture of the model's own.
    const auto mayCopy = [&](const std::string& source)
    {
        std::string why;
        if (isExportableTexture(source, modelFolder, why))
            return true;
        logLine(log, platform::format("    Left out: %s (%s)\n", source.c_str(), why.c_str()));
        if (leftOut)
            leftOut->push_back(source + " (" + why + ")");
        return false;
    };
    const std::string target = platform::withTrailingSlash(targetFolder);
    logLine(log, "\n=== SaveTheModel: Copying Panel Textures ===\n");
    logLine(log, platform::format("Target directory: %s\n", target.c_str()));
    logLine(log, platform::format("Processing %d panels...\n", count));
    flush(log);

    std::set<std::string> processedTextures; // lower case: names compare without case
    for (int i = 0; i < count; ++i)
    {
        const PANEL& panel = panelList[i];
        const std::string name = fieldText(panel.Name, sizeof panel.Name);
        const std::string panelFile = fieldText(panel.Filename, sizeof panel.Filename);
        std::string texture = fieldText(panel.TextureName, sizeof panel.TextureName);
        if (texture.empty() && exists(panelFile))
            texture = panelTextureFromDae(panelFile);
        if (texture.empty())
        {
            logLine(log, platform::format("  Panel %s: No texture reference found\n", name.c_str()));
            flush(log);
            continue;
        }
        if (!processedTextures.insert(platform::toLowerAscii(texture)).second)
        {
            logLine(log, platform::format("  Panel %s: Texture '%s' already processed, skipping\n",
                                          name.c_str(), texture.c_str()));
            flush(log);
            continue;
        }
        // The name comes from a data file: the copy lands in the output folder, whatever path it holds.
        const std::string fileName = platform::fileNameOf(texture);
        const std::string panelFolder = platform::folderOf(panelFile);
        const std::string source = panelFolder + texture;
        const std::string destination = target + fileName;
        const bool sourceExists = exists(source), targetExists = exists(destination);
        logLine(log,
                platform::format("  Panel %s: Processing texture '%s'\n", name.c_str(), texture.c_str()));
        logLine(log, platform::format("    Source: %s\n", source.c_str()));
        logLine(log, platform::format("    Target: %s\n", destination.c_str()));
        logLine(log, platform::format("    Source exists: %s\n", yesNo(sourceExists)));
        logLine(log, platform::format("    Target exists: %s\n", yesNo(targetExists)));
        if (sourceExists)
        {
            if (targetExists)
                logLine(log, "    Target already exists, skipping\n");
            else if (mayCopy(source))
                logLine(log, platform::format("    Copy result: %s\n",
                                              KorvelCopyFile(source, destination) ? "SUCCESS" : "FAILED"));
        }
        else
        {
            logLine(log, "    ERROR: Source texture not found!\n");
            const std::string parent =
                panelFolder.empty() ? std::string()
                                    : platform::folderOf(panelFolder.substr(0, panelFolder.size() - 1));
            const std::string alt1 = parent + fileName;
            const std::string alt2 = platform::withTrailingSlash(modelFolder) + fileName;
            const bool alt1Exists = exists(alt1), alt2Exists = exists(alt2);
            logLine(log, platform::format("    Trying alt1: %s (%s)\n", alt1.c_str(),
                                          alt1Exists ? "EXISTS" : "NO"));
            logLine(log, platform::format("    Trying alt2: %s (%s)\n", alt2.c_str(),
                                          alt2Exists ? "EXISTS" : "NO"));
            if (alt1Exists)
            {
                if (mayCopy(alt1))
                    logLine(log, platform::format("    Alt1 copy result: %s\n",
                                                  KorvelCopyFile(alt1, destination) ? "SUCCESS" : "FAILED"));
            }
            else if (alt2Exists && mayCopy(alt2))
                logLine(log, platform::format("    Alt2 copy result: %s\n",
                                              KorvelCopyFile(alt2, destination) ? "SUCCESS" : "FAILED"));
        }
        flush(log);
    }
    logLine(log, "=== SaveTheModel: Panel Texture Copy Complete ===\n\n");
    flush(log);
}

} // namespace mx::models
