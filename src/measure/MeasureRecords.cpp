/*
 * Moves measure items between the engine's list and flat MEASURE_DATA records. Reading an item
 * fills a record the caller supplies and derives its lengths through Calculate_Length; adding an
 * item passes the fields back without those lengths. Shape segments are told from other items by
 * their id text alone.
 */
#include "measure/MeasureRecords.h"

#include "core/FixedText.h"
#include "engine/ov3dx.h"
#include "shell/ModelState.h"
#include "view/Billboards.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string>

MEASURE_DATA* Alloc_Measure_Data()
{
    auto* data = new (std::nothrow) MEASURE_DATA;
    // Clearing the whole object also zeroes any padding, so a record written byte for byte carries
    // no leftover memory.
    if (data)
        std::memset(data, 0, sizeof *data);
    return data;
}

BILLBOARD_DATA* Alloc_Billboard_Data()
{
    auto* data = new (std::nothrow) BILLBOARD_DATA;
    if (data)
        std::memset(data, 0, sizeof *data);
    return data;
}

int Get_MeasureList_Item(int index, MEASURE_DATA* dataPtr)
{
    if (!dataPtr)
        return -1;
    int visible = 0, observer = 0, obstruction = 0;
    const int r = Ov3d_MeasureList_Get_Item(index, dataPtr->id, &visible, &observer, &obstruction,
                                            &dataPtr->lineWidth, dataPtr->rgb_Line_Array, dataPtr->vertex1,
                                            dataPtr->vertex2, dataPtr->observer, dataPtr->obstruction);
    if (r < 0)
        return r;
    // The flags wait in locals until the engine has reported success, so a failed call does not
    // overwrite the record's flags.
    dataPtr->visible_Flag = visible;
    dataPtr->observer_Flag = observer;
    dataPtr->obstruction_Flag = obstruction;
    dataPtr->id[sizeof dataPtr->id - 1] = '\0';
    // With observer_Flag set, an observer at (0, 0, 0) and vertex2 at (3, 4, 0) give 5, whatever
    // vertex1 holds.
    const double* start = dataPtr->observer_Flag != 0 ? dataPtr->observer : dataPtr->vertex1;
    dataPtr->distance = Calculate_Length(start, dataPtr->vertex2);
    dataPtr->obstruction_Distance =
        dataPtr->obstruction_Flag != 0 ? Calculate_Length(start, dataPtr->obstruction) : 0.0;
    return r;
}

double Calculate_Length(const double* p1, const double* p2)
{
    if (!p1 || !p2)
        return 0.0;
    const double dx = p2[0] - p1[0], dy = p2[1] - p1[1], dz = p2[2] - p1[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void ApplyScale()
{
    double scale[3] = {SCALE, SCALE, SCALE};
    Ov3d_ScaleObject(scale);
}

namespace mx::measure
{

int addMeasureItem(const MEASURE_DATA& data)
{
    // The id is terminated in a copy because the caller's record is const; an id that fills all 80
    // bytes loses its last character.
    MEASURE_DATA copy = data;
    copy.id[sizeof copy.id - 1] = '\0';
    return Ov3d_MeasureList_Add_Item(copy.id, copy.visible_Flag, copy.observer_Flag, copy.obstruction_Flag,
                                     copy.lineWidth, copy.rgb_Line_Array, copy.vertex1, copy.vertex2,
                                     copy.observer, copy.obstruction);
}

std::string measureId(const MEASURE_DATA& data)
{
    return mx::core::fieldText(data.id);
}

bool isPolygonSegmentId(const std::string& id)
{
    // Gives the index of the first non-digit at or after from; a result equal to from means there
    // was no digit.
    auto digits = [&id](size_t from)
    {
        size_t end = from;
        while (end < id.size() && id[end] >= '0' && id[end] <= '9')
            ++end;
        return end;
    };
    if (id.rfind("POL_", 0) != 0)
        return false;
    // "POL_12-3" gives numberEnd 6, where the '-' stands, and indexEnd 8, the full length, so it
    // passes. "POL_-3" stops at 4 for want of a number, and "POL_12-3a" ends its digits before the
    // text does.
    const size_t numberEnd = digits(4);
    if (numberEnd == 4 || numberEnd >= id.size() || id[numberEnd] != '-')
        return false;
    const size_t indexEnd = digits(numberEnd + 1);
    return indexEnd > numberEnd + 1 && indexEnd == id.size();
}

} // namespace mx::measure
