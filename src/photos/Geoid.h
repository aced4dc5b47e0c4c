#pragma once
// The geoid separation (height of the geoid above the WGS84 ellipsoid [m]) at a position, from
// the geoid rasters beside the executable: the regional raster "GeoidSeparation-ilum2.tif" where
// it covers the position, the general "GeoidSeparation.tif" everywhere else. Each position is
// looked up on its own; the rasters are opened once and kept for the run.

#include <memory>
#include <mutex>
#include <string>

namespace mx::gis
{
class GeoRaster;
}

// The separation [m] at LatIN, LonIN [deg, WGS84]; (0, 0) stands for the model centre
// CenterPwgs. 0 where no raster covers the position or it holds no value there, and without a
// position. A raster that is missing or cannot be read is told once per run (tellGeoidProblem).
// Sets GlobalGeoidalSeparation.
float GetGMGeoidalSeparation(double LatIN, double LonIN);

namespace mx::photos
{

extern const char* const GeoidSeparationFN;  // "GeoidSeparation.tif"
extern const char* const GeoidSeparationFN2; // "GeoidSeparation-ilum2.tif"

// The two rasters of one folder, opened on first use. Safe to use from several threads.
class GeoidRasters
{
public:
    explicit GeoidRasters(std::string folder);
    ~GeoidRasters();

    const std::string& folder() const { return m_folder; }

    struct Separation
    {
        float value_m = 0;   // 0 when no raster has a value at the position
        std::string problem; // for the user: the raster the position needed is missing (its path
                             // and "Is Missing") or was refused (its path and the reason)
    };
    // The separation at lat, lon [deg].
    Separation at(double lat_deg, double lon_deg);

private:
    struct Slot
    {
        bool tried = false;
        std::unique_ptr<mx::gis::GeoRaster> raster;
        bool refused = false; // there, but not a raster that can be read
        std::string problem;  // why there is no raster, for the user
    };
    mx::gis::GeoRaster* rasterOf(Slot& slot, const char* fileName);

    std::string m_folder;
    std::mutex m_mutex;
    Slot m_general, m_regional;
};

// The rasters beside the executable (ROZ_Path), kept for the run; made anew when ROZ_Path
// changed.
GeoidRasters& geoidRasters();
// Forgets the opened rasters (the photo state's reset).
void resetGeoidRasters();

// Shows a geoid raster's problem (Separation::problem) in a message, once per run; nothing for
// an empty text.
void tellGeoidProblem(const std::string& problem);

} // namespace mx::photos
