/*
 * Reads the engine's billboards and layers into table rows, CSV text and pictures, and writes
 * visibility choices back to the engine. Billboard passes go through forEachBillboard, which holds
 * each record's picture for the length of one visit; layer passes follow the engine's own chain
 * with Ov3d_GetNextLayer. Nothing is cached here, so a call reads the scene as it stands.
 * signGroups, groupPicture and applySignVisibility take the group name from StripID and compare it
 * without regard to case.
 */
#include "measure/SignTables.h"

#include "engine/ov3dx.h"
#include "measure/BillboardClicks.h"
#include "platform/TextCodec.h"
#include "platform/TextUtil.h"
#include "view/Billboards.h"

#include <algorithm>
#include <cstring>
#include <map>

using mx::platform::format;

namespace mx::measure
{

namespace
{

std::string idOf(const BILLBOARD_DATA& r)
{
    // The id may fill its whole array without a closing zero byte, so the search for its end is
    // bounded by the array size.
    return std::string(r.id, strnlen(r.id, sizeof r.id));
}

// Walks every billboard that can be read, with its record (its picture freed afterwards).
template <class Visit> void forEachBillboard(Visit visit)
{
    const int n = Ov3d_Measure_Billboard_Get_Count();
    for (int i = 0; i < n; ++i)
    {
        BILLBOARD_DATA r;
        const bool read = Get_Billboard_Data(i, r) != 0;
        if (read)
            visit(i, r);
        // The picture is released here whether or not the read succeeded; a visitor that needs the
        // pixels must copy them before it returns.
        delete[] r.imagePtr;
    }
}

struct NoCaseLess
{
    bool operator()(const std::string& a, const std::string& b) const
    {
        return mx::platform::toLowerAscii(a) < mx::platform::toLowerAscii(b);
    }
};

} // namespace

bool isSignBillboard(const BILLBOARD_DATA& r)
{
    return r.typeFlag > 1 && r.alphaFlag != 2;
}

std::vector<SignGroupRow> signGroups()
{
    // Keyed without regard to case; the first spelling met names the group.
    std::map<std::string, SignGroupRow, NoCaseLess> groups;
    forEachBillboard(
        [&groups](int, const BILLBOARD_DATA& r)
        {
            if (!isSignBillboard(r))
                return;
            const std::string group = StripID(idOf(r));
            // "Tree|1" followed by "tree|2" gives one row named "Tree" with quantity 2. Height and
            // visibility are overwritten at each billboard, so the last one decides them.
            auto [it, added] = groups.try_emplace(group);
            if (added)
                it->second.name = group;
            ++it->second.quantity;
            it->second.height_m = static_cast<float>(r.height);
            it->second.visible = r.visibleFlag != 0 ? 1 : 0;
        });
    std::vector<SignGroupRow> rows;
    for (auto& [key, row] : groups)
        rows.push_back(row);
    return rows;
}

std::string signsTableCsv(const std::vector<SignGroupRow>& rows)
{
    std::string csv = "Name,Quantity,Height(m),Visible,Image\n";
    for (const SignGroupRow& row : rows)
        csv += mx::platform::csvField(row.name) +
               format(",%d,%.2f,%d,,\n", row.quantity, static_cast<double>(row.height_m), row.visible);
    return csv;
}

QImage GetImageFromBillboard(const std::string& ID)
{
    QImage picture;
    forEachBillboard(
        [&](int, const BILLBOARD_DATA& r)
        {
            if (!isSignBillboard(r) || !r.imagePtr || !mx::platform::equalsNoCase(idOf(r), ID))
                return;
            const int w = r.imageWidth, h = r.imageHeight;
            // Rows without alpha are padded to a multiple of four bytes: at a width of 5, 15 bytes
            // of pixels take a stride of 16. Rows with alpha need no padding.
            const int stride = r.alphaFlag != 0 ? w * 4 : (w * 3 + 3) / 4 * 4;
            const int pixel = r.alphaFlag != 0 ? 4 : 3;
            // The size given in the record must cover all rows before one is read; the product is
            // formed in 64 bits so that large dimensions do not overflow it.
            if (w < 1 || h < 1 || static_cast<long long>(stride) * h > r.imageSize)
                return;
            // The engine's pixels are blue, green, red (and alpha): the first three bytes of each
            // are kept in that order.
            QImage image(w, h, QImage::Format_BGR888);
            for (int y = 0; y < h; ++y)
            {
                const unsigned char* in = r.imagePtr + static_cast<std::ptrdiff_t>(y) * stride;
                unsigned char* out = image.scanLine(y);
                for (int x = 0; x < w; ++x)
                    std::memcpy(out + 3 * x, in + pixel * x, 3);
            }
            picture = image;
        });
    return picture;
}

QImage groupPicture(const std::string& group)
{
    // The first pass fixes one id and the second looks for a sign with that id, so a group whose
    // first billboard is a label gives a null picture unless a sign shares the label's id.
    std::string firstId;
    forEachBillboard(
        [&](int, const BILLBOARD_DATA& r)
        {
            if (firstId.empty() && mx::platform::equalsNoCase(StripID(idOf(r)), group))
                firstId = idOf(r);
        });
    return firstId.empty() ? QImage() : GetImageFromBillboard(firstId);
}

std::vector<LayerRow> layerRows()
{
    std::vector<LayerRow> rows;
    char name[256] = "";
    // Each step moves on from the previous layer and puts the new layer's name in the buffer; the
    // counts are then asked for by that name.
    for (void* layer = Ov3d_GetNextLayer(nullptr, name); layer; layer = Ov3d_GetNextLayer(layer, name))
    {
        LayerRow row;
        row.name = name;
        row.active = Ov3d_GetLayerOutputFlag(name);
        row.vertices3D = Ov3d_VertexCount(name);
        row.vertices2D = Ov3d_2DVertexCount(name);
        row.faces = Ov3d_FaceCount(name);
        rows.push_back(row);
    }
    return rows;
}

std::string layersTableCsv(const std::vector<LayerRow>& rows)
{
    std::string csv = "Layer,Vertices3D,Vertices2D,Active,Faces\n";
    for (const LayerRow& row : rows)
        csv += mx::platform::csvField(row.name) +
               format(",%d,%d,%d,%d  \n", row.vertices3D, row.vertices2D, row.active, row.faces);
    return csv;
}

std::string layersCaption(const std::vector<LayerRow>& rows)
{
    long long faces = 0, vertices3D = 0, vertices2D = 0;
    for (const LayerRow& row : rows)
    {
        faces += row.faces;
        vertices3D += row.vertices3D;
        vertices2D += row.vertices2D;
    }
    return std::to_string(rows.size()) + " Layers" +
           format(" %lld Faces %lld 3Dvertices %lld 2Dvertices", faces, vertices3D, vertices2D);
}

int applySignVisibility(const std::vector<VisibilityChoice>& choices)
{
    int changed = 0;
    for (const VisibilityChoice& choice : choices)
        forEachBillboard(
            [&](int index, const BILLBOARD_DATA& r)
            {
                // There is no test for signs here, so labels of the group change too. Each choice
                // walks the whole scene again, and if two choices name the same group the later
                // one wins.
                const int wanted = choice.visible ? 1 : 0;
                if (mx::platform::equalsNoCase(StripID(idOf(r)), choice.name) && r.visibleFlag != wanted &&
                    Ov3d_Measure_Billboard_Set_Visible_One(index, 0, wanted))
                    ++changed;
            });
    return changed;
}

int applyLayerVisibility(const std::vector<VisibilityChoice>& choices)
{
    int found = 0;
    for (const VisibilityChoice& choice : choices)
        if (Ov3d_SetLayerOutputFlag(choice.name.c_str(), choice.visible ? 1 : 0))
            ++found;
    return found;
}

std::string layerListText()
{
    std::string text;
    int running = 0;
    char name[256] = "";
    for (void* layer = Ov3d_GetNextLayer(nullptr, name); layer; layer = Ov3d_GetNextLayer(layer, name))
    {
        const int n = Ov3d_VertexCount(name);
        // With layers of 10 and 5 vertices the lines read 0 to 9 and 10 to 14. An empty layer
        // shows a last index one below its first, and a count of 0.
        const int first = running, last = running + n - 1;
        text += format("%s  %d  %d  [%d] \n ", name, first, last, last - first + 1);
        running += n;
    }
    return text;
}

} // namespace mx::measure
