/*
 * Writes one CSV file for each group of adjoining panels, holding the panel indices in the order
 * in which the panels follow one another from left to right. GenerateConstructionCSVs() removes
 * the earlier files, has the panels grouped into the global groups, and then analyses and writes
 * each group. AnalyzeGroupProperties() must run before EmitGroupCSV(), because its row count
 * decides how the chains are built and its code becomes part of the file name. Chains grow by
 * comparing panel edges in plan: corners 0-1 serve as the left edge and 3-2 as the right one.
 * Panels, groups, model name and trace file are shared globals.
 */
#include "panels/GroupChainFiles.h"

#include "core/FixedText.h"
#include "core/PanelStore.h"
#include "panels/ConstructionGroups.h"
#include "panels/PanelsState.h"
#include "platform/AtomicWrite.h"
#include "platform/FileLookup.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"
#include "shell/ModelState.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

namespace
{

using namespace mx::panels;

// Does nothing while no log file is open, so callers need not check.
void trace(const std::string& line)
{
    if (SunGlobalLogfile)
        std::fprintf(SunGlobalLogfile, "%s\n", line.c_str());
}

// Plan distance between the edge a0-a1 of one panel and the edge b0-b1 of another, measured from
// the midpoint of b: c1 = nearest point of a to that midpoint, c2 = nearest point of b to c1.
// Coordinates are taken relative to a0, so their size costs no precision.
double edgeGap(const TGIS_Point3D& a0, const TGIS_Point3D& a1, const TGIS_Point3D& b0, const TGIS_Point3D& b1)
{
    const double ax1 = a1.X - a0.X, ay1 = a1.Y - a0.Y;
    const double bx0 = b0.X - a0.X, by0 = b0.Y - a0.Y, bx1 = b1.X - a0.X, by1 = b1.Y - a0.Y;
    double c1x = 0, c1y = 0, c2x = 0, c2y = 0;
    // For a from (0,0) to (0,2) and b from (0.02,1) to (0.02,3) the midpoint of b is (0.02,2), c1
    // is (0,2), c2 is (0.02,2) and the gap is 0.02.
    ClosestPointOnSegment(0, 0, ax1, ay1, 0.5 * (bx0 + bx1), 0.5 * (by0 + by1), &c1x, &c1y);
    ClosestPointOnSegment(bx0, by0, bx1, by1, c1x, c1y, &c2x, &c2y);
    return Distance2D(c1x, c1y, c2x, c2y);
}

// The limit itself still counts, and the slack keeps rounding in the coordinates from rejecting a
// gap that lies right on it.
bool withinChainEdge(double gap)
{
    return gap <= kChainEdge_m + kThresholdSlack_m;
}

// Appends the chain that starts at start, marking every panel written in used.
std::vector<int> chainFrom(int start, const CONSTRUCTION_GROUP& g, std::vector<char>& used)
{
    std::vector<int> chain{start};
    used[static_cast<size_t>(start)] = 1;
    // Each round marks a new panel and FindNextPanel() passes over marked ones, so the loop ends
    // even on a closed ring: 4, 5, 6 and back to 4 gives 4,5,6. used needs an entry for each
    // created panel, since it is indexed by panel number.
    for (int next = FindNextPanel(start, &g, used, nullptr); next >= 0;
         next = FindNextPanel(next, &g, used, nullptr))
    {
        chain.push_back(next);
        used[static_cast<size_t>(next)] = 1;
    }
    return chain;
}

std::vector<int> singleRowChain(const CONSTRUCTION_GROUP& g)
{
    std::vector<char> used(static_cast<size_t>(NumPanelsCreated), 0);
    int start = -1;
    // Takes the first member, in group order, whose left edge adjoins no other member.
    for (int m = 0; m < g.panelCount && start < 0; ++m)
        if (!HasLeftNeighbor(g.panelIndices[m], &g, nullptr))
            start = g.panelIndices[m];
    if (start < 0)
    {
        // Every member has a left neighbour (a closed ring): the chain starts at the seed.
        trace("EmitGroupCSV: no member without a left neighbour; starting at the first member");
        start = g.panelIndices[0];
    }
    return chainFrom(start, g, used);
}

// The members grouped into height rows (each within kHeightRow_m of its row's first member),
// lowest first.
std::vector<std::vector<int>> heightRows(const CONSTRUCTION_GROUP& g)
{
    std::vector<int> sorted(g.panelIndices, g.panelIndices + g.panelCount);
    // Ascending height matters below: it makes the first panel of a row its lowest, and the rows
    // come out from bottom to top.
    for (size_t i = 0; i < sorted.size(); ++i)
        for (size_t j = i + 1; j < sorted.size(); ++j)
            if (panels[sorted[i]].CenterPoint.Z > panels[sorted[j]].CenterPoint.Z)
                std::swap(sorted[i], sorted[j]);
    std::vector<std::vector<int>> rows;
    for (const int index : sorted)
    {
        const double z = panels[index].CenterPoint.Z;
        // Heights are compared with the row's first member, not its latest, so a row can't creep
        // upwards. If the limit were 0.3, heights 0, 0.2 and 0.4 would give the rows 0, 0.2 and
        // 0.4 alone.
        auto row = std::find_if(
            rows.begin(), rows.end(),
            [&](const std::vector<int>& r)
            { return std::abs(panels[r.front()].CenterPoint.Z - z) <= kHeightRow_m + kThresholdSlack_m; });
        if (row == rows.end())
            rows.push_back({index});
        else
            row->push_back(index);
    }
    return rows;
}

// Builds one chain per height row found by heightRows(), lowest row first.
std::vector<std::vector<int>> twoRowChains(const CONSTRUCTION_GROUP& g)
{
    std::vector<std::vector<int>> chains;
    const std::vector<std::vector<int>> rows = heightRows(g);
    for (size_t r = 0; r < rows.size(); ++r)
    {
        // edgeGap() ignores height, so a chain could step into another row where the edges are
        // close in plan. Marking the other rows as used beforehand confines it to its own; the
        // marks are made afresh for each row.
        std::vector<char> used(static_cast<size_t>(NumPanelsCreated), 0);
        for (size_t other = 0; other < rows.size(); ++other)
            if (other != r)
                for (const int index : rows[other])
                    used[static_cast<size_t>(index)] = 1;
        // The start is the panel with the smallest X. HasLeftNeighbor() would not do here, as it
        // looks at members of all rows.
        int start = rows[r].front();
        for (const int index : rows[r])
            if (panels[index].CenterPoint.X < panels[start].CenterPoint.X)
                start = index;
        chains.push_back(chainFrom(start, g, used));
    }
    return chains;
}

std::string chainLine(const std::vector<int>& chain)
{
    std::string line;
    for (const int index : chain)
        line += (line.empty() ? "" : ",") + std::to_string(index);
    return line;
}

// "P(", "L(", "P-P(", ... "(digits).csv" after the letter and "_".
bool isCodeWithCount(std::string_view rest)
{
    static const char* kCodes[] = {"P-P(", "P-L(", "L-P(", "L-L(", "P(", "L("};
    for (const char* code : kCodes)
    {
        const std::string_view c(code);
        // Needs at least one character after the code, compared without regard to case.
        if (rest.size() <= c.size() || !mx::platform::equalsNoCase(rest.substr(0, c.size()), c))
            continue;
        std::string_view tail = rest.substr(c.size());
        size_t digits = 0;
        while (digits < tail.size() && std::isdigit(static_cast<unsigned char>(tail[digits])))
            ++digits;
        // For "P-L(12).csv" the tail is "12).csv", two digits are counted and ").csv" remains.
        // "P().csv" fails for want of a digit.
        return digits > 0 && mx::platform::equalsNoCase(tail.substr(digits), ").csv");
    }
    return false;
}

} // namespace

