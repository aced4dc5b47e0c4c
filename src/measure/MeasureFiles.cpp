/*
 * Moves measure records between the engine's list and binary files of back-to-back MEASURE_DATA
 * structs, and removes digitized polygons from the scene. Files hold project coordinates, so OC is
 * added on export and taken off on import. Export selects records by the file's extension (polygon
 * segments for .pol and .lin, the other lines for any other name), writes them, and then lets
 * followUp derive a shapefile or facade data from the same points. Import reads the whole records,
 * adds them to the engine and, for shape files, appends their corners to WaypointW.
 */
#include "measure/MeasureFiles.h"

#include "engine/ov3dx.h"
#include "gis/VectorLayer.h"
#include "measure/MeasureCommands.h"
#include "measure/MeasureRecords.h"
#include "measure/MeasureState.h"
#include "measure/MeasureUi.h"
#include "measure/PolygonGeometry.h"
#include "measure/Rubberband.h"
#include "view/SceneItems.h"
#include "measure/ShapeExport.h"
#include "measure/TexturedRoof.h"
#include "platform/AtomicWrite.h"
#include "platform/LineReader.h"
#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "core/Geometry.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;
using mx::platform::format;

namespace
{

// Records are stored as raw memory, so changing the size or field order of MEASURE_DATA breaks the
// reading of files already written.
constexpr size_t kRecordSize = sizeof(MEASURE_DATA);

// Sign +1 turns engine coordinates into project ones and -1 turns them back: with OC(0) 500000, an
// engine x of 12.5 is stored as 500012.5. A coordinate field added to the record must be shifted
// in shiftAll as well, or it stays in the wrong frame.
void shift(double p[3], double sign)
{
    for (int i = 0; i < 3; ++i)
        p[i] += sign * OC(i);
}

void shiftAll(MEASURE_DATA& d, double sign)
{
    shift(d.vertex1, sign);
    shift(d.vertex2, sign);
    shift(d.observer, sign);
    shift(d.obstruction, sign);
}

// The shape prefix of an id: the text before its last "-" when that lies after the first
// character ("POL_7-3" gives "POL_7").
std::string shapePrefix(const std::string& id)
{
    const auto dash = id.rfind('-');
    return dash != std::string::npos && dash > 0 ? id.substr(0, dash) : id;
}

TGIS_Point3D point(const double p[3])
{
    return {p[0], p[1], p[2], 0};
}

// The records the file holds, in engine order, with the points they add to the shape.
struct Selection
{
    std::vector<MEASURE_DATA> records;
    std::vector<TGIS_Point3D> points; // one per record; for shape files the last end point follows
    TColor colour = 0;
};

Selection selectRecords(bool shapeFile, bool onlyLastPolygon)
{
    Selection s;
    const int n = Ov3d_MeasureList_Get_Count();
    MEASURE_DATA item;
    std::memset(&item, 0, sizeof item);
    // The last item in the list stands for the last digitized shape: its id prefix is what
    // onlyLastPolygon keeps, and its colour goes to the shapefile.
    Get_MeasureList_Item(n - 1, &item);
    const std::string lastName = shapePrefix(mx::measure::measureId(item));
    // Parts from 0 to 1 are packed with red in the lowest byte: (1, 0.5, 0) gives 255 + 127 * 256
    // = 32767.
    s.colour = static_cast<int>(item.rgb_Line_Array[0] * 255) +
               static_cast<int>(item.rgb_Line_Array[1] * 255) * 256 +
               static_cast<int>(item.rgb_Line_Array[2] * 255) * 65536;
    TGIS_Point3D end;
    for (int i = 0; i < n; ++i)
    {
        MEASURE_DATA d;
        // The struct goes to the file byte for byte, so whatever the engine call leaves unset must
        // be zero rather than stray memory.
        std::memset(&d, 0, sizeof d);
        if (Get_MeasureList_Item(i, &d) < 0)
            continue;
        d.spareFlag = 0;
        d.distance = d.obstruction_Distance = 0.0;
        shiftAll(d, +1);
        const std::string id = mx::measure::measureId(d);
        const bool segment = mx::measure::isPolygonSegmentId(id);
        if (shapeFile != segment)
            continue;
        if (shapeFile && onlyLastPolygon && shapePrefix(id) != lastName)
            continue;
        s.records.push_back(d);
        s.points.push_back(point(d.vertex1));
        end = point(d.vertex2);
    }
    // Neighbouring segments share a point, so the loop collects only their starts: A-B, B-C, C-D
    // give A, B, C, and D is added here.
    if (shapeFile && !s.records.empty())
        s.points.push_back(end);
    return s;
}

// After a shape was written: its shapefile, or the facade line set, and the corner-file step.
void followUp(const std::string& M, Selection& s, bool shapeFile)
{
    // Polygons and the facade's four points come from the segments' starts; an open line also
    // keeps the end of its last segment.
    std::vector<TGIS_Point3D> points = s.points;
    // A closed polygon arrives as A, B, C, A, and dropping the last point leaves each corner once.
    // The vector cannot be empty here, because selectRecords adds an end point whenever a shape
    // file has records and ExportMeasureData returns early when there are none.
    if (shapeFile && DIGITIZELINEORPOLYGON != 1)
        points.pop_back();
    std::string error;
    if (IsFacade)
    {
        // facadeStep gets a bare pointer without a count, so the four points must be there before
        // the call.
        if (points.size() < 4)
            ShowMessage(
                format("A facade needs 4 points; %d were digitized.", static_cast<int>(points.size())));
        else if (!mx::measure::facadeStep(points.data(), DistToFacade, M, error))
            ShowMessage(error);
        return;
    }
    const bool polygon = DIGITIZELINEORPOLYGON == 2;
    // "roof.pol" becomes "roof.POL.SHP" for a polygon, "roof.LIN.SHP" for an open line and
    // "roof.SHP" otherwise.
    const std::string shp = fs::path(M)
                                .replace_extension(polygon                      ? ".POL.SHP"
                                                   : DIGITIZELINEORPOLYGON == 1 ? ".LIN.SHP"
                                                                                : ".SHP")
                                .string();
    GlobalDigitizedPoint = points;
    // Taken before CreateSHPfileFromPoints gets the vector. The test below wants exactly four
    // points before that call and at least four after it, so reading points[0] to points[3] stays
    // in range even if the call changes the length.
    const size_t count = points.size();
    if (!CreateSHPfileFromPoints(points, s.colour, shp, polygon))
        return;
    JPG.clear();
    if (NL > 0)
    {
        char name[256] = "";
        Ov3d_GetTextureName(layerName[0], name);
        JPG = name;
    }
    int width = 0, height = 0;
    if (count == 4 && points.size() >= 4 && GetJpgSize(JPG, width, height) && width < 4200 &&
        TilesSlopeDegrees == 0.0f)
    {
        const TGIS_Point3D corners[4] = {points[0], points[1], points[2], points[3]};
        mx::measure::cornerFileStep(corners);
    }
}

} // namespace

