#include "models/AddModels.h"

#include "engine/ov3dx.h"
#include "models/LayerTable.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/KorvelSystem.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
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

std::array<double, 3> addShiftFor(const AddFormat& format, const double modelCenter[3],
                                  const double offset[3])
{
    std::array<double, 3> shift{};
    for (int k = 0; k < 3; ++k)
        shift[k] = modelCenter[k] + (format.projectFrame ? offset[k] : 0.0);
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

void moveAddedLayer(const std::string& layer, const std::array<double, 3>& shift)
{
    const char* name = layer.c_str();
    const int lineVertices = Ov3d_2DVertexCount(name);
    if (lineVertices > 0)
    {
        float red[3] = {1.0f, 0.0f, 0.0f};
        Ov3d_SetMaterial_F3(name, 3, red);
    }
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
    for (int i = 0; i < lineVertices; ++i)
        if (Ov3d_2DGetVertex(i, name, xyz))
        {
            for (int k = 0; k < 3; ++k)
                xyz[k] -= shift[k];
            Ov3d_2DSetVertex(i, name, xyz);
        }
}

AddResult addModelsToScene(const std::vector<std::string>& files, AddContext& context)
{
    AddResult result;
    const std::vector<std::string> before = sceneLayerNames();
    std::set<std::string> known(before.begin(), before.end());
    int layerCount = 0, faceCount = 0;
    GetTotalVertices(layerCount, faceCount);

    // Each file's new layers with the shift of that file's frame.
    std::vector<std::pair<std::string, std::array<double, 3>>> moves;
    for (const std::string& file : files)
    {
        if (context.imported)
        {
            if (isImported(*context.imported, file))
                continue;
            context.imported->push_back(file);
        }
        const AddFormat format = addFormatFor(file);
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
        double origin[3] = {0, 0, 0};
        if (Ov3d_Mesh_Static_Read_And_Add(format.readCode, format.fileToRead.c_str(), 1.0, format.xRotFlag,
                                          origin, prefix.c_str()))
            ++result.filesRead;
        if (format.readCode == 42 && context.readPanels)
            context.readPanels(format.fileToRead);

        const std::array<double, 3> shift =
            addShiftFor(format, context.modelCenter.data(), context.offset.data());
        for (const std::string& name : sceneLayerNames())
            if (known.insert(name).second)
                moves.emplace_back(name, shift);
    }

    GetTotalVertices(layerCount, faceCount);
    for (const std::string& name : sceneLayerNames())
        Ov3d_Set_Layer_GPU_Update(name.c_str(), 1);
    for (const auto& [name, shift] : moves)
    {
        moveAddedLayer(name, shift);
        result.newLayers.push_back(name);
    }
    return result;
}

} // namespace mx::models
