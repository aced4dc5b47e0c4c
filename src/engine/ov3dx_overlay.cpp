// The Ov3d_ functions of the rubber band, the measure list, billboards and sphere markers.

#include "engine/ov3dx.h"

#include "engine/Engine.h"
#include "engine/EntryGuard.h"
#include "engine/query/RayQueries.h"
#include "engine/render/Picking.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>

using mx::engine::fail;
using mx::engine::instance;
using mx::engine::uiEntry;

namespace
{

// Line-of-sight ends lie on the mesh; hits this close to either end are the surfaces themselves.
constexpr double kObstructionEndTolerance_m = 0.01;

// The entries below reach their lists, selections and rubber band through this one reference, so a
// change made by one call is what the next call reads.
mx::engine::Overlay& overlay()
{
    return instance().overlay();
}

// Copies at most size - 1 bytes and then writes the terminating zero, so a cut text is still a
// valid C string. With size 80, an id of 100 bytes arrives as its first 79.
void copyId(char* buffer, std::size_t size, const std::string& text)
{
    // A null buffer means the caller does not want the text. The zero test also protects the
    // subtraction below: size is unsigned, so 0 - 1 would wrap to a huge length.
    if (!buffer || size == 0)
        return;
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// A null pointer on either side leaves the target as it was. The getters rely on this for outputs
// the caller does not want, and the setters for inputs that are to keep their present or default
// value.
void copy3(double* to, const double* from)
{
    if (to && from)
        std::copy_n(from, 3, to);
}

void copy3(float* to, const float* from)
{
    if (to && from)
        std::copy_n(from, 3, to);
}

// An empty list has no valid index, and a list of three accepts 0 to 2. The sign is tested before
// the cast, so a negative index is never turned into a large unsigned number.
bool validIndex(int index, std::size_t count)
{
    return index >= 0 && static_cast<std::size_t>(index) < count;
}

// Fills a billboard from the interface's arguments; false (and the reason kept) on bad input.
bool fillBillboard(mx::engine::Billboard& b, const char* id, const unsigned char* image, int w, int h,
                   int alpha, int pivotType, int isStatic, int visible, int oglReplace, int typeFlag,
                   const float rgb[3], float lineWidth, double height, const double position[3],
                   const double pivot[3], const double rotation[3])
{
    // A byte count of 0 is taken as a picture format that cannot be used. Otherwise the caller's
    // image must really hold this many bytes, because the assignment below reads exactly that many
    // and has no other length to go by.
    const std::size_t bytes = mx::engine::billboardImageBytes(w, h, alpha);
    // fail() gives an int, as the exported functions need; the comparison turns it into this
    // function's bool. Both checks come before the first write to b, so a refused call leaves b as
    // it was passed in.
    if (!image || bytes == 0)
        return fail("billboard: no picture") != 0;
    // The finite test is needed besides the comparison: a NaN height compares false with <= 0 and
    // would pass it. The position and pivot pointers are required, while colour and rotation may
    // be null.
    if (!position || !pivot || !std::isfinite(height) || height <= 0)
        return fail("billboard: bad placement") != 0;
    b.id = id ? id : "";
    // The picture is copied into the billboard, so the caller may free or reuse its buffer once
    // the call returns.
    b.image.assign(image, image + bytes);
    b.width_px = w;
    b.height_px = h;
    b.alpha = alpha;
    b.pivotType = pivotType;
    b.isStatic = isStatic;
    b.visible = visible;
    b.oglReplace = oglReplace;
    b.type = typeFlag;
    // Without a colour, b keeps the one it came with. Both callers pass a newly made Billboard, so
    // that is the type's default, even when an existing item is being replaced.
    if (rgb)
        std::copy_n(rgb, 3, b.rgb);
    b.lineWidth_px = lineWidth;
    b.height_m = height;
    std::copy_n(position, 3, b.position);
    std::copy_n(pivot, 3, b.pivot);
    if (rotation)
        std::copy_n(rotation, 3, b.rotation_deg);
    else
        std::fill_n(b.rotation_deg, 3, 0.0);
    // A new revision number is taken last, after the checks, so a refused call uses none up. The
    // visibility setters further down change a stored billboard without giving it a new revision.
    b.revision = overlay().nextRevision();
    return true;
}

// Shared by adding, adding the current band and replacing. The plain numbers are always
// overwritten, but a null array leaves that field alone: a new item keeps its default there, a
// replaced one its old value. The id is not touched, so callers that make an item set it
// themselves.
void fillMeasure(mx::engine::MeasureItem& m, int visible, int observer, int obstruction, float width,
                 const float rgb[3], const double v1[3], const double v2[3], const double observerPoint[3],
                 const double obstructionPoint[3])
{
    m.visible = visible;
    m.observer = observer;
    m.obstruction = obstruction;
    m.width_px = width;
    copy3(m.rgb, rgb);
    copy3(m.v1, v1);
    copy3(m.v2, v2);
    copy3(m.observerPoint, observerPoint);
    copy3(m.obstructionPoint, obstructionPoint);
}

} // namespace

// ---- Rubber band ---------------------------------------------------------------------------

extern "C" int Ov3d_Get_Mesh_Location(int which, int* hit, double xyz[3], int* sx, int* sy, float rgb[3])
{
    // Gives 1 and fills the outputs when the chosen point exists, otherwise 0 with the outputs
    // untouched. __func__ is read here, outside the lambda, because inside it would name the
    // lambda's call operator instead of the exported function.
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       const auto& band = overlay().rubberBand;
                       // A copy rather than a reference, because point 4 is worked out on demand
                       // and has no stored RubberPoint to refer to.
                       mx::engine::RubberPoint point;
                       switch (which)
                       {
                       case 1:
                           point = band.point1;
                           break;
                       case 2:
                           point = band.point2;
                           break;
                       case 3:
                           point = band.obstruction;
                           break;
                       case 4:
                           // With the observer off, an empty point stands in and the hit test
                           // below answers 0. This case asks observerOn itself; the obstruction
                           // search and Ov3d_MeasureList_Add_Current call observerPoint() without
                           // asking.
                           point = band.observerOn ? band.observerPoint() : mx::engine::RubberPoint{};
                           break;
                       default:
                           return 0;
                       }
                       if (!point.hit)
                           return 0;
                       // The stored value is passed on as it is, not reduced to 0 or 1: for point
                       // 3 the caller sees the 2 that Ov3d_Get_Mesh_Obstruction_Point sets.
                       if (hit)
                           *hit = point.hit;
                       copy3(xyz, point.xyz);
                       if (sx)
                           *sx = point.screenX;
                       if (sy)
                           *sy = point.screenY;
                       copy3(rgb, point.rgb);
                       return 1;
                   });
}