int ExportMeasureData(const std::string& M, bool OnlyLastPolygon)
{
    std::error_code ec;
    const fs::path folder = fs::path(M).parent_path();
    if (!folder.empty())
        fs::create_directories(folder, ec);
    const bool shapeFile = mx::measure::isShapeFile(M);
    // An empty measure list leaves an earlier file of this name in place, unlike the case below.
    if (Ov3d_MeasureList_Get_Count() == 0)
        return 0;
    Selection s = selectRecords(shapeFile, OnlyLastPolygon);
    if (s.records.empty())
    {
        // The list has items but none of this file's kind, so an earlier file is removed rather
        // than left showing shapes that are gone.
        fs::remove(M, ec);
        return 0;
    }
    std::string error;
    if (!mx::measure::writeMeasureFile(M, s.records, error))
    {
        ShowMessage("Could not open for output\n[" + M + "]\n" + error);
        return 0;
    }
    followUp(M, s, shapeFile);
    return static_cast<int>(s.records.size());
}

int ImportMeasureData(const std::string& M)
{
    mx::measure::MeasureFileContent content;
    std::string error;
    if (!mx::measure::readMeasureFile(M, content, error))
    {
        // An empty error means the file is missing, which passes without a message.
        if (!error.empty())
            ShowMessage(error);
        return 0;
    }
    if (content.trailingBytes > 0)
        ShowMessage(
            format("%s\nends inside a record: its last %d bytes are no whole record and were not read.",
                   M.c_str(), static_cast<int>(content.trailingBytes)));
    // These copies keep the file's project coordinates, since the shift to the engine's comes
    // later and on another copy. The earlier contents are dropped even when the file holds no
    // whole record.
    if (measureData_ListPtr)
    {
        measureData_ListPtr->clear();
        for (const MEASURE_DATA& d : content.records)
            if (MEASURE_DATA* copy = Alloc_Measure_Data())
            {
                *copy = d;
                measureData_ListPtr->emplace_back(copy);
            }
    }
    if (content.records.empty())
        return 0;
    const bool shapeFile = mx::measure::isShapeFile(M);
    bool full = false;
    // Appends behind the points already counted in NWPW. Beyond MAX_WAYPOINTS it only sets the
    // flag, so the user gets one message after the loop instead of one per point.
    auto addWaypoint = [&full](const double p[3])
    {
        if (NWPW >= MAX_WAYPOINTS)
        {
            full = true;
            return;
        }
        WaypointW[NWPW++] = {p[0], p[1], p[2]};
    };
    for (size_t i = 0; i < content.records.size(); ++i)
    {
        MEASURE_DATA d = content.records[i];
        shiftAll(d, -1);
        mx::measure::addMeasureItem(d);
        if (!shapeFile)
            continue;
        // The first segment gives both its ends and each later one only its second, so three
        // segments give four points. They are taken after the shift and are thus in engine
        // coordinates.
        if (i == 0)
            addWaypoint(d.vertex1);
        addWaypoint(d.vertex2);
    }
    if (full)
        ShowMessage(
            format("A shape holds at most %d points: only the first %d points of\n%s\nwere kept as digitized "
                   "points.",
                   MAX_WAYPOINTS, MAX_WAYPOINTS, M.c_str()));
    if (!ConfiguredForSolar)
        mx::measure::measureUi().setSelectMeasuringVisible(
            Ov3d_MeasureList_Get_Count() + Ov3d_Measure_Billboard_Get_Count() > 0);
    return static_cast<int>(content.records.size());
}

