#include "models/AddModels.h"

#include "collada/EpsgTag.h"
#include "engine/ov3dx.h"
#include "models/ExportedFrame.h"
#include "models/LayerTable.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/KorvelSystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <system_error>

namespace mx::models
{

namespace
{

// Files shorter than this hold no model (an empty DXF copy, a stub).
constexpr std::uintmax_t kSmallestModel_bytes = 200;

int clockSeededRandom()
{
    std::mt19937 generator(
        static_cast<unsigned>(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    return std::uniform_int_distribution<int>(0, 79)(generator);
}

bool readableModel(const std::string& path)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return !ec && size >= kSmallestModel_bytes;
}

// The export writes its asset first; the authoring tool stands well within this.
constexpr std::size_t kAssetSearch_bytes = 16 * 1024;

} // namespace

AddFormat addFormatFor(const std::string& path)
{
    const std::string extension = platform::toLowerAscii(std::filesystem::path(path).extension().string());
    AddFormat format;
    format.fileToRead = path;
    if (extension == ".dxf")
    {
        format.readCode = OV3D_READ_DXF;
        format.xRotFlag = 0;
    }
    else if (extension == ".shp" || extension == ".kml")
    {
        format.readCode = OV3D_READ_DXF;
        format.xRotFlag = 0;
        format.vectorFile = true;
        format.openFailureEnds = extension == ".kml";
        format.fileToRead = platform::changeExtension(path, ".DXF");
    }
    else if (extension == ".3ds")
    {
        format.readCode = OV3D_READ_3DS;
        format.xRotFlag = 0;
    }
    else if (extension == ".dae")
    {
        format.readCode = OV3D_READ_DAE;
        format.xRotFlag = 0;
        format.projectFrame = true;
    }
    return format;
}

bool writtenByModelExport(const std::string& daeFile, const std::string& producer)
{
    if (producer.empty())
        return false;
    std::ifstream in(daeFile, std::ios::binary);
    std::string head(kAssetSearch_bytes, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    const std::string open = "<authoring_tool>", close = "</authoring_tool>";
    const std::size_t asset = head.find("<asset"), assetEnd = head.find("</asset>", asset);
    const std::size_t tool = head.find(open, asset);
    if (asset == std::string::npos || assetEnd == std::string::npos || tool > assetEnd)
        return false;
    const std::size_t start = tool + open.size(), end = head.find(close, start);
    return end != std::string::npos && end < assetEnd &&
           platform::trim(std::string_view(head).substr(start, end - start)) ==
               platform::escapeMarkup(producer, "'");
}

std::array<double, 3> addShiftFor(const AddFormat& format, const double modelCenter[3],
                                  const double offset[3])
{
    std::array<double, 3> shift{};
    for (size_t k = 0; k < 3; ++k)
    {
        // The difference first: for a file of the open model it is exactly 0.
        const double frame = format.projectFrame ? offset[k]
                             : format.fileOffset ? offset[k] - (*format.fileOffset)[k]
                                                 : 0.0;
        shift[k] = modelCenter[k] + frame;
    }
    return shift;
}

std::string addPrefix(const std::vector<std::string>& layerNames, int random)
{
    int largest = 0;
    for (const std::string& name : layerNames)
        largest = std::max(largest, GetFirstNumber(name));
    return "P" + std::to_string(largest + 1 + random);
}

bool isImported(const std::vector<std::string>& imported, const std::string& path)
{
    return std::any_of(imported.begin(), imported.end(),
                       [&](const std::string& file) { return platform::equalsNoCase(file, path); });
}

std::vector<std::string> sceneLayerNames()
{
    std::vector<std::string> names;
    char name[256] = "";
    for (void* layer = Ov3d_GetNextLayer(nullptr, name); layer; layer = Ov3d_GetNextLayer(layer, name))
        names.emplace_back(name);
    return names;
}

namespace
{

// The new layers of one added file and the shift that brings them into the open model's frame.
struct AddedFile
{
    std::string prefix;
    std::vector<std::string> layers;
    std::array<double, 3> shift{};
};

bool hasPrefix(const std::string& name, const std::string& prefix)
{
    return name.rfind(prefix, 0) == 0 && (name.size() == prefix.size() || name[prefix.size()] == '_');
}

// True when the file's prefix names exactly its new layers and each of them moves whole: one
// translate then moves them all, and the ray queries follow the move without a rebuild.
bool movesByPrefix(const AddedFile& file, const std::vector<std::string>& sceneLayers)
{
    const auto matching =
        std::count_if(sceneLayers.begin(), sceneLayers.end(),
                      [&](const std::string& name) { return hasPrefix(name, file.prefix); });
    return static_cast<std::size_t>(matching) == file.layers.size() &&
           std::all_of(file.layers.begin(), file.layers.end(),
                       [&](const std::string& name) {
                           return hasPrefix(name, file.prefix) && name.find("EXPORTED") == std::string::npos;
                       });
}

// Point by point: the line points of every layer, the mesh points of those without "EXPORTED"
// (an exported model keeps its mesh where it was written).
void moveLayerPoints(const std::string& layer, const std::array<double, 3>& shift)
{
    const char* name = layer.c_str();
    double xyz[3];
    if (layer.find("EXPORTED") == std::string::npos)
    {
        const int vertices = Ov3d_VertexCount(name);
        for (int i = 0; i < vertices; ++i)
            if (Ov3d_GetVertex(i, name, xyz))
            {
                for (int k = 0; k < 3; ++k)
                    xyz[k] -= shift[k];
                Ov3d_SetVertex(i, name, xyz);
            }
    }
    const int lineVertices = Ov3d_2DVertexCount(name);
    for (int i = 0; i < lineVertices; ++i)
        if (Ov3d_2DGetVertex(i, name, xyz))
        {
            for (int k = 0; k < 3; ++k)
                xyz[k] -= shift[k];
            Ov3d_2DSetVertex(i, name, xyz);
        }
}

// Colours the file's line layers red and moves its layers into the open model's frame.
void moveAddedFile(const AddedFile& file, const std::vector<std::string>& sceneLayers)
{
    float red[3] = {1.0f, 0.0f, 0.0f};
    for (const std::string& layer : file.layers)
        if (Ov3d_2DVertexCount(layer.c_str()) > 0)
            Ov3d_SetMaterial_F3(layer.c_str(), 3, red);
    if (movesByPrefix(file, sceneLayers))
    {
        double offset[3] = {-file.shift[0], -file.shift[1], -file.shift[2]};
        Ov3d_Mesh_Static_Translate(file.prefix.c_str(), 1, offset);
        return;
    }
    for (const std::string& layer : file.layers)
        moveLayerPoints(layer, file.shift);
}

// Reads the file into the scene under prefix and gives the names of the layers it brought (those
// not among known); readIn tells whether the engine read it.
std::vector<std::string> readUnderPrefix(const AddFormat& format, const std::string& prefix,
                                         const std::set<std::string>& known, bool& readIn)
{
    double origin[3] = {0, 0, 0};
    readIn = Ov3d_Mesh_Static_Read_And_Add(format.readCode, format.fileToRead.c_str(), 1.0, format.xRotFlag,
                                           origin, prefix.c_str()) != 0;
    std::vector<std::string> read;
    for (const std::string& name : sceneLayerNames())
        if (!known.count(name))
            read.push_back(name);
    return read;
}

void deleteLayers(const std::vector<std::string>& layers)
{
    for (const std::string& layer : layers)
        Ov3d_DeleteLayer(layer.c_str());
}

// The refusal of a model export whose frame neither the file nor its panels show.
std::string unplacedExportMessage(const std::string& file)
{
    return file + "\nis not added: it does not record where its coordinates stand, and its panels' "
                  "shapes and recorded corners do not agree on it, so its panels cannot be placed.";
}

// The file never reached the scene: it leaves the imported list, with its reason.
void refuse(AddResult& result, AddContext& context, const std::string& why)
{
    if (context.imported)
        context.imported->pop_back();
    result.refusals.push_back(why);
}

// Sets the frame of an export that records none from its panels: the open model's own when they
// show it (a file of this model, placed exactly as before), else the one they show. Without
// panels the file is taken in the open model's frame. False when the panels show no frame.
bool placeByPanels(AddFormat& format, const std::vector<std::string>& layers, const AddContext& context)
{
    std::array<double, 3> shown{};
    switch (frameFromPanels(format.fileToRead, layers, shown))
    {
    case PanelFrame::NoPanels:
        return true;
    case PanelFrame::Disagreed:
        return false;
    case PanelFrame::Agreed:
        break;
    }
    const std::array<double, 3>& own = context.offset;
    const bool ownFrame =
        std::hypot(shown[0] - own[0], shown[1] - own[1], shown[2] - own[2]) <= kFrameAgreement_m;
    if (!ownFrame)
        format.fileOffset = shown;
    return true;
}

} // namespace

std::string exportedFileAddRefusal(const std::string& file, const std::string& producer, int epsg)
{
    const AddFormat format = addFormatFor(file);
    if (format.readCode != OV3D_READ_DAE || producer.empty() ||
        !writtenByModelExport(format.fileToRead, producer))
        return {};
    if (std::string why = exportedFileRefusal(format.fileToRead, epsg); !why.empty())
        return why;
    if (collada::projectOffsetOf(format.fileToRead) || !readableModel(format.fileToRead))
        return {};

    // The panels' frame shows only in the layers the engine reads: a look at them under a prefix
    // of their own, without drawing, and out again.
    const std::vector<std::string> before = sceneLayerNames();
    const std::set<std::string> known(before.begin(), before.end());
    const int drawingHeld = Ov3d_ReadFlag(OV3D_FLAG_NO_DRAW);
    Ov3d_WriteFlag(OV3D_FLAG_NO_DRAW, 1);
    bool readIn = false;
    const std::vector<std::string> read =
        readUnderPrefix(format, addPrefix(before, clockSeededRandom()), known, readIn);
    std::array<double, 3> offset{};
    const bool placed = frameFromPanels(format.fileToRead, read, offset) != PanelFrame::Disagreed;
    deleteLayers(read);
    Ov3d_WriteFlag(OV3D_FLAG_NO_DRAW, drawingHeld);
    return placed ? std::string() : unplacedExportMessage(format.fileToRead);
}

AddResult addModelsToScene(const std::vector<std::string>& files, AddContext& context)
{
    AddResult result;
    const std::vector<std::string> before = sceneLayerNames();
    std::set<std::string> known(before.begin(), before.end());
    int layerCount = 0, faceCount = 0;
    GetTotalVertices(layerCount, faceCount);

    std::vector<AddedFile> added;
    for (const std::string& file : files)
    {
        if (context.imported)
        {
            if (isImported(*context.imported, file))
                continue;
            context.imported->push_back(file);
        }
        AddFormat format = addFormatFor(file);
        const bool exported = format.readCode == OV3D_READ_DAE &&
                              writtenByModelExport(format.fileToRead, context.exportProducer);
        if (exported)
        {
            format.projectFrame = false;
            if (std::string why = exportedFileRefusal(format.fileToRead, context.epsg); !why.empty())
            {
                refuse(result, context, why);
                continue;
            }
            format.fileOffset = collada::projectOffsetOf(format.fileToRead);
        }
        if (format.vectorFile && context.openVectorFile)
        {
            std::string why;
            if (!context.openVectorFile(file, why) && format.openFailureEnds)
            {
                result.openFailure = "File can''t be open\n\r" + why;
                if (context.imported)
                    context.imported->pop_back(); // it never reached the scene
                break;
            }
        }
        if (!readableModel(format.fileToRead))
            continue;

        const std::vector<std::string> names = sceneLayerNames();
        const int random = context.random ? context.random() : clockSeededRandom();
        const std::string prefix = addPrefix(names, random);
        bool readIn = false;
        AddedFile read{prefix, readUnderPrefix(format, prefix, known, readIn), {}};
        if (exported && !format.fileOffset && !placeByPanels(format, read.layers, context))
        {
            deleteLayers(read.layers);
            refuse(result, context, unplacedExportMessage(format.fileToRead));
            continue;
        }
        known.insert(read.layers.begin(), read.layers.end());
        if (readIn)
            ++result.filesRead;
        if (format.readCode == OV3D_READ_DAE && context.readPanels)
            context.readPanels(format.fileToRead);
        read.shift = addShiftFor(format, context.modelCenter.data(), context.offset.data());
        added.push_back(std::move(read));
    }

    GetTotalVertices(layerCount, faceCount);
    const std::vector<std::string> sceneLayers = sceneLayerNames();
    for (const std::string& name : sceneLayers)
        Ov3d_Set_Layer_GPU_Update(name.c_str(), 1);
    for (const AddedFile& file : added)
    {
        moveAddedFile(file, sceneLayers);
        result.newLayers.insert(result.newLayers.end(), file.layers.begin(), file.layers.end());
    }
    return result;
}

} // namespace mx::models