extern "C" int Ov3d_Get_Mesh_Obstruction_Point(double xyz[3], int* sx, int* sy, float rgb[3])
{
    // Three results: -1 when the band lacks one of its two points, 0 when nothing stands in the
    // line of sight, 1 when an obstruction was found. The outputs are written for 1 alone.
    return uiEntry(__func__, -1,
                   [&]() -> int
                   {
                       auto& band = overlay().rubberBand;
                       if (!band.point1.hit || !band.point2.hit)
                           return -1;
                       // The old result is dropped before the search, so that a miss does not
                       // leave an earlier obstruction for Ov3d_Get_Mesh_Location or
                       // Ov3d_MeasureList_Add_Current to pick up. The early return above comes
                       // first and leaves the old result in place.
                       band.obstruction = {};
                       // The line of sight starts at the observer point, not directly at point1,
                       // so an offset set by Ov3d_Add_Mesh_Location_Observer can change what
                       // blocks the view.
                       const mx::engine::RubberPoint start = band.observerPoint();
                       // The constant is a lower limit for the configured skip distance: a setting
                       // of 0.002 still gives 0.01, while a setting of 0.05 is used as it stands.
                       // A smaller tolerance could report the surfaces at the ends as
                       // obstructions.
                       const double tolerance =
                           std::max(kObstructionEndTolerance_m, instance().obstructionLook.skipDistance_m);
                       const auto found =
                           instance().rays().obstruction(start.xyz, band.point2.xyz, tolerance);
                       if (!found)
                           return 0;
                       auto& o = band.obstruction;
                       // The tests in these functions ask just whether hit is nonzero. The 2
                       // itself reaches callers through Ov3d_Get_Mesh_Location, and becomes a
                       // plain 1 when the band is added to the measure list.
                       o.hit = 2;
                       found->copyTo(o.xyz);
                       // The position must be copied into o first, since the screen coordinates
                       // are worked out from it. They belong to the view at the time of this call;
                       // a later read of point 3 returns the same stored numbers even if the
                       // camera has moved.
                       mx::engine::projectToScreen(instance(), o.xyz, o.screenX, o.screenY);
                       // The colour is the configured obstruction colour, not one taken from the
                       // mesh that was hit.
                       std::copy_n(instance().obstructionLook.rgb, 3, o.rgb);
                       copy3(xyz, o.xyz);
                       if (sx)
                           *sx = o.screenX;
                       if (sy)
                           *sy = o.screenY;
                       copy3(rgb, o.rgb);
                       return 1;
                   });
}