void DeletePolygonFromView(int pol)
{
    // The closing dash keeps polygon 7 from also matching "POL_71-2".
    const std::string prefix = "POL_" + std::to_string(pol) + "-";
    // Runs from the end down, so that a deletion does not move the items still to be visited.
    for (int i = Ov3d_MeasureList_Get_Count() - 1; i >= 0; --i)
    {
        char id[80] = "";
        if (Ov3d_MeasureList_Get_Item(i, id, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr) < 0)
            continue;
        // strnlen stops at the buffer's end, so an id that fills all 80 bytes without a zero byte
        // is not read past it.
        const std::string text(id, strnlen(id, sizeof id));
        if (mx::measure::isPolygonSegmentId(text) && text.rfind(prefix, 0) == 0)
            Ov3d_MeasureList_Delete_Item(i, 0);
    }
}

namespace mx::measure
{

bool isShapeFile(const std::string& path)
{
    // Only the last extension counts, in either case: "ROOF.POL" is a shape file, "roof.POL.SHP"
    // is not.
    const std::string ext = mx::platform::toLowerAscii(fs::path(path).extension().string());
    return ext == ".pol" || ext == ".lin";
}

mx::platform::FilePtr openMeasureInput(const std::string& path, std::uint64_t& size, std::string& error)
{
    std::error_code ec;
    if (!fs::exists(path, ec))
        return {nullptr, &std::fclose}; // a missing file gives nothing, without a message
    std::string why;
    mx::platform::FilePtr file = mx::platform::openRegularFile(path, why, &size);
    if (!file)
        error = "Could not open for input\n[" + path + "]\nThe file " + why + ".";
    return file;
}

bool readMeasureFile(const std::string& path, MeasureFileContent& content, std::string& error)
{
    content = {};
    std::uint64_t size = 0;
    const mx::platform::FilePtr file = openMeasureInput(path, size, error);
    if (!file)
        return false;
    // Checked before the reserve below, so a huge file cannot make the program ask for memory to
    // match.
    if (size > kMaxMeasureRecords * kRecordSize)
    {
        error = format("%s\nholds %llu bytes, more than the %zu records a measurement file of the program "
                       "holds: it is no measurement file, and nothing was imported.",
                       path.c_str(), static_cast<unsigned long long>(size), kMaxMeasureRecords);
        return false;
    }
    // Only the bytes the file held when it was opened are read, whatever it gains meanwhile.
    const std::size_t whole = static_cast<std::size_t>(size / kRecordSize);
    content.records.reserve(whole);
    char buffer[kRecordSize];
    for (std::size_t i = 0; i < whole; ++i)
    {
        const size_t got = std::fread(buffer, 1, kRecordSize, file.get());
        // A short read, as when the file shrinks after it was opened, ends the reading; the
        // records so far are kept and the result is still true.
        if (got < kRecordSize)
        {
            content.trailingBytes = got;
            return true;
        }
        MEASURE_DATA d;
        std::memcpy(&d, buffer, kRecordSize);
        // Ids are read as text up to their zero byte; a record written without one ends at 79.
        d.id[sizeof d.id - 1] = '\0';
        content.records.push_back(d);
    }
    // A file of three records and 10 bytes gives 10 here, which ImportMeasureData reports to the
    // user.
    content.trailingBytes = static_cast<std::size_t>(size % kRecordSize);
    return true;
}

bool writeMeasureFile(const std::string& path, const std::vector<MEASURE_DATA>& records, std::string& error)
{
    // The whole file is built in memory first because writeAtomically takes its content in one
    // piece.
    std::string bytes(records.size() * kRecordSize, '\0');
    for (size_t i = 0; i < records.size(); ++i)
        std::memcpy(bytes.data() + i * kRecordSize, &records[i], kRecordSize);
    return mx::platform::writeAtomically(path, bytes, error);
}

} // namespace mx::measure
