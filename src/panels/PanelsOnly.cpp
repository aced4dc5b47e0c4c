#include "panels/PanelsOnly.h"

#include "core/FixedText.h"
#include "core/PanelStore.h"
#include "engine/ov3dx.h"
#include "models/LayerTable.h"
#include "panels/PanelLabels.h"
#include "panels/PanelNames.h"
#include "platform/FileLookup.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/ModelState.h"

#include <utility>
#include <vector>

namespace
{

void refreshLayerTable()
{
    int faces = 0;
    NV = GetTotalVertices(NL, faces);
}

bool stemTaken(const std::string& folder, const std::string& stem)
{
    return !mx::platform::findFiles(folder, stem + ".dae", false).empty() ||
           !mx::platform::findFiles(folder, stem + "_(*).dae", false).empty();
}

} // namespace

namespace mx::panels
{

std::string panelsOnlyFileName(const std::string& modelPath, const std::tm& t)
{
    const std::string folder = platform::folderOf(modelPath);
    const std::string stem = platform::format("Panels_%04d%02d%02d_%02d%02d%02d", t.tm_year + 1900,
                                              t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    std::string unique = stem;
    for (int n = 2; stemTaken(folder, unique); ++n)
        unique = stem + "_" + std::to_string(n);
    return folder + unique + ".dae";
}

std::string savePanelsOnly(const std::function<std::string(const std::string& file)>& exportScene,
                           const std::tm& localTime, std::string& error)
{
    if (NumPanelsCreated == 0)
    {
        error = "No panels to save";
        return {};
    }
    if (GlobalModelFileName.empty())
    {
        error = "No model is open";
        return {};
    }
    const std::string file = panelsOnlyFileName(GlobalModelFileName, localTime);
    refreshLayerTable();
    std::vector<std::pair<std::string, int>> hidden;
    for (int i = 0; i < NL && i < kMaxLayers; ++i)
    {
        const std::string layer = core::fieldText(layerName[i], kLayerNameSize);
        if (GetPanelIndexFromLayer(layer) >= 0)
            continue;
        hidden.emplace_back(layer, Ov3d_GetLayerOutputFlag(layer.c_str()));
        Ov3d_SetLayerOutputFlag(layer.c_str(), 0);
    }
    const std::string written = exportScene ? exportScene(file) : std::string();
    for (const auto& [layer, flag] : hidden)
        Ov3d_SetLayerOutputFlag(layer.c_str(), flag);
    Ov3d_RenderOpenGLScene();
    if (written.empty())
        error = "The panels were not saved to " + file;
    return written;
}

} // namespace mx::panels

int DeleteAllPanels()
{
    refreshLayerTable(); // layers added since the table was last read are panels too
    int deleted = 0;
    for (int i = 0; i < NL && i < kMaxLayers; ++i)
    {
        const std::string layer = mx::core::fieldText(layerName[i], kLayerNameSize);
        if (GetPanelIndexFromLayer(layer) >= 0 && Ov3d_DeleteLayer(layer.c_str()))
            ++deleted;
    }
    AddNamesToPanels(0);
    refreshLayerTable();
    Ov3d_RenderOpenGLScene();
    NumPanelsCreated = 0;
    NumPanelsCreatedT = 0;
    TSImportedFiles.clear();
    return deleted;
}
