/*
 * Builds the CSV texts of measurements and billboards. engineMeasureItems and engineBillboards
 * copy the records out of the engine, and measurementTable and billboardTable turn such lists into
 * text, adding the shift oc to get project coordinates. The table functions work on the lists they
 * are given and do not call the engine, so they can run on records from elsewhere. Distances are
 * calculated afresh from the points of a record.
 */
#include "measure/MeasurementTables.h"

#include "core/Geometry.h"
#include "engine/ov3dx.h"
#include "measure/MeasureRecords.h"
#include "platform/TextUtil.h"

#include <cmath>
#include <cstring>

namespace mx::measure
{

namespace
{

// A text cell: quoted (inner quotes doubled) when it holds a comma, a quote or a line break.
std::string csvCell(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    // The text 3" pipe becomes "3"" pipe", which a CSV reader turns back into the original.
    std::string quoted = "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string idText(const char (&id)[80])
{
    // An id may use all 80 bytes without a terminator, so the search for its end stops there.
    return std::string(id, strnlen(id, sizeof id));
}

// A colour component 0..1 as a byte: times 255, truncated towards zero, cut to 8 bits.
int colourByte(float component)
{
    // 0.5 gives 127 and 1.0 gives 255. A value above 1 wraps instead of stopping at 255: 1.1 gives
    // 280, which is cut to 24.
    return static_cast<int>(component * 255.0f) & 0xFF;
}

std::string measurementLine(const MEASURE_DATA& item, const double oc[3], bool withColor,
                            LastMeasurement& last)
{
    double p1[3], p2[3], o[3];
    for (int a = 0; a < 3; ++a)
    {
        p1[a] = item.vertex1[a] + oc[a];
        p2[a] = item.vertex2[a] + oc[a];
        o[a] = item.obstruction[a];
    }
    // An obstruction is stored as a point; all zero means the line of sight was free.
    const bool obstructed =
        item.obstruction[0] != 0.0 || item.obstruction[1] != 0.0 || item.obstruction[2] != 0.0;
    // Starts from zeros, so a free line of sight leaves the obstruction distance at 0.
    last = {};
    if (obstructed)
    {
        // The shift is added only to a real obstruction point; otherwise the row would print the
        // shift itself where 0.00 marks a free line of sight.
        for (int a = 0; a < 3; ++a)
            o[a] += oc[a];
        last.obstruction = ::distance(p1[0], p1[1], p1[2], o[0], o[1], o[2]);
    }
    last.dist3D = ::distance(p1[0], p1[1], p1[2], p2[0], p2[1], p2[2]);
    last.dist2D = ::distance(p1[0], p1[1], p2[0], p2[1]);
    // Positive when P2 lies higher than P1.
    last.dz = p2[2] - p1[2];
    last.azimuth_deg = ::azimD(p1[0], p1[1], p2[0], p2[1]);
    // The values must follow the order of the header in measurementTable. Some commas have a space
    // after them, so a reader has to trim the cells before parsing. Of the observer only the third
    // component is written.
    std::string line = csvCell(idText(item.id)) +
                       mx::platform::format(",%.2lf,%.2lf,%.2lf,%.2lf, %.2lf,%.2lf,%.2lf, %.2lf,%.2lf,%.2lf, "
                                            "%.2lf,%.2lf,%.2lf, %.2lf",
                                            last.dist3D, last.dist2D, last.dz, last.obstruction, p1[0], p1[1],
                                            p1[2], p2[0], p2[1], p2[2], o[0], o[1], o[2], item.observer[2]);
    // Component 0 fills the lowest byte: (1, 0.5, 0) gives 255 + 256 * 127 = 32767. This is column
    // 15 counted from 0, where the shapefile export looks for the colour.
    if (withColor)
        line += mx::platform::format(",%d", colourByte(item.rgb_Line_Array[0]) +
                                                256 * colourByte(item.rgb_Line_Array[1]) +
                                                65536 * colourByte(item.rgb_Line_Array[2]));
    return line + "\n";
}

const char* billboardType(int typeFlag)
{
    if (typeFlag == 0)
        return "Billboard";
    if (typeFlag == 1)
        return "Measuring";
    return "Sign"; // 2, and a sign that is also a measurement label (3) from a foreign icon file
}

} // namespace

std::string measurementTable(const std::vector<MEASURE_DATA>& items, const double oc[3], bool withColor,
                             LastMeasurement* last)
{
    std::string text = "ID,Dist3D,Dist2D,DZ,Obstruction,X1,Y1,Z1,X2,Y2,Z2,ObstrX,ObstrY,ObstrZ,Observer DZ";
    // The header ends here in step with measurementLine, which adds the colour value under the
    // same flag.
    text += withColor ? ",Color\n" : "\n";
    LastMeasurement row;
    for (const auto& item : items)
    {
        text += measurementLine(item, oc, withColor, row);
        // Overwritten for each item, so the values of the last row remain; with no items the
        // caller's values are untouched.
        if (last)
            *last = row;
    }
    return text;
}

std::string billboardTable(const std::vector<ListedBillboard>& billboards, const double oc[3])
{
    std::string text = "Index,Label,Sign name,X,Y,Z,Height(m),Type,Visible\n";
    for (const auto& b : billboards)
    {
        if (b.data.alphaFlag == 2)
            continue; // measurement labels belong to their measurements
        // Kept in a variable because format below receives a pointer into it.
        const std::string id = csvCell(idText(b.data.id));
        // The same id goes under "Sign name" for a sign and under "Label" otherwise; the other
        // cell stays empty so the columns keep their places.
        const bool sign = b.data.typeFlag > 1;
        text += mx::platform::format(
            "%d,%s,%s,%.2lf,%.2lf,%.2lf,%.2lf,%s,%d\n", b.index, sign ? "" : id.c_str(),
            sign ? id.c_str() : "", b.data.position[0] + oc[0], b.data.position[1] + oc[1],
            b.data.position[2] + oc[2], b.data.height, billboardType(b.data.typeFlag), b.data.visibleFlag);
    }
    return text;
}

std::vector<MEASURE_DATA> engineMeasureItems()
{
    std::vector<MEASURE_DATA> items;
    const int count = Ov3d_MeasureList_Get_Count();
    for (int i = 0; i < count; ++i)
    {
        // Zeroed for each item, so nothing carries over from the one before.
        MEASURE_DATA item{};
        // Here 0 counts as success, unlike the billboard call below, where 0 means the item is
        // skipped.
        if (Get_MeasureList_Item(i, &item) >= 0)
            items.push_back(item);
    }
    return items;
}

std::vector<ListedBillboard> engineBillboards()
{
    std::vector<ListedBillboard> billboards;
    const int count = Ov3d_Measure_Billboard_Get_Count();
    for (int i = 0; i < count; ++i)
    {
        // The record is packed: the engine fills locals, which are copied in.
        char id[80] = "";
        int w = 0, h = 0, alpha = 0, pivotType = 0, isStatic = 0, visible = 0, replace = 0, type = 0;
        float rgb[3] = {}, lineWidth = 0;
        double height = 0, position[3] = {}, pivot[3] = {}, rotation[3] = {};
        // A null picture buffer of size 0 is passed, since the tables need no image data.
        if (Ov3d_Measure_Billboard_Get_Item(i, id, nullptr, 0, &w, &h, &alpha, &pivotType, &isStatic,
                                            &visible, &replace, &type, rgb, &lineWidth, &height, position,
                                            pivot, rotation) <= 0)
            continue;
        ListedBillboard b;
        // The engine's own index, which can differ from the position in the result once an item
        // has been skipped.
        b.index = i;
        // Copies the whole array, so the bytes reach the record whether or not the id has a
        // terminator.
        std::memcpy(b.data.id, id, sizeof id);
        b.data.imageWidth = w;
        b.data.imageHeight = h;
        b.data.alphaFlag = alpha;
        b.data.pivotTypeFlag = pivotType;
        b.data.staticFlag = isStatic;
        b.data.visibleFlag = visible;
        b.data.oglReplaceFlag = replace;
        b.data.typeFlag = type;
        b.data.lineWidth = lineWidth;
        b.data.height = height;
        for (int a = 0; a < 3; ++a)
        {
            b.data.rgb_Line_Array[a] = rgb[a];
            b.data.position[a] = position[a];
            b.data.pivot[a] = pivot[a];
            b.data.rotationStatic[a] = rotation[a];
        }
        billboards.push_back(b);
    }
    return billboards;
}

} // namespace mx::measure
