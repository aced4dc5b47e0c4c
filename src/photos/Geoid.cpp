/*
 * Looks up the geoid separation at a position from two rasters that are opened on first need and
 * then kept. GetGMGeoidalSeparation settles the position, asks the shared GeoidRasters for it, has
 * any problem shown and stores the result in GlobalGeoidalSeparation. The lookup itself shows no
 * message: it hands the problem back as text beside the value, which stays 0 when nothing was
 * found.
 */
#include "photos/Geoid.h"

#include "gis/GeoRaster.h"
#include "photos/PhotosState.h"
#include "shell/KorvelMessages.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/Trace.h"

#include <filesystem>

namespace mx::photos
{

const char* const GeoidSeparationFN = "GeoidSeparation.tif";
const char* const GeoidSeparationFN2 = "GeoidSeparation-ilum2.tif";

namespace
{
std::unique_ptr<GeoidRasters>& processRasters()
{
    static std::unique_ptr<GeoidRasters> rasters;
    return rasters;
}
} // namespace

GeoidRasters::GeoidRasters(std::string folder) : m_folder(std::move(folder)) {}

GeoidRasters::~GeoidRasters() = default;

mx::gis::GeoRaster* GeoidRasters::rasterOf(Slot& slot, const char* fileName)
{
    // Set before the opening, so a raster that failed is not tried again at every position; its
    // problem text stays in the slot for later calls.
    if (!slot.tried)
    {
        slot.tried = true;
        const std::string path = m_folder + fileName;
        std::string error;
        slot.raster = mx::gis::GeoRaster::open(path, error);
        std::error_code ec;
        if (slot.raster)
            return slot.raster.get();
        // Tells a file that is there but unreadable from a missing one; with ec, a failing check
        // counts as missing instead of throwing.
        slot.refused = std::filesystem::exists(path, ec);
        slot.problem = slot.refused
                           ? error + "\nThe altitudes are not corrected by the geoid separation from it. "
                                     "Replace it with the program's own GeoTIFF."
                           : path + "\nIs Missing";
        mx::shell::trace(slot.problem);
    }
    return slot.raster.get();
}

GeoidRasters::Separation GeoidRasters::at(double lat_deg, double lon_deg)
{
    Separation result;
    mx::gis::GeoRaster* raster = nullptr;
    {
        std::lock_guard lock(m_mutex);
        mx::gis::GeoRaster* regional = rasterOf(m_regional, GeoidSeparationFN2);
        const mx::gis::MapExtent* covered = regional ? &regional->extent() : nullptr;
        // The edges count as covered. Inside them the regional raster decides alone: where it
        // holds no value the result is 0, without asking the general one.
        if (covered && lon_deg >= covered->XMin && lon_deg <= covered->XMax && lat_deg >= covered->YMin &&
            lat_deg <= covered->YMax)
            raster = regional;
        else
        {
            raster = rasterOf(m_general, GeoidSeparationFN);
            // A regional raster that is there but refused is told too: without it the general
            // raster serves where the regional one should.
            if (!raster)
                result.problem = m_general.problem;
            else if (m_regional.refused)
                result.problem = m_regional.problem;
        }
    }
    if (raster)
        if (const auto value = raster->valueAt(lon_deg, lat_deg))
            result.value_m = static_cast<float>(*value);
    return result;
}

GeoidRasters& geoidRasters()
{
    auto& rasters = processRasters();
    // A changed folder destroys the old object, so a reference from an earlier call must not be
    // kept.
    if (!rasters || rasters->folder() != ROZ_Path)
        rasters = std::make_unique<GeoidRasters>(ROZ_Path);
    return *rasters;
}

void resetGeoidRasters()
{
    processRasters().reset();
}

void tellGeoidProblem(const std::string& problem)
{
    // One flag serves both rasters: after the first message, a different problem is not shown
    // either. An empty text leaves the flag unset.
    if (problem.empty() || GeoidMissingTold)
        return;
    GeoidMissingTold = true; // once per run, not once per photo
    ShowMessage(problem);
}

} // namespace mx::photos

float GetGMGeoidalSeparation(double LatIN, double LonIN)
{
    double lat = LatIN, lon = LonIN;
    // Only both zeros together mean "no position given": (0, 10) is looked up as it stands.
    if (lat == 0.0 && lon == 0.0)
    {
        lon = CenterPwgs.x;
        lat = CenterPwgs.y;
    }
    if (lat == 0.0 && lon == 0.0)
    {
        GlobalGeoidalSeparation = 0; // no position: nothing to look up
        return 0;
    }
    const auto separation = mx::photos::geoidRasters().at(lat, lon);
    mx::photos::tellGeoidProblem(separation.problem);
    GlobalGeoidalSeparation = separation.value_m;
    return separation.value_m;
}