extern "C" int Ov3d_Add_Mesh_Location_Observer(double delta[3])
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       // The null test has to stand first, because the finite tests read through
                       // the pointer. A refused offset leaves both the switch and the previous
                       // offset unchanged.
                       if (!delta || !std::isfinite(delta[0]) || !std::isfinite(delta[1]) ||
                           !std::isfinite(delta[2]))
                           return fail("observer: bad offset");
                       auto& band = overlay().rubberBand;
                       // A second call replaces the offset instead of adding to it: after 1.5 and
                       // then 2.0 on one axis, the offset there is 2.0.
                       band.observerOn = true;
                       std::copy_n(delta, 3, band.observerDelta);
                       return 1;
                   });
}

extern "C" int Ov3d_Cancel_Mesh_Location_Observer(void)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       auto& band = overlay().rubberBand;
                       band.observerOn = false;
                       // The offset is cleared along with the switch, so no old value remains in
                       // the band for the callers of observerPoint() that do not test observerOn.
                       std::fill_n(band.observerDelta, 3, 0.0);
                       return 1;
                   });
}

// ---- Measure list --------------------------------------------------------------------------

extern "C" int Ov3d_MeasureList_Clear(void)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       overlay().measures.clear();
                       // The selection is an index into the list, with -1 for none. Left as it
                       // was, it would point past the empty list, and later at whatever item came
                       // to fill that place.
                       overlay().selectedMeasure = -1;
                       return 1;
                   });
}

extern "C" int Ov3d_MeasureList_Add_Item(const char* id, int visible, int observer, int obstruction,
                                         float width, float rgb[3], double v1[3], double v2[3],
                                         double observerPoint[3], double obstructionPoint[3])
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       // The two ends are required here because a new item has no earlier values
                       // to fall back on. Colour, observer point and obstruction point may be null
                       // and then keep the item's defaults.
                       if (!v1 || !v2)
                           return fail("measure list: null point");
                       mx::engine::MeasureItem item;
                       item.id = id ? id : "";
                       fillMeasure(item, visible, observer, obstruction, width, rgb, v1, v2, observerPoint,
                                   obstructionPoint);
                       overlay().measures.push_back(item);
                       // The new count doubles as the success value, since it cannot be 0 after an
                       // insertion. The item's index is one less: the third item returns 3 and is
                       // read back with index 2.
                       return static_cast<int>(overlay().measures.size());
                   });
}

