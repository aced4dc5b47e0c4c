/*
 * Finds how far the coordinates of an exported Collada file stand from project coordinates by
 * comparing two records of the same panels. frameFromPanels pairs scene layers with the panel rows
 * of the file by name, takes one offset per pair from the middles of their extents, and returns
 * the mean of the offsets close to the median if they are the majority. The layers must still
 * stand where the file put them, or the offset would be wrong by the move. exportedFileRefusal is
 * a separate check that compares only EPSG codes.
 */
#include "models/ExportedFrame.h"

#include "collada/EpsgTag.h"
#include "collada/PanelRecordsReader.h"
#include "core/FixedText.h"
#include "core/PanelStruct.h"
#include "engine/ov3dx.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace mx::models
{

namespace
{

// Wraps the array so that make_unique can place all MAX_PANELS rows on the heap as one object, not
// on the stack.
struct PanelTable
{
    PANEL rows[MAX_PANELS];
};

// The middle of the extent of points [m].
struct Extent
{
    // Starts with low above high, so the first point sets both ends and empty() can tell that none
    // was added.
    std::array<double, 3> low{HUGE_VAL, HUGE_VAL, HUGE_VAL}, high{-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    void add(const double p[3])
    {
        for (int k = 0; k < 3; ++k)
        {
            low[static_cast<size_t>(k)] = std::min(low[static_cast<size_t>(k)], p[k]);
            high[static_cast<size_t>(k)] = std::max(high[static_cast<size_t>(k)], p[k]);
        }
    }
    bool empty() const { return low[0] > high[0]; }
    double middle(int k) const { return (low[static_cast<size_t>(k)] + high[static_cast<size_t>(k)]) / 2; }
};

// "N/G" of a layer named "..._N_G_geometry"; empty for another name.
std::string panelNameOfLayer(const std::string& layer)
{
    const std::string ending = "_geometry";
    if (layer.size() <= ending.size() ||
        layer.compare(layer.size() - ending.size(), ending.size(), ending) != 0)
        return {};
    // "roof_12_3_geometry" leaves "roof_12_3"; the last two underscores bound the parts, giving
    // "12/3".
    const std::string rest = layer.substr(0, layer.size() - ending.size());
    const size_t group = rest.rfind('_');
    // With group at 0, group - 1 would wrap to the largest size_t and the next search would find
    // the same underscore again.
    if (group == std::string::npos || group == 0)
        return {};
    const size_t number = rest.rfind('_', group - 1);
    if (number == std::string::npos)
        return {};
    return rest.substr(number + 1, group - number - 1) + "/" + rest.substr(group + 1);
}

Extent layerExtent(const std::string& layer)
{
    Extent extent;
    double xyz[3];
    for (int i = 0; i < Ov3d_VertexCount(layer.c_str()); ++i)
        if (Ov3d_GetVertex(i, layer.c_str(), xyz))
            extent.add(xyz);
    return extent;
}

// Needs at least one value, as it reads the element at size / 2. An even count gives the upper of
// the two middle values: 1, 2, 3, 4 gives 3. The copy is taken because nth_element reorders it.
double median(std::vector<double> values)
{
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

} // namespace

std::string exportedFileRefusal(const std::string& daeFile, int modelEpsg)
{
    const int fileEpsg = collada::epsgCodeOf(daeFile);
    // A code of zero or less counts as unknown on either side and does not refuse the file.
    if (modelEpsg <= 0 || fileEpsg <= 0 || fileEpsg == modelEpsg)
        return {};
    return daeFile + "\nis not added: its coordinates are in EPSG:" + std::to_string(fileEpsg) +
           ", the model's in EPSG:" + std::to_string(modelEpsg) +
           ". Add it to a model of the same coordinate system.";
}

PanelFrame frameFromPanels(const std::string& daeFile, const std::vector<std::string>& layers,
                           std::array<double, 3>& offset)
{
    std::map<std::string, std::string> layerOfPanel;
    for (const std::string& layer : layers)
        if (const std::string name = panelNameOfLayer(layer); !name.empty())
            layerOfPanel.emplace(name, layer);
    if (layerOfPanel.empty())
        return PanelFrame::NoPanels;

    auto table = std::make_unique<PanelTable>();
    int count = 0;
    collada::readPanelsFromDae(daeFile, "", table->rows, count);
    std::vector<std::array<double, 3>> offsets;
    for (int i = 0; i < count; ++i)
    {
        const PANEL& p = table->rows[i];
        const auto layer = layerOfPanel.find(core::fieldText(p.Name));
        if (layer == layerOfPanel.end())
            continue;
        Extent corners;
        for (const TGIS_Point3D& c : p.Corners)
        {
            const double xyz[3] = {c.X, c.Y, c.Z};
            corners.add(xyz);
        }
        const Extent shape = layerExtent(layer->second);
        // Without the test for zeros, a panel lacking corners would add the negated middle of its
        // shape as an offset.
        if (shape.empty() || (corners.low == std::array<double, 3>{} && corners.high == corners.low))
            continue; // no shape, or no corners recorded
        // Middles are compared, so corners and vertices may differ in number and order. Corners
        // around x 500010 and a shape around x 10 give 500000.
        offsets.push_back({corners.middle(0) - shape.middle(0), corners.middle(1) - shape.middle(1),
                           corners.middle(2) - shape.middle(2)});
    }
    if (offsets.empty())
        return PanelFrame::NoPanels;

    // The median per axis stands among the most; a panel whose data and shape went apart does not
    // move it.
    std::array<double, 3> middle{};
    for (size_t k = 0; k < 3; ++k)
    {
        std::vector<double> axis;
        for (const auto& o : offsets)
            axis.push_back(o[k]);
        middle[k] = median(std::move(axis));
    }
    std::array<double, 3> sum{};
    size_t agreeing = 0;
    for (const auto& o : offsets)
        if (std::hypot(o[0] - middle[0], o[1] - middle[1], o[2] - middle[2]) <= kFrameAgreement_m)
        {
            ++agreeing;
            for (size_t k = 0; k < 3; ++k)
                sum[k] += o[k];
        }
    // More than half must agree: 2 of 4 is Disagreed, 3 of 4 is Agreed, and a single panel agrees
    // with itself. Past this line agreeing is at least 1, so the division is defined; on the other
    // returns offset is left untouched.
    if (2 * agreeing <= offsets.size())
        return PanelFrame::Disagreed;
    for (size_t k = 0; k < 3; ++k)
        offset[k] = sum[k] / static_cast<double>(agreeing);
    return PanelFrame::Agreed;
}

} // namespace mx::models
