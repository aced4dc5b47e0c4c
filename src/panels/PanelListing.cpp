/*
 * Writes panel lists as CSV, either from the placed panels or from those a Collada file adds to
 * panelsT. Both routes build the whole text in memory through panelListText and hand it to an
 * atomic write; they differ in table, index range and target path. The list from memory regroups
 * the panels first, and the Collada list covers just the records its own read appended. Trace
 * lines go to the global log when one is open, and a failed write gives an empty path.
 */
#include "panels/PanelListing.h"

#include "panels/ConstructionGroups.h"
#include "panels/PanelsState.h"

#include "collada/PanelRecordsReader.h"
#include "core/PanelStore.h"
#include "panels/PanelNames.h"
#include "platform/AtomicWrite.h"
#include "platform/TextCodec.h"
#include "platform/TextUtil.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"

#include <QDateTime>

#include <cstring>
#include <filesystem>

namespace mx::panels
{

namespace
{

std::string field(const char* text, size_t size)
{
    // The length is bounded because a text that fills its array completely has no terminating
    // zero.
    return std::string(text, strnlen(text, size));
}

char groupingOf(const PANEL& p)
{
    // A panel in no group gets a space, so no zero byte lands in the line or the log.
    return p.GroupingName ? p.GroupingName : ' ';
}

const char* roofOf(const PANEL& p)
{
    return p.RoofType == 0 ? "Tiled" : "Flat";
}

} // namespace

std::string panelListLine(const PANEL& p, const std::string& layer)
{
    // Trimming serves the test alone: a layer name of blanks counts as missing, while a real name
    // keeps its own spaces.
    const std::string shownLayer = platform::trim(layer).empty() ? "(MISSING)" : layer;
    // The texts come from panel files, maybe received ones: a comma or a line end in them is
    // quoted, a control character left out, so every line keeps its 16 columns.
    const auto text = [](const char* value, size_t size) { return platform::csvField(field(value, size)); };
    // The order must stay that of kPanelListHeader. Tilt and azimuth lose their fraction by
    // truncation toward zero, so 29.9 is listed as 29.
    return text(p.ModuleType, sizeof p.ModuleType) + "," + platform::csvField(shownLayer) + "," +
           text(p.Name, sizeof p.Name) + "," + text(p.Filename, sizeof p.Filename) + "," +
           platform::format("%d,%c,", p.Row, groupingOf(p)) + text(p.TextureName, sizeof p.TextureName) +
           platform::format(",%d,%d,%d,%d,%s,%.6f,%.6f,%.6f,%.6f", p.Length, p.Width,
                            static_cast<int>(p.DTilt), static_cast<int>(p.DAzimuth), roofOf(p),
                            p.PanelPowerratingKW, p.CenterPoint.X, p.CenterPoint.Y, p.CenterPoint.Z);
}

std::string panelListText(const PANEL* table, int first, int count,
                          const std::function<std::string(const PANEL&)>& layerOf, std::FILE* log,
                          const char* tracePrefix)
{
    std::string out = std::string(kPanelListHeader) + "\r\n";
    // With first 4 and count 3 this lists entries 4, 5 and 6. A count of 0 leaves the header line
    // alone.
    for (int i = first; i < first + count; ++i)
    {
        const PANEL& p = table[i];
        // Without a layerOf function the name is empty, and the line shows "(MISSING)".
        const std::string layer = layerOf ? layerOf(p) : std::string();
        if (log)
        {
            // The number in brackets is the index in the table, so a list that starts at first 4
            // is traced from [4].
            std::fprintf(log, "%s[%d]: Name='%s' Row=%d Grouping='%c' RoofType=%s PowerKW=%.6f\n",
                         tracePrefix, i, field(p.Name, sizeof p.Name).c_str(), p.Row, groupingOf(p),
                         roofOf(p), p.PanelPowerratingKW);
            std::fprintf(log, "  Filename='%s'\n  TextureName='%s'\n",
                         field(p.Filename, sizeof p.Filename).c_str(),
                         field(p.TextureName, sizeof p.TextureName).c_str());
            if (platform::trim(layer).empty())
                std::fprintf(log, "  WARNING: Layer name NOT FOUND for panel '%s'\n",
                             field(p.Name, sizeof p.Name).c_str());
            else
                std::fprintf(log, "  Layer='%s'\n", layer.c_str());
        }
        out += panelListLine(p, layer) + "\r\n";
    }
    return out;
}

std::string panelListPathForDae(const std::string& dae)
{
    std::filesystem::path p(dae);
    // Just the last extension goes: "a.b.dae" becomes "a.b_PanelList.csv".
    p.replace_extension();
    return p.string() + "_PanelList.csv";
}

} // namespace mx::panels

