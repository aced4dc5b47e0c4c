/*
 * Puts a coloured text label over each stored panel and switches the roof plane layers on or off.
 * A call to show labels clears the earlier ones, then regroups the panels, because both text and
 * colour depend on the group letter. The colour is the letter's rank among those present, so it
 * can change when a group appears or goes. The tick observer hears the new state before the scene
 * is drawn.
 */
#include "panels/PanelLabels.h"

#include "core/FixedText.h"
#include "core/PanelStore.h"
#include "engine/ov3dx.h"
#include "models/LayerTable.h"
#include "panels/ConstructionGroups.h"
#include "panels/PanelOverlays.h"
#include "panels/PanelsState.h"
#include "shell/Geodesy.h"
#include "shell/ModelState.h"

#include <algorithm>
#include <cctype>

namespace
{

std::function<void(bool)>& tickObserver()
{
    // Built on first use, so an observer can be set even during static initialisation elsewhere.
    static std::function<void(bool)> observer;
    return observer;
}

} // namespace

namespace mx::panels
{

const LabelColour kLabelColours[7] = {{255, 255, 0}, {0, 255, 0},   {255, 0, 0},   {0, 255, 255},
                                      {255, 0, 255}, {255, 165, 0}, {255, 127, 80}};

std::string panelLabelText(const PANEL& p)
{
    std::string name = core::fieldText(p.Name);
    const auto slash = name.find('/');
    if (slash != std::string::npos)
        name.erase(slash);
    // Letter 0 means no group; appending it would put a zero byte into the text.
    if (p.GroupingName != 0)
        name += p.GroupingName;
    return name;
}

std::vector<char> distinctGroupLetters()
{
    std::vector<char> letters;
    for (int i = 0; i < NumPanelsCreated; ++i)
        if (std::find(letters.begin(), letters.end(), ::panels[i].GroupingName) == letters.end())
            letters.push_back(::panels[i].GroupingName);
    std::sort(letters.begin(), letters.end(),
              [](char a, char b) {
                  // The casts matter: tolower is undefined for a negative char. "b" and "B"
                  // compare equal here but stay two entries, each with its own rank.
                  return std::tolower(static_cast<unsigned char>(a)) <
                         std::tolower(static_cast<unsigned char>(b));
              });
    return letters;
}

LabelColour labelColourFor(char letter, const std::vector<char>& letters)
{
    const auto at = std::find(letters.begin(), letters.end(), letter);
    // A letter that is not in the list falls back to rank 0, yellow. The eighth letter has rank 7,
    // and 7 % 7 brings it back to yellow too.
    const size_t rank = at == letters.end() ? 0 : static_cast<size_t>(at - letters.begin());
    return kLabelColours[rank % 7];
}

void setLabelTickObserver(std::function<void(bool shown)> observer)
{
    tickObserver() = std::move(observer);
}

bool labelTickObserverSet()
{
    return static_cast<bool>(tickObserver());
}

} // namespace mx::panels

void AddNamesToPanels(int ma)
{
    using namespace mx::panels;
    removePanelLabels();
    removeSnapMarkers();
    panelOverlays().labelsShown = ma != 0;
    if (tickObserver())
        tickObserver()(ma != 0);
    if (ma == 0)
    {
        Ov3d_RenderOpenGLScene();
        return;
    }
    PerformAdjacencyGrouping(groups);
    const std::vector<char> letters = distinctGroupLetters();
    for (int i = 0; i < NumPanelsCreated; ++i)
    {
        const PANEL& p = panels[i];
        const LabelColour colour = labelColourFor(p.GroupingName, letters);
        const float rgb[3] = {colour.red / 255.0f, colour.green / 255.0f, colour.blue / 255.0f};
        // The scene works relative to the origin OC, while panels are stored in project
        // coordinates.
        const double position[3] = {p.CenterPoint.X - OC(0), p.CenterPoint.Y - OC(1),
                                    p.CenterPoint.Z - OC(2)};
        const double pivot[3] = {position[0], position[1], position[2] + 0.25};
        makePanelLabel(position, pivot, panelLabelText(p), rgb);
    }
    Ov3d_RenderOpenGLScene();
}

void ShowHideroofplanes(int flag)
{
    // Roof planes digitized since the model was opened are in the scene but not yet in the
    // table: it is read afresh.
    int faces = 0;
    GetTotalVertices(NL, faces);
    for (int i = 0; i < NL && i < kMaxLayers; ++i)
    {
        const std::string layer = mx::core::fieldText(layerName[i], kLayerNameSize);
        if (layer.find("_roof_polygon_geometry") != std::string::npos)
            Ov3d_SetLayerOutputFlag(layer.c_str(), flag);
    }
    Ov3d_RenderOpenGLScene();
}
