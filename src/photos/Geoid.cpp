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
    if (!slot.tried)
    {
        slot.tried = true;
        std::string error;
        slot.raster = mx::gis::GeoRaster::open(m_folder + fileName, error);
        std::error_code ec;
        if (!slot.raster && std::filesystem::exists(m_folder + fileName, ec))
            mx::shell::trace(error); // there but unreadable: the trace says why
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
        if (covered && lon_deg >= covered->XMin && lon_deg <= covered->XMax && lat_deg >= covered->YMin &&
            lat_deg <= covered->YMax)
            raster = regional;
        else
        {
            raster = rasterOf(m_general, GeoidSeparationFN);
            if (!raster)
                result.missingFile = m_folder + GeoidSeparationFN;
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
    if (!rasters || rasters->folder() != ROZ_Path)
        rasters = std::make_unique<GeoidRasters>(ROZ_Path);
    return *rasters;
}

void resetGeoidRasters()
{
    processRasters().reset();
}

} // namespace mx::photos

float GetGMGeoidalSeparation(double LatIN, double LonIN)
{
    double lat = LatIN, lon = LonIN;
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
    if (!separation.missingFile.empty() && !GeoidMissingTold)
    {
        GeoidMissingTold = true; // once per run, not once per photo
        ShowMessage(separation.missingFile + "\nIs Missing");
    }
    GlobalGeoidalSeparation = separation.value_m;
    return separation.value_m;
}