std::string ListPanelsInfoFromMemory()
{
    // This check comes before the regrouping and the listing, so neither runs with a count beyond
    // the table's limit.
    if (NumPanelsCreated < 1 || NumPanelsCreated > MAX_PANELS)
    {
        if (SunGlobalLogfile)
            std::fprintf(SunGlobalLogfile, "ERROR: Invalid NumPanelsCreated value: %d\n", NumPanelsCreated);
        return {};
    }
    // The list carries each panel's group letter and row: they are made current first.
    PerformAdjacencyGrouping(groups);
    // The time stamp resolves to one second, so two lists made within the same second get the same
    // path. The folder is joined without a separator, so KORVEL_T has to end in one.
    const std::string path =
        KORVEL_T + QDateTime::currentDateTime().toString("yyyyMMdd_hhmmss").toStdString() + "PanelsInfo.csv";
    std::FILE* log = SunGlobalLogfile;
    if (log)
        std::fprintf(
            log,
            "\n=== ListPanelsInfoFromMemory DEBUG ===\nNumPanelsCreated: %d\nWriting to: %s\nRoofType: "
            "0=Tiled, 1=Flat\n",
            NumPanelsCreated, path.c_str());
    const std::string text =
        mx::panels::panelListText(panels, 0, NumPanelsCreated, GetLayerOfPanel, log, "Panel");
    std::string error;
    if (!mx::platform::writeAtomically(path, text, error))
    {
        if (log)
            std::fprintf(log, "ERROR: Cannot create memory CSV file: %s\n", path.c_str());
        return {};
    }
    if (log)
        std::fprintf(
            log,
            "ListPanelsInfoFromMemory: %d panels exported to %s\nFormat: RoofType 0=Tiled, 1=Flat; Layer "
            "'(MISSING)' when not found\n",
            NumPanelsCreated, path.c_str());
    return path;
}

std::string ListPanelsInfo(const std::string& DAE)
{
    // Taken before the read, which appends to panelsT; afterwards the start of the new records
    // could no longer be read from the counter.
    const int first = NumPanelsCreatedT;
    const int added = GetPanelsFromDae(DAE);
    std::FILE* log = SunGlobalLogfile;
    if (log)
        std::fprintf(log, "\n=== ListPanelsInfo (DAE parse) ===\nInput DAE: %s\nPanels added: %d\n",
                     DAE.c_str(), added);
    const std::string path = mx::panels::panelListPathForDae(DAE);
    // When the file adds no panels, a list with just the header is still written and its path
    // returned.
    const std::string text =
        mx::panels::panelListText(panelsT, first, added, GetLayerOfPanel, log, "Parsed PanelT");
    std::string error;
    if (!mx::platform::writeAtomically(path, text, error))
    {
        if (log)
            std::fprintf(log, "ERROR: Cannot create CSV file from DAE: %s\n", path.c_str());
        return {};
    }
    if (log)
        std::fprintf(log, "ListPanelsInfo: %d panels written to %s (from %s)\n", added, path.c_str(),
                     DAE.c_str());
    return path;
}
