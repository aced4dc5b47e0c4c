/*
 * Counts what the scene holds by kind and passes saving and loading to the writer or reader of
 * each file kind. The counts from sceneCounts decide both which menu items show and which dialogs
 * saveAll opens. Each single save gets its name from chooseOutput, where a cancelled dialog gives
 * nullopt and ends the save before a writer runs. Import chooses the reader by file extension and
 * redraws after the last file.
 */
#include "measure/MeasureSaveLoad.h"

#include "engine/ov3dx.h"
#include "measure/IconFiles.h"
#include "measure/MeasureCommands.h"
#include "measure/MeasureFiles.h"
#include "measure/MeasureRecords.h"
#include "platform/TextUtil.h"
#include "shell/KorvelFiles.h"
#include "shell/ModelState.h"

#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace mx::measure
{

namespace
{

// The save dialog of one kind; nullopt when cancelled, else the chosen name.
std::optional<std::string> chooseOutput(const std::string& name, const std::string& proposed,
                                        const std::string& filter, const std::string& title)
{
    if (!name.empty())
        return name;
    // The folder and name are joined without adding a separator, so MEASUREMENTSFOLDER has to end
    // in one. The same string carries the proposal into the dialog and the chosen name out.
    std::string chosen = MEASUREMENTSFOLDER + proposed;
    if (KorvelSaveFile(chosen, "   ", filter, title, 1) == 0)
        return std::nullopt;
    return chosen;
}

} // namespace

SceneCounts sceneCounts()
{
    SceneCounts counts;
    counts.billboards = Ov3d_Measure_Billboard_Get_Count();
    counts.sphereMarkers = Ov3d_Sphere_Marker_Get_Count();
    counts.polygonSegments = DezePolygonLaticesInScene();
    // The engine keeps measurements and shape segments in one list: 10 items with 4 segments leave
    // 6 measurements. The segments must therefore be counted first.
    counts.measurements = Ov3d_MeasureList_Get_Count() - counts.polygonSegments;
    return counts;
}

MeasurementsMenuView measurementsMenuView(const SceneCounts& c, bool markerFileExists)
{
    const int all = c.billboards + c.measurements + c.polygonSegments + c.sphereMarkers;
    MeasurementsMenuView v;
    v.save = v.clear = all > 0;
    v.saveMeasurements = c.measurements > 0;
    v.saveIcons = v.showHideIcons = v.listIcons = c.billboards > 0;
    v.savePolygons = c.polygonSegments > 0;
    // One list window entry serves both kinds, so shape segments alone are enough to show it,
    // while the save entries stay separate.
    v.listMeasurements = c.measurements + c.polygonSegments > 0;
    v.listSpheres = c.sphereMarkers > 0;
    v.importSpheres = markerFileExists;
    return v;
}

MeasureFileKind measureFileKind(const std::string& path)
{
    // The extension keeps its dot, so "T.MES" is compared as ".mes"; a name without an extension
    // gives empty text and ends as Other.
    const std::string ext = mx::platform::toLowerAscii(fs::path(path).extension().string());
    if (ext == ".mes")
        return MeasureFileKind::Measurements;
    if (ext == ".pol")
        return MeasureFileKind::Shapes;
    if (ext == ".blb")
        return MeasureFileKind::Icons;
    return MeasureFileKind::Other;
}

std::string importMeasureFiles(const std::vector<std::string>& files)
{
    for (const std::string& file : files)
        switch (measureFileKind(file))
        {
        case MeasureFileKind::Measurements:
        // Both kinds share one reader, which looks at the extension itself to decide whether the
        // points also go to WaypointW.
        case MeasureFileKind::Shapes:
            ImportMeasureData(file);
            break;
        case MeasureFileKind::Icons:
            ImportBillboardData(file);
            break;
        case MeasureFileKind::Other:
            break;
        }
    Ov3d_RenderOpenGLScene();
    showMeasurementsAndBillboards(true);
    return files.empty() ? std::string() : files.front();
}

std::optional<int> saveMeasurements(const std::string& name)
{
    const auto file =
        chooseOutput(name, "T.MES", "Measurments file (*.MES)|*.mes", "Open the measurements file (output)");
    if (!file)
        return std::nullopt;
    // The writer selects items by the extension of the chosen name, not by which save function
    // called it: a ".pol" name entered here would receive the shape segments instead of the
    // measurements.
    return ExportMeasureData(*file, false);
}

std::optional<int> saveIcons(const std::string& name)
{
    const auto file = chooseOutput(name, "T.BLB", "Billboard container file  (*.BLB)|*.blb",
                                   "Define the iBillboard container file (output)");
    if (!file)
        return std::nullopt;
    return ExportBillboardData(*file);
}

std::optional<int> savePolygons(const std::string& name)
{
    const auto file =
        chooseOutput(name, "T.POL", "Polygon file (*.POL)|*.pol", "Open the polygon file (output)");
    if (!file)
        return std::nullopt;
    // With false, the file receives the segments of all digitized shapes, not just the last one.
    return ExportMeasureData(*file, false);
}

void saveAll()
{
    // What the scene holds now decides, not what the menu showed when it was last opened.
    const SceneCounts counts = sceneCounts();
    // The empty name is what makes each save open its dialog. The results are ignored, so a
    // cancelled dialog does not stop the kinds after it.
    if (counts.billboards > 0)
        saveIcons("");
    if (counts.measurements > 0)
        saveMeasurements("");
    if (counts.polygonSegments > 0)
        savePolygons("");
}

} // namespace mx::measure

int DoSaveMeasurements(const std::string& MM)
{
    // A cancelled dialog and an export that wrote nothing both come back as 0; callers that must
    // tell them apart need saveMeasurements.
    return mx::measure::saveMeasurements(MM).value_or(0);
}

int DoSaveBillboards(const std::string& MM)
{
    return mx::measure::saveIcons(MM).value_or(0);
}

int DezePolygonLaticesInScene()
{
    int segments = 0;
    const int n = Ov3d_MeasureList_Get_Count();
    for (int i = 0; i < n; ++i)
    {
        // The buffer is new for each item, so no text from the previous id remains. Only the id is
        // requested, and strnlen keeps the read within 80 bytes if no zero byte ends it.
        char id[80] = "";
        if (Ov3d_MeasureList_Get_Item(i, id, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      nullptr, nullptr) < 0)
            continue;
        if (mx::measure::isPolygonSegmentId(std::string(id, strnlen(id, sizeof id))))
            ++segments;
    }
    return segments;
}
