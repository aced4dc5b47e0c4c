/*
 * Walks the loaded facade records in TSFACADES and keeps the photo window and the 3D measure list
 * in step with them. Both searches parse the record lines afresh and write the chosen record's
 * sight line to the shared globals Facade1X to Facade2Z, which facadeViewportLines later turns
 * into a view point, so a search has to run before it. Highlighting and hiding work on the
 * engine's measure list through the ids kept in facadeLineState. The photo currently shown,
 * THE_JPG, is the starting position for stepping.
 */
#include "photos/FacadePhotos.h"

#include "core/Geometry.h"
#include "engine/ov3dx.h"
#include "photos/DroneCameras.h"
#include "photos/FacadeContainers.h"
#include "photos/PhotosState.h"
#include "platform/Paths.h"
#include "platform/TextUtil.h"

#include <set>

#include <cmath>

namespace
{

// The lowest byte is red and the third byte is blue, so 0xFF0000 is blue here.
constexpr TColor kRed = 0x0000FF, kBlue = 0xFF0000;

// Ov3d_MeasureList_Replace_Item takes a whole item, so changing one property means reading
// everything into this struct and passing the rest back.
struct MeasureItem
{
    // Room for 79 bytes and the terminator, which is why photos with longer paths go under a key
    // instead.
    char id[80] = "";
    int visible = 0, observer = 0, obstruction = 0;
    float width = 0, rgb[3] = {};
    double v1[3] = {}, v2[3] = {}, observerPoint[3] = {}, obstructionPoint[3] = {};
};

bool readItem(int index, MeasureItem& item)
{
    return Ov3d_MeasureList_Get_Item(index, item.id, &item.visible, &item.observer, &item.obstruction,
                                     &item.width, item.rgb, item.v1, item.v2, item.observerPoint,
                                     item.obstructionPoint) >= 0;
}

// The line id of a photo in the last load; the photo itself when it is no facade photo of it.
std::string lineIdOf(const std::string& photo)
{
    // The list holds keys for long paths, so comparing paths with item ids directly would miss
    // those lines.
    for (const mx::photos::FacadeLine& line : mx::photos::facadeLineState.lines)
        if (line.photo == photo)
            return line.id;
    return photo;
}

} // namespace

std::string FindRelevantFacade(const TGIS_Point3D& P, float& DistXY, float& DistZ)
{
    int best = -1;
    // This start value is also a limit: a record whose hit point is farther than 99999 m from P is
    // not chosen.
    float bestDist = 99999.0f;
    mx::photos::FacadeRecord record;
    for (size_t i = 0; i < TSFACADES.size(); ++i)
    {
        if (!mx::photos::parseFacadeRecord(TSFACADES[i], record))
            continue;
        const float d = static_cast<float>(distance(record.OX, record.OY, record.OZ, P.X, P.Y, P.Z));
        if (d <= bestDist)
        {
            bestDist = d;
            best = static_cast<int>(i);
        }
    }
    if (best < 0)
        return {};
    // The loop leaves record holding the last line it parsed, not the nearest one, so the winner
    // is parsed again.
    mx::photos::parseFacadeRecord(TSFACADES[static_cast<size_t>(best)], record);
    Facade1X = record.X;
    Facade1Y = record.Y;
    Facade2X = record.OX;
    Facade2Y = record.OY;
    Facade2Z = record.OZ;
    // This makes the sight line level, unlike FindNextFacade, which keeps the recorded camera
    // height.
    Facade1Z = Facade2Z;
    DistXY = static_cast<float>(distance(Facade1X, Facade1Y, Facade2X, Facade2Y));
    DistZ = static_cast<float>(Facade2Z);
    return record.image;
}

int SetLineColor(int I, TColor TC)
{
    const float width = TC == kRed ? 12.0f : 2.0f;
    MeasureItem item;
    readItem(I, item);
    // Splits the colour into parts from 0 to 1: 0xFF0000 gives 0, 0, 1.
    float rgb[3] = {static_cast<float>(TC & 0xFF) / 255.0f, static_cast<float>((TC >> 8) & 0xFF) / 255.0f,
                    static_cast<float>((TC >> 16) & 0xFF) / 255.0f};
    char scratch[80] = "";
    return Ov3d_MeasureList_Replace_Item(I, scratch, item.id, item.visible, item.observer, item.obstruction,
                                         width, rgb, item.v1, item.v2, item.observerPoint,
                                         item.obstructionPoint);
}