namespace mx::panels
{

// Two rows of 12 panels, portrait below and landscape above, give "P-L(12)"; a single landscape
// row of 8 gives "L(8)". The second flag has no effect unless rowCount is 2.
std::string constructionCode(int rowCount, bool firstRowLandscape, bool secondRowLandscape, int panelCount)
{
    std::string code = firstRowLandscape ? "L" : "P";
    if (rowCount == 2)
        code += secondRowLandscape ? "-L" : "-P";
    return code + "(" + std::to_string(panelCount) + ")";
}

// For the stem roof, letter B and code P(8) the name ends in roof_GroupB_P(8).csv.
// isGroupChainFileName() must accept what is built here, or old files would stay behind.
std::string groupChainFileName(const std::string& modelPath, char letter, const std::string& code)
{
    return platform::changeExtension(modelPath, "") + "_Group" + std::string(1, letter) + "_" + code + ".csv";
}

bool isGroupChainFileName(const std::string& fileName, const std::string& modelStem)
{
    const std::string head = modelStem + "_Group";
    // The two extra characters are the group letter and the "_" after it, so both can be read
    // below without a further length check.
    if (fileName.size() < head.size() + 2 || !platform::equalsNoCase(fileName.substr(0, head.size()), head))
        return false;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(fileName[head.size()])));
    if (letter < 'A' || letter > 'Z' || fileName[head.size() + 1] != '_')
        return false;
    return isCodeWithCount(std::string_view(fileName).substr(head.size() + 2));
}