extern "C" int Ov3d_MeasureList_Add_Current(const char* id, float width, float rgb[3])
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       auto& band = overlay().rubberBand;
                       // An unfinished band answers 0 without going through fail(), unlike the
                       // null points in Ov3d_MeasureList_Add_Item, so no reason is recorded here.
                       if (!band.point1.hit || !band.point2.hit)
                           return 0;
                       const mx::engine::RubberPoint start = band.observerPoint();
                       mx::engine::MeasureItem item;
                       item.id = id ? id : "";
                       // The new item starts visible, and its two flags are reduced to 0 or 1. The
                       // obstruction position is copied even when its flag is 0, so readers should
                       // look at the flag before using the point.
                       fillMeasure(item, 1, band.observerOn ? 1 : 0, band.obstruction.hit ? 1 : 0, width, rgb,
                                   band.point1.xyz, band.point2.xyz, start.xyz, band.obstruction.xyz);
                       overlay().measures.push_back(item);
                       // Clearing comes last because item is filled from the band's own arrays. By
                       // now the list holds its own copy, and a second call without new points
                       // returns 0 instead of adding the same measure twice.
                       band.clear();
                       return static_cast<int>(overlay().measures.size());
                   });
}

extern "C" int Ov3d_MeasureList_Get_Count(void)
{
    return uiEntry(__func__, 0, [&]() -> int { return static_cast<int>(overlay().measures.size()); });
}

extern "C" int Ov3d_MeasureList_Get_Item(int index, char id[80], int* visible, int* observer,
                                         int* obstruction, float* width, float rgb[3], double v1[3],
                                         double v2[3], double observerPoint[3], double obstructionPoint[3])
{
    // A bad index gives -1 here, whereas the billboard getters answer 0 for one. Any output may be
    // null, and a bad index leaves them all untouched.
    return uiEntry(__func__, -1,
                   [&]() -> int
                   {
                       if (!validIndex(index, overlay().measures.size()))
                           return -1;
                       const auto& m = overlay().measures[static_cast<std::size_t>(index)];
                       copyId(id, 80, m.id);
                       if (visible)
                           *visible = m.visible;
                       if (observer)
                           *observer = m.observer;
                       if (obstruction)
                           *obstruction = m.obstruction;
                       if (width)
                           *width = m.width_px;
                       copy3(rgb, m.rgb);
                       copy3(v1, m.v1);
                       copy3(v2, m.v2);
                       copy3(observerPoint, m.observerPoint);
                       copy3(obstructionPoint, m.obstructionPoint);
                       return 1;
                   });
}

extern "C" int Ov3d_MeasureList_Replace_Item(int index, char idScratch[80], const char* /*id*/, int visible,
                                             int observer, int obstruction, float width, float rgb[3],
                                             double v1[3], double v2[3], double observerPoint[3],
                                             double obstructionPoint[3])
{
    // The id argument is ignored: the item keeps the id it was added with, and idScratch receives
    // that stored id. Ov3d_Measure_Billboard_Replace_Item differs, as it accepts a new one.
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       if (!validIndex(index, overlay().measures.size()))
                           return fail("measure list: no item at that index");
                       auto& m = overlay().measures[static_cast<std::size_t>(index)];
                       // This writes straight into the stored item, so a null array keeps the old
                       // points or colour. The flags and the width have no such way out and must
                       // be passed again even if they are not meant to change.
                       fillMeasure(m, visible, observer, obstruction, width, rgb, v1, v2, observerPoint,
                                   obstructionPoint);
                       copyId(idScratch, 80, m.id);
                       return 1;
                   });
}

extern "C" int Ov3d_MeasureList_Delete_Item(int index, int /*flag*/)
{
    return uiEntry(__func__, 0,
                   [&]() -> int {
                       // The index is not tested here; a false result from deleteMeasure() is what
                       // turns into the recorded failure. Deleting an item shifts the indices
                       // callers hold for later ones, so they should be read again afterwards.
                       return overlay().deleteMeasure(index) ? 1
                                                             : fail("measure list: no item at that index");
                   });
}

extern "C" int Ov3d_MeasureList_Cancel_Selected_Line(void)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       overlay().selectedMeasure = -1;
                       return 1;
                   });
}

extern "C" int Ov3d_MeasureList_Set_Visible_All(int visible)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       // This overwrites the flag in the items themselves, so a mix of shown and
                       // hidden measures cannot be restored by a second call. Measures added later
                       // bring their own flag.
                       for (auto& m : overlay().measures)
                           m.visible = visible;
                       return 1;
                   });
}

