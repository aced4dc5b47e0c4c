#pragma once
// What the windows above the view answer it, set by a test: joined for the life of the object,
// the previous answers joined again afterwards.

#include "gis/LayerExport.h"
#include "shell/ModelState.h"
#include "view/ViewUi.h"

#include <optional>
#include <string>

namespace viewtest
{

struct ScriptedViewUi final : mx::view::ViewUi
{
    ScriptedViewUi() : previous(mx::view::viewUi()) { mx::view::joinViewUi(this); }
    ~ScriptedViewUi() override { mx::view::joinViewUi(previous); }
    ScriptedViewUi(const ScriptedViewUi&) = delete;
    ScriptedViewUi& operator=(const ScriptedViewUi&) = delete;

    int billboardSize() const override { return size; }
    void chooseBillboardSize(int sizeIndex) override { size = sizeIndex; }
    std::optional<mx::view::ChosenSign> chosenSign() const override { return sign; }
    bool toolsDialogVisible() const override { return toolsDialog; }
    bool signPaletteVisible() const override { return palette; }
    void showMarkerCount(int count) override { markerCount = count; }
    std::string gridCellName(double, double) const override { return gridCell; }
    double digitizingBlockDepth() const override { return blockDepth; }
    // Writes the layer in the model's system with its style file, as the program's writer does.
    bool saveLayer(const mx::gis::VectorLayer& layer, const std::string& path, std::string& error) override
    {
        return mx::gis::saveLayer(layer, path, GlobalCS, error);
    }

    int size = -1;
    std::optional<mx::view::ChosenSign> sign;
    bool toolsDialog = false, palette = false;
    int markerCount = -1;
    std::string gridCell;
    double blockDepth = 0;
    mx::view::ViewUi* previous;
};

} // namespace viewtest