// Relies on rowCount as set by AnalyzeGroupProperties().
std::vector<std::vector<int>> groupChains(const CONSTRUCTION_GROUP& g)
{
    if (g.panelCount <= 0)
        return {};
    if (g.rowCount == 2)
        return twoRowChains(g);
    return {singleRowChain(g)};
}

} // namespace mx::panels

std::vector<std::string> GenerateConstructionCSVs(std::vector<std::string>* problems)
{
    trace("==== GenerateConstructionCSVs ====");
    // Comes first because the file name holds the layout and panel count: a group that grows from
    // P(8) to P(9) gets a new name and would not overwrite its old file.
    DeleteExistingGroupCSVs();
    std::vector<std::string> paths;
    const int count = PerformAdjacencyGrouping(groups);
    trace("GenerateConstructionCSVs: " + std::to_string(count) + " group(s) found");
    for (int k = 0; k < count; ++k)
    {
        AnalyzeGroupProperties(&groups[k], SunGlobalLogfile);
        std::string error;
        // A group that can't be written does not stop the others; its message goes to problems
        // when the caller supplied a list.
        if (!EmitGroupCSV(&groups[k], 0, &paths, error) && problems)
            problems->push_back(error);
    }
    trace("==== GenerateConstructionCSVs end: " + std::to_string(count) + " group(s) ====");
    return paths;
}

void DeleteExistingGroupCSVs()
{
    if (GlobalModelFileName.empty())
        return;
    const std::string folder = mx::platform::folderOf(GlobalModelFileName);
    const std::string stem = mx::platform::fileNameOf(mx::platform::changeExtension(GlobalModelFileName, ""));
    for (const std::string& file : mx::platform::findFiles(folder, stem + "_Group*.csv", false))
    {
        // The search pattern is wider than the names written here: roof_GroupA_notes.csv matches
        // it but is no chain file, and this test keeps it from being deleted.
        if (!mx::panels::isGroupChainFileName(mx::platform::fileNameOf(file), stem))
            continue;
        std::error_code ec;
        // With the error code remove() reports a failure instead of throwing, so a locked file is
        // traced and the loop goes on.
        std::filesystem::remove(file, ec);
        trace("DeleteExistingGroupCSVs: " + file + (ec ? " not deleted: " + ec.message() : " deleted"));
    }
}

// Fills the group's centre, extents, row count, orientations and code from its members' centre
// points. A null or empty group is left as it is.
void AnalyzeGroupProperties(CONSTRUCTION_GROUP* g, std::FILE* logFile)
{
    if (!g || g->panelCount <= 0)
        return;
    const TGIS_Point3D& first = panels[g->panelIndices[0]].CenterPoint;
    double minX = first.X, maxX = first.X, minY = first.Y, maxY = first.Y, minZ = first.Z, maxZ = first.Z;
    double sumX = 0, sumY = 0, sumZ = 0;
    for (int m = 0; m < g->panelCount; ++m)
    {
        const PANEL& p = panels[g->panelIndices[m]];
        g->RoofType = p.RoofType;
        minX = std::min(minX, p.CenterPoint.X), maxX = std::max(maxX, p.CenterPoint.X);
        minY = std::min(minY, p.CenterPoint.Y), maxY = std::max(maxY, p.CenterPoint.Y);
        minZ = std::min(minZ, p.CenterPoint.Z), maxZ = std::max(maxZ, p.CenterPoint.Z);
        sumX += p.CenterPoint.X, sumY += p.CenterPoint.Y, sumZ += p.CenterPoint.Z;
    }
    g->groupCenterX = static_cast<float>(sumX / g->panelCount);
    g->groupCenterY = static_cast<float>(sumY / g->panelCount);
    g->groupCenterZ = static_cast<float>(sumZ / g->panelCount);
    g->minX = static_cast<float>(minX), g->maxX = static_cast<float>(maxX);
    g->minY = static_cast<float>(minY), g->maxY = static_cast<float>(maxY);
    g->minZ = static_cast<float>(minZ), g->maxZ = static_cast<float>(maxZ);
    // Taken from the doubles, not from the float fields just stored, whose rounding could shift a
    // spread close to the limit.
    const double spread = maxZ - minZ;
    g->rowCount = spread > mx::panels::kTwoRowSpread_m + mx::panels::kThresholdSlack_m ? 2 : 1;
    g->firstRowLandscape = panels[g->panelIndices[0]].Landscape;
    g->secondRowLandscape = false;
    if (g->rowCount == 2)
    {
        // Members above 60 percent of the spread count as the upper row: with heights from 2 to 4
        // the bound is 3.2. The highest member always lies above it, so the loop finds one.
        const double upper = minZ + 0.6 * spread;
        for (int m = 0; m < g->panelCount; ++m)
            if (panels[g->panelIndices[m]].CenterPoint.Z > upper)
            {
                g->secondRowLandscape = panels[g->panelIndices[m]].Landscape;
                break;
            }
    }
    // EmitGroupCSV() reads the code back from this field to form the file name.
    mx::core::copyToField(
        g->constructionType,
        mx::panels::constructionCode(g->rowCount, g->firstRowLandscape, g->secondRowLandscape, g->panelCount),
        mx::core::FieldFit::Cut);
    if (logFile)
        std::fprintf(logFile, "AnalyzeGroupProperties: group %c, %d row(s), %s\n", g->groupLetter,
                     g->rowCount, g->constructionType);
}