extern "C" int Ov3d_MeasureList_Set_Parameters(float lineRGB[3], float point1RGB[3], float point2RGB[3],
                                               float lineWidth, float pointSize, int depthTest,
                                               int verticesFlag)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       // One look is shared by the whole list. A null colour keeps the current
                       // one, while the widths, sizes and flags are stored on every call.
                       auto& look = overlay().measureLook;
                       copy3(look.lineRgb, lineRGB);
                       copy3(look.point1Rgb, point1RGB);
                       copy3(look.point2Rgb, point2RGB);
                       look.lineWidth_px = lineWidth;
                       look.pointSize_px = pointSize;
                       look.depthTest = depthTest;
                       look.verticesFlag = verticesFlag;
                       return 1;
                   });
}

extern "C" int Ov3d_MeasureList_Set_Selected_Color(float rgb[3])
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       copy3(overlay().measureLook.selectedRgb, rgb);
                       return 1;
                   });
}

extern "C" int Ov3d_MeasureList_Set_Obstruction_Parameters(float rgb[3], float size, int flag)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       // These values go into measureLook. The separate obstructionLook, which
                       // supplies the skip distance and colour in Ov3d_Get_Mesh_Obstruction_Point,
                       // is not changed by this call.
                       auto& look = overlay().measureLook;
                       copy3(look.obstructionRgb, rgb);
                       look.obstructionSize_px = size;
                       look.obstructionFlag = flag;
                       return 1;
                   });
}

// ---- Billboards ----------------------------------------------------------------------------

extern "C" int Ov3d_Measure_Billboard_Add_Item(const char* id, const unsigned char* image, int w, int h,
                                               int alpha, int pivotType, int isStatic, int visible,
                                               int oglReplace, int typeFlag, float rgb[3], float lineWidth,
                                               double height, double position[3], double pivot[3],
                                               double rotation[3])
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       // The billboard is built aside and joins the list once it has passed the
                       // checks, so a refused call leaves the list and its indices as they were.
                       mx::engine::Billboard b;
                       if (!fillBillboard(b, id, image, w, h, alpha, pivotType, isStatic, visible, oglReplace,
                                          typeFlag, rgb, lineWidth, height, position, pivot, rotation))
                           return 0;
                       // Moving hands over the picture's storage instead of copying its bytes a
                       // second time. b must not be read after this line.
                       overlay().billboards.push_back(std::move(b));
                       return static_cast<int>(overlay().billboards.size());
                   });
}

extern "C" int Ov3d_Measure_Billboard_Get_Count(void)
{
    return uiEntry(__func__, 0, [&]() -> int { return static_cast<int>(overlay().billboards.size()); });
}

extern "C" int Ov3d_Measure_Billboard_Get_ID(int index, char id[80])
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       if (!validIndex(index, overlay().billboards.size()))
                           return 0;
                       copyId(id, 80, overlay().billboards[static_cast<std::size_t>(index)].id);
                       return 1;
                   });
}

extern "C" int Ov3d_Measure_Billboard_Get_Image_Size(int index, char id[80], int* w, int* h, int* alpha)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       // A caller can ask for these three values first and size its picture buffer
                       // from them before calling Ov3d_Measure_Billboard_Get_Item. An unknown
                       // index gives 0 and leaves the outputs alone.
                       if (!validIndex(index, overlay().billboards.size()))
                           return 0;
                       const auto& b = overlay().billboards[static_cast<std::size_t>(index)];
                       copyId(id, 80, b.id);
                       if (w)
                           *w = b.width_px;
                       if (h)
                           *h = b.height_px;
                       if (alpha)
                           *alpha = b.alpha;
                       return 1;
                   });
}

