/*
 * Turns a pick in the scene into the state and view of the panel tools dialog, reads a typed lift
 * and builds shading file paths. An activation regroups first, then looks the picked layer up in
 * the store; a hit fills the shared selection and neighbour globals. Panel and roof picks return
 * early with GlobalPanelInfo filled, other picks go on to the measuring or billboard controls.
 */
#include "panels/PanelTools.h"

#include "collada/PanelSummary.h"
#include "core/FixedText.h"
#include "core/PanelStore.h"
#include "panels/ConstructionGroups.h"
#include "panels/NeighbourCentres.h"
#include "panels/PanelNames.h"
#include "panels/PanelsState.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/ModelState.h"

#include <charconv>

namespace mx::panels
{

ToolView activatePanelTools(const PanelToolsInput& input)
{
    ToolView view;
    PerformAdjacencyGrouping(groups);
    const int index = GetPanelIndexFromLayer(input.pick.layerName);
    view.panelIndex = index >= 0 ? index : -1;
    // Cleared before the lookup is acted on, so a pick without a panel does not keep the previous
    // panel's free position.
    GlobalNeighbourPanelCenter = TGIS_Point3D{};
    if (index >= 0)
    {
        GetLayerOfPanel(::panels[index]); // refreshes the layer table the group operations walk
        GlobalSelectedPanelIndex = index;
        GlobalNeighbourPanelCenter = GetNeighbourCenter(::panels[index], input.pick.second);
        GetNeighbourCenters(::panels[index], input.pick.first, input.pick.second);
    }
    FromShowInfo = false;
    PanelOrGroup = 0;
    const bool roof = input.pick.layerName.find("_roof") != std::string::npos;
    // The first match wins: a "_roof" layer is a roof polygon even if the lookup found a panel,
    // and a picked panel takes precedence over billboard mode.
    view.mode = roof                  ? ToolMode::RoofPolygon
                : index >= 0          ? ToolMode::Panel
                : input.billboardMode ? ToolMode::Billboard
                                      : ToolMode::Measuring;
    const bool panel = view.mode == ToolMode::Panel;
    view.panelButtons = panel;
    view.deleteAndLift = panel || roof;
    const TGIS_Point3D& next = GlobalNeighbourPanelCenter;
    view.duplicate = panel && (next.X != 0 || next.Y != 0 || next.Z != 0); // all zero: no free position
    if (panel || roof)
    {
        // A roof pick without a stored panel leaves GlobalPanel as it was, and the info and
        // caption below describe that record.
        if (index >= 0)
            GlobalPanel = ::panels[index];
        std::string csv;
        GetPanelInfo(GlobalPanel, csv);
        GlobalPanelInfo = csv;
        view.caption = (roof ? "Roof polygon " : "Panel ") + core::fieldText(GlobalPanel.Name);
        if (!input.snappedCaption.empty())
            view.caption = input.snappedCaption;
        return view;
    }
    view.measuringControls = true;
    view.billboardControls = input.billboardMode;
    view.scalingAndLabel = !input.billboardMode;
    if (input.billboardMode)
        view.caption = "Billboard";
    else if (input.lastMeasuredArea_m2 > 0.1)
        view.caption =
            platform::format("Measuring. Last measured area is %.1fm\xC2\xB2", input.lastMeasuredArea_m2);
    else
        view.caption = "Measuring";
    return view;
}

double liftFromText(const std::string& text)
{
    const std::string t = platform::trim(text);
    // from_chars accepts no leading plus sign, so it is stepped over here: "+1.5 m" gives 1.5,
    // "abc" gives 0.5.
    size_t at = (!t.empty() && t[0] == '+') ? 1 : 0;
    double value = 0.5;
    const auto result = std::from_chars(t.data() + at, t.data() + t.size(), value);
    return result.ec == std::errc() ? value : 0.5;
}

} // namespace mx::panels

std::string GetShadingCSV(const PANEL& p)
{
    // The folder of Filename is dropped, so panel files of the same name in different folders
    // share one shading path.
    return SHADINGFOLDER +
           mx::platform::fileNameOf(mx::platform::changeExtension(mx::core::fieldText(p.Filename), "")) +
           "_Shading.CSV";
}

std::string GetShadingDae(const PANEL& p)
{
    return SHADINGFOLDER +
           mx::platform::fileNameOf(mx::platform::changeExtension(mx::core::fieldText(p.Filename), "")) +
           "_Shading.dae";
}
