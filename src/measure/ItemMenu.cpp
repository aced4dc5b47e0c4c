/*
 * Turns an item kind and an engine index into a deletion or a hiding, and reports how many items
 * it touched. The kind picks the engine list. Single-item calls act on that list directly, while
 * group calls on billboards first read the picked id's group and then walk the whole list
 * comparing groups. A digitized segment is resolved to its polygon number, and
 * DeletePolygonFromView then removes the polygon.
 */
#include "measure/ItemMenu.h"

#include "engine/ov3dx.h"
#include "measure/BillboardClicks.h"
#include "measure/MeasureFiles.h"
#include "measure/MeasureRecords.h"
#include "platform/TextUtil.h"

#include <charconv>

namespace mx::measure
{

namespace
{

constexpr int kMeasurement = 1, kBillboard = 2, kSphereMarker = 3;

// The group name of billboard index; false when the billboard cannot be read.
bool billboardGroup(int index, std::string& group)
{
    char id[80] = "";
    if (index < 0 || !Ov3d_Measure_Billboard_Get_ID(index, id))
        return false;
    group = StripID(id);
    return true;
}

int deleteMeasurement(int index)
{
    MEASURE_DATA item{};
    if (Get_MeasureList_Item(index, &item) < 0)
        return 0;
    // An id such as "POL_7-3" gives 7 and takes the whole polygon along; a negative number means
    // the item stands alone.
    const int polygon = polygonNumberOfId(item.id);
    if (polygon < 0)
        return Ov3d_MeasureList_Delete_Item(index, 0) ? 1 : 0;
    // DeletePolygonFromView returns nothing, so the number removed is the drop in the list's
    // length: 12 before and 8 after gives 4.
    const int before = Ov3d_MeasureList_Get_Count();
    DeletePolygonFromView(polygon);
    return before - Ov3d_MeasureList_Get_Count();
}

int deleteSphereMarker(int index)
{
    char name[256] = "";
    if (index < 0 || !Ov3d_Sphere_Marker_Get_Name(index, name))
        return 0;
    // The engine deletes a marker by name, not by index, which is why the name is read first.
    return Ov3d_Sphere_Marker_Delete_One(name) ? 1 : 0;
}

} // namespace

ItemMenuView itemMenuView(int kind)
{
    return {.move = kind == kBillboard, .hide = kind != kSphereMarker, .showAll = kind != kSphereMarker};
}

int polygonNumberOfId(const std::string& id)
{
    if (!isPolygonSegmentId(id))
        return -1;
    const size_t at = 0;
    const size_t dash = id.rfind('-');
    int number = -1;
    // In "POL_36125-4" the dash is at 9, so the digits are characters 4 to 8, behind the four of
    // "POL_".
    const char *first = id.data() + at + 4, *last = id.data() + dash;
    const auto read = std::from_chars(first, last, number);
    // The number must fill the whole stretch: a stray character leaves ptr short of last, and a
    // value too large for int sets ec.
    if (read.ec != std::errc() || read.ptr != last)
        return -1;
    return number;
}

int deletePickedItem(int kind, int index)
{
    switch (kind)
    {
    case kSphereMarker:
        return deleteSphereMarker(index);
    case kBillboard:
        return index >= 0 && Ov3d_Measure_Billboard_Delete_Item(index, 0) ? 1 : 0;
    case kMeasurement:
        return deleteMeasurement(index);
    default:
        return 0;
    }
}

int deletePickedGroup(int kind, int index)
{
    if (kind == kSphereMarker)
    {
        // Taken before the deletion, since afterwards there is nothing left to count.
        const int count = Ov3d_Sphere_Marker_Get_Count();
        Ov3d_Sphere_Marker_Delete_All();
        return count;
    }
    if (kind != kBillboard)
        return deletePickedItem(kind, index);
    std::string group;
    if (!billboardGroup(index, group))
        return 0;
    // Deleting moves every later billboard down one place, so one pass by index would skip the
    // neighbour of each deleted one: go again until a pass deletes nothing.
    int deleted = 0;
    for (bool again = true; again;)
    {
        again = false;
        const int n = Ov3d_Measure_Billboard_Get_Count();
        for (int i = 0; i < n; ++i)
        {
            std::string other;
            // n dates from before this pass, so after a deletion i can run past the shortened
            // list; a failed read ends the pass.
            if (!billboardGroup(i, other))
                break;
            if (mx::platform::equalsNoCase(other, group) && Ov3d_Measure_Billboard_Delete_Item(i, 0))
            {
                ++deleted;
                again = true;
            }
        }
    }
    return deleted;
}

int hidePickedItem(int kind, int index)
{
    if (kind != kBillboard || index < 0)
        return 0;
    return Ov3d_Measure_Billboard_Set_Visible_One(index, 0, 0) ? 1 : 0;
}

int hidePickedGroup(int kind, int index)
{
    std::string group;
    if (kind != kBillboard || !billboardGroup(index, group))
        return 0;
    int hidden = 0;
    const int n = Ov3d_Measure_Billboard_Get_Count();
    for (int i = 0; i < n; ++i)
    {
        std::string other;
        if (billboardGroup(i, other) && mx::platform::equalsNoCase(other, group))
            hidden += Ov3d_Measure_Billboard_Set_Visible_One(i, 0, 0) ? 1 : 0;
    }
    return hidden;
}

} // namespace mx::measure