extern "C" int Ov3d_Measure_Billboard_Get_Item(int index, char id[80], unsigned char* image, int bufSize,
                                               int* w, int* h, int* alpha, int* pivotType, int* isStatic,
                                               int* visible, int* oglReplace, int* typeFlag, float rgb[3],
                                               float* lineWidth, double* height, double position[3],
                                               double pivot[3], double rotation[3])
{
    // The result 1 means the item exists, not that the picture was copied. For a picture of 4000
    // bytes, a bufSize of 3999 leaves image untouched while the other outputs are filled and 1 is
    // returned, so callers must compare the size themselves.
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       if (!validIndex(index, overlay().billboards.size()))
                           return 0;
                       const auto& b = overlay().billboards[static_cast<std::size_t>(index)];
                       copyId(id, 80, b.id);
                       // The picture is copied only into a buffer that holds all of it.
                       if (image && bufSize > 0 && static_cast<std::size_t>(bufSize) >= b.image.size())
                           std::copy(b.image.begin(), b.image.end(), image);
                       if (w)
                           *w = b.width_px;
                       if (h)
                           *h = b.height_px;
                       if (alpha)
                           *alpha = b.alpha;
                       if (pivotType)
                           *pivotType = b.pivotType;
                       if (isStatic)
                           *isStatic = b.isStatic;
                       if (visible)
                           *visible = b.visible;
                       if (oglReplace)
                           *oglReplace = b.oglReplace;
                       if (typeFlag)
                           *typeFlag = b.type;
                       copy3(rgb, b.rgb);
                       if (lineWidth)
                           *lineWidth = b.lineWidth_px;
                       if (height)
                           *height = b.height_m;
                       copy3(position, b.position);
                       copy3(pivot, b.pivot);
                       copy3(rotation, b.rotation_deg);
                       return 1;
                   });
}

extern "C" int Ov3d_Measure_Billboard_Replace_Item(int index, char idScratch[80], const char* id,
                                                   const unsigned char* image, int w, int h, int alpha,
                                                   int pivotType, int isStatic, int visible, int oglReplace,
                                                   int typeFlag, float rgb[3], float lineWidth, double height,
                                                   double position[3], double pivot[3], double rotation[3])
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       if (!validIndex(index, overlay().billboards.size()))
                           return fail("billboard: no item at that index");
                       auto& slot = overlay().billboards[static_cast<std::size_t>(index)];
                       // The replacement is built apart from the slot, so bad input leaves the old
                       // billboard whole. It also means nothing is inherited but the id: a null
                       // colour gives the default and a null rotation gives zeros, not the old
                       // item's values.
                       mx::engine::Billboard b;
                       // A null or empty id keeps the present one. Taking a copy here also allows
                       // id and idScratch to be the same buffer, since idScratch is not written
                       // until the end.
                       const std::string keptId = id && *id ? std::string(id) : slot.id;
                       if (!fillBillboard(b, keptId.c_str(), image, w, h, alpha, pivotType, isStatic, visible,
                                          oglReplace, typeFlag, rgb, lineWidth, height, position, pivot,
                                          rotation))
                           return 0;
                       // Assigning into the slot keeps the item's place in the list, so the
                       // indices of the other billboards and the current selection stay valid. The
                       // id is then read from slot, because b has been moved from.
                       slot = std::move(b);
                       copyId(idScratch, 80, slot.id);
                       return 1;
                   });
}

extern "C" int Ov3d_Measure_Billboard_Delete_Item(int index, int /*flag*/)
{
    return uiEntry(__func__, 0,
                   [&]() -> int {
                       // As with measures, deleteBillboard() judges the index, and later items
                       // move down once one is removed.
                       return overlay().deleteBillboard(index) ? 1 : fail("billboard: no item at that index");
                   });
}

extern "C" int Ov3d_Measure_Billboard_Delete_All(void)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       overlay().billboards.clear();
                       // The selected index must go with the list, or it would later point at an
                       // unrelated billboard.
                       overlay().selectedBillboard = -1;
                       return 1;
                   });
}

extern "C" int Ov3d_Measure_Billboard_Cancel_Selected(void)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       overlay().selectedBillboard = -1;
                       return 1;
                   });
}

extern "C" int Ov3d_Measure_Billboard_Set_Visible_One(int index, int /*flag*/, int visible)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       if (!validIndex(index, overlay().billboards.size()))
                           return fail("billboard: no item at that index");
                       // The value is stored as given, and the second argument has no effect.
                       // Picture, placement and revision remain as they were.
                       overlay().billboards[static_cast<std::size_t>(index)].visible = visible;
                       return 1;
                   });
}

