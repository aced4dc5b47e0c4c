/*
 * Shows a region around the clicked point in the scene and records it as a line of the deletion
 * file. Vertices and the clicked point are in the engine frame, and adding OC() gives the project
 * coordinates used for drawing and for the file. AddLineTemporary first scans the vertices of the
 * layers and draws, then reads the file, merges in the new line and writes the whole file back.
 * The running count of markings sets the line colour and the "VL" name until resetVertexMarking
 * puts it back to zero.
 */
#include "models/VertexMarking.h"

#include "engine/ov3dx.h"
#include "models/LayerTable.h"
#include "platform/AtomicWrite.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "core/Geometry.h"
#include "shell/KorvelFiles.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "view/SceneItems.h"
#include "view/SphereMarkers.h"
#include "view/ViewState.h"

#include <algorithm>
#include <charconv>
#include <sstream>

float LastdeltaZ = 0.0f;
float LastRAD = 2.0f;

namespace mx::models
{

namespace
{

constexpr TColor kMarkColours[] = {0x0000FF, 0x00FF00, 0x00FFFF, 0xFFFF00,
                                   0xFF0000, 0x008000, 0x7280FA, 0xFF00FF};
int markings = 0; // markings of the run: the next colour and line number
constexpr unsigned kLime = 0x00FF00;

} // namespace

std::vector<std::string> addDeletionLine(std::vector<std::string> lines, const std::string& line)
{
    lines.push_back(line);
    // std::unique removes equal neighbours only, so the lines have to be sorted first.
    std::sort(lines.begin(), lines.end());
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
    return lines;
}

std::string deletionLine(int mode, double x, double y, float limit, float range)
{
    // Two decimals are kept, so regions that differ by less than that can give the same text and
    // become one line in addDeletionLine.
    return mx::platform::format("%d %.2lf %.2lf %.2f %.2f", mode, x, y, static_cast<double>(limit),
                                static_cast<double>(range));
}

std::optional<std::pair<float, float>> parseBiasAndRange(const std::string& answer)
{
    std::stringstream in(answer);
    std::string a, b;
    in >> a >> b;
    float bias = 0, range = 0;
    // from_chars stops at the first character that does not fit, so "2m 5" gives 2 and 5; an empty
    // word, as when the second number is left out, is an error.
    if (std::from_chars(a.data(), a.data() + a.size(), bias).ec != std::errc() ||
        std::from_chars(b.data(), b.data() + b.size(), range).ec != std::errc())
        return std::nullopt;
    return std::make_pair(bias, range);
}

int AddLineTemporary(int mode, float bias, float range)
{
    // The start values are crossed over, so lowest <= highest stays false until a vertex is found.
    double lowest = 99999.0, highest = -99999.0;
    int layers = 0, faces = 0;
    GetTotalVertices(layers, faces);
    // With a click at height 12, a bias of 1 and OC(2) of 100 the limit is 113; a vertex at 12.5
    // stands at 112.5 and gets no sphere in mode 2. In mode 1 the limit goes to the file but does
    // not affect the drawn line.
    const auto limit = static_cast<float>(GlobalZ1 + bias + OC(2));
    const TColor colour = kMarkColours[markings % 8];
    ++markings;
    for (int l = 0; l < NL; ++l)
    {
        const int count = Ov3d_VertexCount(layerName[l]);
        int kept = 0;
        for (int v = 0; v < count; ++v)
        {
            double xyz[3];
            if (!Ov3d_GetVertex(v, layerName[l], xyz))
                continue;
            const auto d = static_cast<float>(distance(GlobalX1, GlobalY1, xyz[0], xyz[1]));
            if (d > range)
                continue;
            if (mode == 2)
            {
                if (xyz[2] + OC(2) < limit)
                    continue;
                // The count restarts with each layer: the 1st, 51st and 101st fitting vertices get
                // a sphere, which keeps the scene light.
                if (kept++ % 50 == 0)
                    AddSphere(xyz[0] + OC(0), xyz[1] + OC(1), xyz[2] + OC(2), 0.5f, kLime);
            }
            else if (d < range)
            {
                lowest = std::min(lowest, xyz[2]);
                highest = std::max(highest, xyz[2]);
            }
        }
    }
    if (mode == 1 && lowest <= highest)
        AddLineToScene("VL" + std::to_string(markings),
                       {GlobalX1 + OC(0), GlobalY1 + OC(1), lowest + OC(2), 0},
                       {GlobalX1 + OC(0), GlobalY1 + OC(1), highest + OC(2), 0}, colour, 4);
    Ov3d_RenderOpenGLScene();

    std::vector<std::string> lines;
    std::stringstream in(StringFromFile(TodeleteVerticesFile));
    for (std::string line; std::getline(in, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            lines.push_back(line);
    }
    // Yes empties the list in memory; the file keeps its old lines until the write below.
    if (!lines.empty() &&
        MyMessageBox(mx::platform::format("%d To delete Items in existing file\nDelete them?",
                                          static_cast<int>(lines.size())),
                     "Delete vertices", MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES)
        lines.clear();
    lines = addDeletionLine(lines, deletionLine(mode, GlobalX1 + OC(0), GlobalY1 + OC(1), limit, range));
    std::string text;
    for (const auto& line : lines)
        text += line + "\r\n";
    std::string error;
    if (!mx::platform::writeAtomically(TodeleteVerticesFile, text, error))
    {
        ShowMessage(error);
        return -1;
    }
    return static_cast<int>(lines.size());
}

void resetVertexMarking()
{
    markings = 0;
    LastdeltaZ = 0.0f;
    LastRAD = 2.0f;
}

} // namespace mx::models
