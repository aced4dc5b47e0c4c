/*
 * Converts between the stored panel names and the engine layers that show them, names the next
 * panel and sorts the store. Every lookup that starts from a layer passes through one splitter,
 * which reports two different kinds of refusal. The lookup from a panel to its layer runs the same
 * conversion over the layer table until a name matches. The functions work directly on the shared
 * store and layer table and cache nothing, so a store index taken before a sort may point at
 * another panel afterwards.
 */
#include "panels/PanelNames.h"

#include "collada/PanelFiles.h"
#include "core/FixedText.h"
#include "core/PanelStore.h"
#include "models/LayerTable.h"
#include "panels/PanelRecords.h"
#include "panels/PanelsState.h"
#include "platform/TextUtil.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"

#include <algorithm>
#include <vector>

namespace
{

using mx::core::fieldText;

// An empty text gives one empty part, so the result always has a last part to look at.
// Neighbouring underscores give empty parts between them.
std::vector<std::string> splitAtUnderscore(const std::string& text)
{
    std::vector<std::string> parts(1);
    for (const char c : text)
    {
        if (c == '_')
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// The parts of a panel layer name, or an empty list (why: 1 "UNKNOWN", 2 "").
std::vector<std::string> panelLayerParts(const std::string& layer, int& why)
{
    why = 0;
    if (layer.empty() || layer[0] != 'P')
    {
        why = 1;
        return {};
    }
    std::vector<std::string> parts = splitAtUnderscore(layer);
    // The last part is tested before the count, so "P7" is refused with 2 and "P7_geometry" with
    // 1.
    if (parts.back() != "geometry")
    {
        why = 2;
        return {};
    }
    if (parts.size() < 4)
    {
        why = 1;
        return {};
    }
    return parts;
}

// N and G of a name "N/G"; false when it does not read so.
bool numberAndGroup(const std::string& name, long& number, long& group)
{
    const auto slash = name.find('/');
    if (slash == 0 || slash == std::string::npos)
        return false;
    char* end = nullptr;
    number = std::strtol(name.c_str(), &end, 10);
    // The number must end exactly at the slash, so "12a/3" is refused. After the slash one
    // readable number is enough: "12/3x" still gives 12 and 3.
    if (end != name.c_str() + slash)
        return false;
    group = std::strtol(name.c_str() + slash + 1, &end, 10);
    return end != name.c_str() + slash + 1;
}

} // namespace

std::string GetNewPanelname()
{
    long largest = 0;
    for (int i = 0; i < NumPanelsCreated; ++i)
    {
        const std::string name = fieldText(panels[i].Name);
        long number = 0;
        size_t digits = 0;
        // The limit stops the reading after nine digits at most, so the number cannot overflow.
        // With "12/4" and "7/9" stored and 15 the highest file number, the new name begins with
        // 16.
        while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9' && number < 100000000)
            number = number * 10 + (name[digits++] - '0');
        if (digits > 0)
            largest = std::max(largest, number);
    }
    // Files of panels of earlier sessions, or of another program on the same model, keep their
    // numbers: a new panel's file never takes one of their names.
    largest = std::max(largest, mx::collada::highestPanelFileNumber(PANELSFOLDER));
    const int group = std::clamp(GlobalPanelGroup, 1, 990);
    return std::to_string(largest + 1) + "/" + std::to_string(group);
}

std::string GetPanelNameFromLayer(const std::string& Layer)
{
    int why = 0;
    const std::vector<std::string> parts = panelLayerParts(Layer, why);
    if (why == 1)
        return "UNKNOWN";
    if (why == 2)
        return "";
    // Counting from the end lets the prefix hold underscores itself: "P1_a_12_3_geometry" gives
    // "12/3".
    return parts[parts.size() - 3] + "/" + parts[parts.size() - 2];
}

int GetPanelIndexFromLayer(const std::string& Layer)
{
    int why = 0;
    const std::vector<std::string> parts = panelLayerParts(Layer, why);
    // Both refusals become -1000, which keeps them apart from the -1 of a well-formed name that is
    // not stored.
    if (why != 0)
        return -1000;
    return GetPanelIndexFromName(parts[parts.size() - 3] + "/" + parts[parts.size() - 2]);
}

std::string GetLayerOfPanel(const PANEL& p)
{
    int faceCount = 0;
    GetTotalVertices(NL, faceCount); // the layer table and its count, as the engine now holds them
    const std::string name = fieldText(p.Name);
    for (int i = 0; i < NL && i < kMaxLayers; ++i)
    {
        const std::string layer = fieldText(layerName[i], kLayerNameSize);
        if (mx::platform::equalsNoCase(GetPanelNameFromLayer(layer), name))
            return layer;
    }
    return {};
}

std::string GetPrefixOfPanel(const PANEL& p)
{
    const std::string layer = GetLayerOfPanel(p);
    const auto at = layer.find("_geometry");
    if (at != std::string::npos)
        return layer.substr(0, at);
    // When no layer was found, the empty text splits into a single part and the prefix is empty
    // too.
    const std::vector<std::string> parts = splitAtUnderscore(layer);
    if (parts.size() < 4)
        return {};
    std::string prefix;
    for (size_t i = 0; i + 3 < parts.size(); ++i)
        prefix += (i ? "_" : "") + parts[i];
    return prefix;
}

void SortPanels()
{
    auto key = [](const PANEL& p)
    {
        long number = 0, group = 0;
        const bool ok = numberAndGroup(fieldText(p.Name), number, group);
        // Tuples compare from the left, so the flag puts unreadable names last. These all share
        // one key, and only a stable sort keeps their order. The numbers compare as numbers: "2/1"
        // comes before "10/1".
        return std::make_tuple(!ok, ok ? number : 0, ok ? group : 0);
    };
    std::stable_sort(panels, panels + NumPanelsCreated,
                     [&key](const PANEL& a, const PANEL& b) { return key(a) < key(b); });
}

namespace mx::panels
{

std::string panelListText()
{
    std::string text = "Panels sorted:\n";
    // The leading :: is needed, because inside mx::panels the bare name finds the namespace and
    // not the store.
    for (int i = 0; i < NumPanelsCreated; ++i)
        text += fieldText(::panels[i].Name) + "\n";
    return text;
}

} // namespace mx::panels

void ListPanels()
{
    MyMessageBox(mx::panels::panelListText(), std::to_string(NumPanelsCreated) + " panels", 32);
}