extern "C" int Ov3d_Measure_Billboard_Set_Visible_All(int visible)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       for (auto& b : overlay().billboards)
                           b.visible = visible;
                       return 1;
                   });
}

// ---- Sphere markers ------------------------------------------------------------------------

extern "C" int Ov3d_Sphere_Marker_Add(const char* name, double diameter, double centre[3], float rgb[3],
                                      float rgb2[3], int color2Flag, int interval, int strobe, int visible)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       // The name is required because markers are read and deleted by it. The
                       // finite test catches a NaN diameter, which the comparison with 0 would let
                       // through.
                       if (!name || !centre || !std::isfinite(diameter) || diameter <= 0)
                           return fail("sphere marker: bad data");
                       mx::engine::SphereMarker marker;
                       marker.name = name;
                       marker.diameter_m = diameter;
                       copy3(marker.centre, centre);
                       copy3(marker.rgb, rgb);
                       // Without a second colour the first one is used for both. If both are null,
                       // copy3 does nothing and the marker keeps its default second colour.
                       copy3(marker.rgb2, rgb2 ? rgb2 : rgb);
                       marker.color2Flag = color2Flag;
                       marker.interval = interval;
                       marker.strobe = strobe;
                       marker.visible = visible;
                       // Unlike the other two lists, this one is extended through an Overlay
                       // method and not by a direct push_back. The value returned is the list's
                       // size afterwards; use the name, not that number, to find the marker again.
                       overlay().addSphere(marker);
                       return static_cast<int>(overlay().spheres.size());
                   });
}

extern "C" int Ov3d_Sphere_Marker_Get_Count(void)
{
    return uiEntry(__func__, 0, [&]() -> int { return static_cast<int>(overlay().spheres.size()); });
}

extern "C" int Ov3d_Sphere_Marker_Get_Name(int index, char name[256])
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       if (!validIndex(index, overlay().spheres.size()))
                           return 0;
                       // Callers pass 80 or 256 bytes; 79 characters fit either.
                       copyId(name, 80, overlay().spheres[static_cast<std::size_t>(index)].name);
                       return 1;
                   });
}

extern "C" int Ov3d_Sphere_Marker_Get_Data(const char* name, double* diameter, double centre[3], float rgb[3],
                                           float rgb2[3], int* color2Flag, int* interval, int* strobe,
                                           int* visible)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       // A null name is treated like an unknown one: the index becomes -1, the
                       // call returns 0 and the outputs stay untouched. findSphere() is not called
                       // with a null pointer.
                       const int index = name ? overlay().findSphere(name) : -1;
                       if (index < 0)
                           return 0;
                       const auto& s = overlay().spheres[static_cast<std::size_t>(index)];
                       if (diameter)
                           *diameter = s.diameter_m;
                       copy3(centre, s.centre);
                       copy3(rgb, s.rgb);
                       copy3(rgb2, s.rgb2);
                       if (color2Flag)
                           *color2Flag = s.color2Flag;
                       if (interval)
                           *interval = s.interval;
                       if (strobe)
                           *strobe = s.strobe;
                       if (visible)
                           *visible = s.visible;
                       return 1;
                   });
}

extern "C" int Ov3d_Sphere_Marker_Delete_One(const char* name)
{
    // The null test must come first, as && then skips deleteSphere(). A null name and a name that
    // is not found both give 0, with no reason recorded here.
    return uiEntry(__func__, 0, [&]() -> int { return name && overlay().deleteSphere(name) ? 1 : 0; });
}

extern "C" int Ov3d_Sphere_Marker_Delete_All(void)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       overlay().spheres.clear();
                       // The selection is reset together with the list, for the same reason as
                       // with measures and billboards: it is an index and would outlive its
                       // marker.
                       overlay().selectedSphere = -1;
                       return 1;
                   });
}

extern "C" int Ov3d_Sphere_Marker_Cancel_Selected(void)
{
    return uiEntry(__func__, 0,
                   [&]() -> int
                   {
                       overlay().selectedSphere = -1;
                       return 1;
                   });
}