bool EmitGroupCSV(const CONSTRUCTION_GROUP* g, float /*blockHeight*/, std::vector<std::string>* outPaths,
                  std::string& error)
{
    // Nothing to write is a success, and no path is added.
    if (!g || g->panelCount <= 0)
        return true;
    const std::string path = mx::panels::groupChainFileName(GlobalModelFileName, g->groupLetter,
                                                            mx::core::fieldText(g->constructionType));
    std::string text;
    for (const std::vector<int>& chain : mx::panels::groupChains(*g))
    {
        text += chainLine(chain) + "\r\n";
        trace("EmitGroupCSV " + std::string(1, g->groupLetter) + ": " + chainLine(chain));
    }
    if (!mx::platform::writeAtomically(path, text, error))
    {
        error = "The group file " + path + " was not written: " + error;
        trace("EmitGroupCSV: " + error);
        return false;
    }
    // Reached after a successful write only, so the list names no file that failed.
    if (outPaths)
        outPaths->push_back(path);
    return true;
}

// Compares the left edge of the panel with the right edge of each other member and stops at the
// first one close enough. An invalid index or null group gives false.
bool HasLeftNeighbor(int panelIdx, const CONSTRUCTION_GROUP* g, std::FILE* /*logFile*/)
{
    if (!g || panelIdx < 0 || panelIdx >= NumPanelsCreated)
        return false;
    const PANEL& p = panels[panelIdx];
    for (int m = 0; m < g->panelCount; ++m)
    {
        const int other = g->panelIndices[m];
        if (other == panelIdx)
            continue;
        const PANEL& q = panels[other];
        const double gap = edgeGap(p.Corners[0], p.Corners[1], q.Corners[3], q.Corners[2]);
        if (withinChainEdge(gap))
        {
            trace("HasLeftNeighbor " + std::to_string(panelIdx) + ": " + std::to_string(other) + " at " +
                  std::to_string(gap) + " m");
            return true;
        }
    }
    return false;
}

// The counterpart of HasLeftNeighbor(): the right edge of the current panel against the left edges
// of the others. It returns the first free member within the limit in group order, not the
// nearest, and -1 when there is none.
int FindNextPanel(int currentIdx, const CONSTRUCTION_GROUP* g, const std::vector<char>& used,
                  std::FILE* /*logFile*/)
{
    if (!g || currentIdx < 0 || currentIdx >= NumPanelsCreated)
        return -1;
    const PANEL& p = panels[currentIdx];
    for (int m = 0; m < g->panelCount; ++m)
    {
        const int candidate = g->panelIndices[m];
        // An index beyond the end of used counts as free; the size test prevents a read past the
        // vector.
        if (candidate == currentIdx || (static_cast<size_t>(candidate) < used.size() && used[candidate]))
            continue;
        const PANEL& q = panels[candidate];
        const double gap = edgeGap(p.Corners[3], p.Corners[2], q.Corners[0], q.Corners[1]);
        if (withinChainEdge(gap))
        {
            trace("FindNextPanel " + std::to_string(currentIdx) + " -> " + std::to_string(candidate) +
                  " at " + std::to_string(gap) + " m");
            return candidate;
        }
    }
    return -1;
}
