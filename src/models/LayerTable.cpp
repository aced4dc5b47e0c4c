/*
 * Walks the engine's layers in order, giving each a row and a contiguous vertex range, then
 * derives the texture globals from row 0, which the walk has to fill first.
 */
#include "models/LayerTable.h"

#include "engine/ov3dx.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"

#include <filesystem>

namespace mx::models
{

std::string textureVariant(const std::string& texture, const std::string& suffix)
{
    if (texture.empty())
        return {};
    return std::filesystem::path(texture).replace_extension().string() + suffix;
}

} // namespace mx::models

int GetTotalVertices(int& layerCount, int& faceCount)
{
    faceCount = 0;
    int running = 0;
    int row = 0;
    layerCount = Ov3d_LayerCount();
    char name[256] = "";
    for (void* layer = Ov3d_GetNextLayer(nullptr, name); layer; layer = Ov3d_GetNextLayer(layer, name))
    {
        const int n = Ov3d_VertexCount(name);
        // Ranges are zero-based and inclusive: layers of 4 and 3 vertices get 0 to 3 and 4 to 6,
        // and an empty layer ends one before its start.
        mx::shell::setLayerRow(row, name, running, running + n - 1);
        ++row;
        running += n;
        faceCount += Ov3d_FaceCount(name);
    }
    char texture[256] = "";
    Ov3d_GetTextureName(layerName[0], texture);
    JPG = texture;
    GRAY = mx::models::textureVariant(JPG, "_GRAY.JPG");
    SEPIA = mx::models::textureVariant(JPG, "_SEPIA.JPG");
    return running;
}