void SelectLine(const std::string& photoFile)
{
    Ov3d_MeasureList_Cancel_Selected_Line();
    const int count = Ov3d_MeasureList_Get_Count();
    if (count <= 0)
        return;
    const std::string wanted = lineIdOf(photoFile);
    auto& state = mx::photos::facadeLineState;
    // The line highlighted before is turned back only while it is still the same line: after the
    // measure list changed, that index may hold an unrelated measurement.
    MeasureItem last;
    // Dropping the old index here keeps the loop below from painting a foreign measurement blue.
    // With an old index of 5 and 3 items left, for instance, it is reset to -1.
    if (LastSelectedLine >= 0 &&
        (LastSelectedLine >= count || !readItem(LastSelectedLine, last) || state.lastSelectedId != last.id))
    {
        LastSelectedLine = -1;
        state.lastSelectedId.clear();
    }
    for (int i = 0; i < count; ++i)
    {
        MeasureItem item;
        if (!readItem(i, item) || wanted != item.id)
            continue;
        // Selecting the same line twice skips this step. The old line is turned back only once a
        // new one is found, so a failed search leaves the highlight alone.
        if (LastSelectedLine >= 0 && LastSelectedLine != i)
            SetLineColor(LastSelectedLine, kBlue);
        SetLineColor(i, kRed);
        LastSelectedLine = i;
        state.lastSelectedId = item.id;
        return;
    }
}

std::string FindNextFacade(int Add, int& idx)
{
    const int count = static_cast<int>(TSFACADES.size());
    if (count == 0)
        return {};
    mx::photos::FacadeRecord record;
    for (int i = 0; i < count; ++i)
    {
        if (!mx::photos::parseFacadeRecord(TSFACADES[static_cast<size_t>(i)], record) ||
            !mx::platform::equalsNoCase(record.image, THE_JPG))
            continue;
        // One correction is enough for steps no longer than the list. With 5 records, -1 from
        // index 0 gives 4, and +1 from index 4 gives 0.
        int j = i + Add;
        if (j < 0)
            j += count;
        if (j >= count)
            j -= count;
        idx = j;
        mx::photos::parseFacadeRecord(TSFACADES[static_cast<size_t>(j)], record);
        Facade1X = record.X;
        Facade1Y = record.Y;
        Facade1Z = record.Z;
        Facade2X = record.OX;
        Facade2Y = record.OY;
        Facade2Z = record.OZ;
        return record.image;
    }
    return THE_JPG;
}

namespace mx::photos
{

FacadeEvents& facadeEvents()
{
    static FacadeEvents events;
    return events;
}

// FindNextFacade starts from THE_JPG, so THE_JPG is moved along as a cursor and restored at the
// end. With records A, B and C, A shown and B's file missing, a step of +1 puts B in missing and
// returns C. The loop takes at most one step per record, so it ends even when no file exists.
std::string nextExistingFacade(int add, int& idx, std::vector<std::string>& missing)
{
    const std::string shown = THE_JPG;
    std::string photo;
    for (size_t step = 0; step < TSFACADES.size(); ++step)
    {
        photo = FindNextFacade(add, idx);
        if (photo.empty() || mx::platform::isExistingFile(photo))
            break;
        missing.push_back(photo);
        THE_JPG = photo; // step on from the missing one
        photo.clear();
    }
    THE_JPG = shown;
    return photo;
}

void setFacadeLinesVisible(bool visible)
{
    std::set<std::string> ids;
    for (const FacadeLine& line : facadeLineState.lines)
        ids.insert(line.id);
    const int count = Ov3d_MeasureList_Get_Count();
    for (int i = 0; i < count; ++i)
    {
        MeasureItem item;
        // Items already in the wanted state are skipped, so repeated calls replace nothing.
        if (!readItem(i, item) || !ids.count(item.id) || (item.visible != 0) == visible)
            continue;
        char scratch[80] = "";
        Ov3d_MeasureList_Replace_Item(i, scratch, item.id, visible ? 1 : 0, item.observer, item.obstruction,
                                      item.width, item.rgb, item.v1, item.v2, item.observerPoint,
                                      item.obstructionPoint);
    }
}

std::vector<std::string> facadeViewportLines(double fov_deg, double keepAzimuth_deg)
{
    // The camera point is preset as the result for a sight line of no length, which gives no
    // direction to extend.
    double x = Facade1X, y = Facade1Y, z = Facade1Z;
    double azimuth = keepAzimuth_deg;
    // From the hit point through the camera, 30 m on: behind the camera as seen from the facade.
    extrapolate(Facade2X, Facade2Y, Facade2Z, Facade1X, Facade1Y, Facade1Z, 30.0, x, y, z);
    // A sight line without a horizontal direction (straight down, or no line at all) keeps the
    // view's own direction.
    if (distance(Facade1X, Facade1Y, Facade2X, Facade2Y) > 1e-6)
    {
        double inclination = 0;
        azimuth = AzimuthFromXYZ(Facade1X, Facade1Y, Facade1Z, Facade2X, Facade2Y, Facade2Z, inclination);
    }
    return {
        mx::platform::format("%lf %lf", 7.0, fov_deg),
        mx::platform::format("%lf %lf %lf", x, y, z + 3.0),
        mx::platform::format("%lf %lf %lf", 0.0, 0.0, azimuth),
    };
}

} // namespace mx::photos
