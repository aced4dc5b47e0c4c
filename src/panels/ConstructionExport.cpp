/*
 * Turns the stored panels into mounting drawings, one construction group at a time. The chain
 * files are written first and then read back: the last index on each of their first two lines
 * picks the panels whose size, tilt and height above the roof go to Panel2CSV, and CSV2SVG makes
 * the page from its result. Panels are addressed by store index throughout, so the store must keep
 * its order between writing the files and drawing. A group that fails leaves a message and the
 * loop goes on with the next.
 */
#include "panels/ConstructionExport.h"

#include "core/PanelStore.h"
#include "engine/ov3dx.h"
#include "panels/DrawingSvg.h"
#include "panels/GroupChainFiles.h"
#include "panels/MountingDrawing.h"
#include "panels/PanelLabels.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "core/Geometry.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"

#include <cctype>

namespace
{

using namespace mx::panels;

// The store indices of a chain line; false when an item is no index of a stored panel.
bool chainIndices(const std::string& line, std::vector<int>& indices, std::string& bad)
{
    indices.clear();
    for (const std::string& item : mx::shell::splitDelimited(line, ','))
    {
        const std::string text = mx::platform::trim(item);
        // At most nine digits keep std::stoi within int, so it cannot throw. An empty item, a sign
        // or a letter becomes -1 and is refused below.
        bool digits = !text.empty() && text.size() <= 9;
        for (const char c : text)
            digits = digits && std::isdigit(static_cast<unsigned char>(c));
        const int index = digits ? std::stoi(text) : -1;
        if (index < 0 || index >= NumPanelsCreated)
        {
            bad = text;
            return false;
        }
        indices.push_back(index);
    }
    return !indices.empty();
}

// The panel's length up the slope and along the row [mm].
double upSlope_mm(const PANEL& p)
{
    // Landscape swaps the two sides: with Length 1722 and Width 1134 a landscape panel takes 1134
    // up the slope and 1722 along the row.
    return p.Landscape ? p.Width : p.Length;
}
double alongRow_mm(const PANEL& p)
{
    return p.Landscape ? p.Length : p.Width;
}

// The customer's name on one line: line ends become blanks, other control characters go.
std::string oneLine(const std::string& text)
{
    return mx::platform::trim(mx::platform::withoutControlCharacters(text));
}

} // namespace

namespace mx::panels
{

std::string constructionNameOf(const std::string& chainFile)
{
    // The extension is removed first so that it cannot end up in the name.
    // "Roof_Group1_GroupB_K2.csv" gives "B_K2"; a stem without "_Group" is used whole.
    const std::string stem = platform::fileNameOf(platform::changeExtension(chainFile, ""));
    const auto at = stem.rfind("_Group");
    const std::string name = at == std::string::npos ? stem : stem.substr(at + 6);
    return name.substr(0, 99);
}

std::optional<GroupChainSummary> readGroupChainFile(const std::string& path, std::string& message)
{
    GroupChainSummary summary;
    summary.constructionName = constructionNameOf(path);
    std::vector<std::string> lines = platform::readTextLines(path);
    // Trailing blank lines go, so that more than one line below means there is a second row to
    // parse.
    while (!lines.empty() && platform::trim(lines.back()).empty())
        lines.pop_back();
    if (lines.empty())
    {
        message = summary.constructionName + " failed to create csv";
        return std::nullopt;
    }
    std::vector<int> first, second;
    std::string bad;
    // Both rows are checked against the store here, which lets the caller index panels with the
    // result directly. Lines after the second are not looked at.
    if (!chainIndices(lines[0], first, bad) || (lines.size() > 1 && !chainIndices(lines[1], second, bad)))
    {
        message = summary.constructionName + ": the group file names the panel \"" + bad +
                  "\", which is not one of the " + std::to_string(NumPanelsCreated) +
                  " panels stored. The group is skipped; export the construction data again.";
        return std::nullopt;
    }
    summary.panelsInRow1 = static_cast<int>(first.size());
    summary.firstRowPanel = first.back();
    summary.secondRowPanel = second.empty() ? -1 : second.back();
    return summary;
}

std::optional<double> heightAboveRoof_mm(const PANEL& panel)
{
    const TGIS_Point3D& c = panel.Corners[3];
    // Both ends of the ray are shifted by OC and hit is compared in that same frame, so the
    // distance needs no shift back. A hit 0.35 m below the corner gives 350.
    double from[3] = {c.X - OC(0), c.Y - OC(1), c.Z - OC(2)};
    double to[3] = {from[0], from[1], from[2] - kRoofRayLength_m};
    double hit[3];
    if (!Ov3d_Get_Line_Mesh_Intersection_Point(from, to, 0.03, hit, 0))
        return std::nullopt;
    return distance(from[0], from[1], from[2], hit[0], hit[1], hit[2]) * 1000.0;
}

ConstructionExportResult exportConstructionData(const std::string& customer,
                                                const std::function<void(const std::string& svg)>& open)
{
    ConstructionExportResult result;
    ShowHideroofplanes(0);
    result.groupFiles = GenerateConstructionCSVs(&result.messages);
    AddNamesToPanels(1);
    for (const std::string& file : result.groupFiles)
    {
        std::string message;
        const std::optional<GroupChainSummary> chain = readGroupChainFile(file, message);
        if (!chain)
        {
            result.messages.push_back(message);
            continue;
        }
        const PANEL& first = ::panels[chain->firstRowPanel];
        if (first.RoofType == 0)
            continue; // tiled roofs get their chain file and labels, no mounting drawing
        GroupDrawing drawing;
        drawing.constructionName = chain->constructionName;
        const double L2 = chain->secondRowPanel >= 0 ? upSlope_mm(::panels[chain->secondRowPanel]) : 0;
        // Panel sizes only, without gaps: 5 panels of 1134 mm make 5670 mm, which the header shows
        // as "Depth: 567.0".
        const double totalLength_mm = alongRow_mm(first) * chain->panelsInRow1;
        std::optional<double> above = heightAboveRoof_mm(first);
        // Must be set before the fallback fills above; afterwards a measured height and a lift
        // look the same, and the footer depends on the difference.
        drawing.heightFromLift = !above;
        if (!above)
            above = first.Lift * 1000.0;
        std::string error;
        drawing.drawingCsv = Panel2CSV(chain->constructionName, static_cast<float>(upSlope_mm(first)),
                                       static_cast<float>(L2), static_cast<float>(first.DTilt),
                                       static_cast<float>(*above), kBlockHeight_mm, kBlockLength_mm, error);
        if (drawing.drawingCsv.empty())
        {
            result.messages.push_back(chain->constructionName + ": " + error);
            continue;
        }
        const std::string header =
            chain->constructionName + platform::format("     Depth: %.1f", totalLength_mm / 10);
        std::string footer = oneLine(customer);
        if (drawing.heightFromLift)
            footer +=
                (footer.empty() ? "" : "   ") +
                std::string("No roof found below the panel: its height above the roof is the panel's lift");
        drawing.svg = CSV2SVG(drawing.drawingCsv, header, footer, error);
        // A failed page still leaves its entry in drawings, with the CSV filled and svg empty.
        if (drawing.svg.empty())
            result.messages.push_back(chain->constructionName + ": " + error);
        else if (open)
            open(drawing.svg);
        result.drawings.push_back(drawing);
    }
    return result;
}

} // namespace mx::panels
