#pragma once
// One panel's year in memory: the shading rays (one per test point and sun hour) and the
// hourly energy. Files are written elsewhere (ShadingFiles.h, ShadingDae.h). Nothing here
// touches globals or the engine directly: the segment query is handed in, so the ray pass may
// run on a worker thread whenever the query may.

#include "core/PanelStruct.h"
#include "solar/ClimateTable.h"
#include "solar/Irradiance.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mx::solar
{

// True when the segment from -> to (local frame [m]) meets the scene farther than skip_m from
// `from`; hit then receives the nearest such point.
using SegmentQuery =
    std::function<bool(const double from[3], const double to[3], double skip_m, double hit[3])>;

// SegmentQuery's answer without the point for count segments at once: segments holds seven
// doubles per segment (from x, y, z, to x, y, z, skip [m]); blocked[k] becomes 1 or 0.
using BlockedQuery = std::function<void(std::size_t count, const double* segments, std::uint8_t* blocked)>;

// The scene's segment queries and whether they may be called from several threads at once.
// blocked may be empty: the rays then go through query one by one.
struct RayCaster
{
    SegmentQuery query;
    BlockedQuery blocked;
    bool threadSafe = false;
};

struct AnalysisOptions
{
    bool onlyCenter = false;   // one test point (the centre) instead of five
    int optimizerType = 1;     // 1 power optimizers, 0 string inverter
    bool writeRayFile = true;  // record obstructed rays in the panel's ray file
    double groundAlbedo = 0.2; // of the irradiance model
    float bifacialGainFactor = 1.02f;
};

// Hours with the sun this low or lower are not analysed [deg].
constexpr double kMinimumAltitude_deg = 5.0;
// Hours with the sun this far or farther from the panel normal are not analysed [deg].
constexpr double kMaximumIncidence_deg = 80.0;
// Length of a shading ray [m] and the distance skipped at its start [m].
constexpr double kRayLength_m = 1000.0;
constexpr double kRaySkip_m = 0.5;

// One obstructed ray, local frame [m].
struct RayRecord
{
    Vec3 start, hit;
    double altitude, azimuth;
};

struct RayPassResult
{
    int points = 0;                   // test points of the variant (1 or 5)
    int processed = 0;                // test points that cast their rays
    std::vector<std::uint8_t> shaded; // [point * entries + entry]: the ray was obstructed
    std::vector<int> shadedHours;     // per processed point
    std::vector<int> hoursCast;       // per processed point
    int raysCast = 0;
    int skippedRays = 0; // rays a string inverter's early exit saved
    bool cancelled = false;
    std::vector<RayRecord> rays; // obstructed rays, when recorded
    std::string log;             // lines for the comprehensive log
};

// The sun-path entries a panel of one tilt and azimuth analyses (sun higher than the minimum
// altitude, incidence at most the maximum), with what every panel of that orientation computes
// from them alike. Made once per orientation, it spares each panel its trigonometry.
struct AnalysedHours
{
    std::vector<int> entries;      // indices into the sun path, in order
    std::vector<double> incidence; // [deg]
    std::vector<double> iam;       // IAMFactor of the incidence
    std::vector<Vec3> directions;  // towards the sun, unit length
    std::vector<HourAngles> angles;
};
AnalysedHours analysedHours(const std::vector<SunHours>& sun, double tilt, double azimuth);

// Casts the rays of every test point (centre, then the four corners in their stored order) for
// every sun-path entry that passes the altitude and incidence filters. A hit inside the panel's
// own slab never counts. The rays of a test point go to rays.blocked together, and only the
// blocked ones through rays.query for their hit points (the answers are those of rays.query
// alone). With a string inverter a point shaded in more than 20 % of its hours ends the pass.
// cancel (may be null) is checked between points; pointDone (may be empty) is told of every
// finished point.
RayPassResult castShadingRays(const PANEL& panel, const std::vector<SunHours>& sun, const double shift[3],
                              const AnalysisOptions& options, const RayCaster& rays,
                              const std::atomic<bool>* cancel, const std::function<void(int)>& pointDone);
// The same with the analysed hours of the panel's tilt and azimuth already known.
RayPassResult castShadingRays(const PANEL& panel, const std::vector<SunHours>& sun,
                              const AnalysedHours& hours, const double shift[3],
                              const AnalysisOptions& options, const RayCaster& rays,
                              const std::atomic<bool>* cancel, const std::function<void(int)>& pointDone);

// One line of the shading file: a direct-sun hour.
struct HourRow
{
    int entry = 0; // index into the sun path
    double incidence = 0, iam = 0;
    bool shaded = false;
    double climateIrradiance = 0; // beam + diffuse + reflected of the climate line [W/m2]
    double energy = 0, total = 0; // of the hour and of the year so far [kWh]
    int directSunHours = 0;       // running count
    int shadedPoints = 0, processedPoints = 0;
    double loss = 0; // shading loss of the hour [%]
};

// The sums of the energy pass, from which the panel's results follow.
struct EnergyTotals
{
    double annual = 0;   // with shade [kWh]
    double unshaded = 0; // the same hours without shade [kWh]
    double raw = 0;      // climate irradiance x area x efficiency [kWh]
    double monthlyEnergy[12] = {};
    double monthlyRaw[12] = {}; // climate irradiation on the panel area [kWh]
    int monthlyShaded[12] = {};
    int monthlyDirect[12] = {};
    int shadedHours = 0, directSunHours = 0;
    int missingClimateLines = 0; // direct-sun hours without a climate line (they add nothing)
};

// The energy of every direct-sun hour. sun receives each analysed hour's SHADED flag and
// effective Irradiance. climate may be null (no climate data: every energy is 0).
EnergyTotals computeHourlyEnergy(const PANEL& panel, std::vector<SunHours>& sun, const RayPassResult& rays,
                                 const ClimateTable* climate, const AnalysisOptions& options,
                                 std::vector<HourRow>& rows);
// The same with the analysed hours of the panel's tilt and azimuth already known.
EnergyTotals computeHourlyEnergy(const PANEL& panel, std::vector<SunHours>& sun, const AnalysedHours& hours,
                                 const RayPassResult& rays, const ClimateTable* climate,
                                 const AnalysisOptions& options, std::vector<HourRow>& rows);

// Fills r from the totals: energies, monthly series, shading counters, loss, normalised yield
// and the bifacial figures (the bifacial series gains only for a module with a bifacial factor
// above 0). r.panel.Annual_kWh is set too.
void fillResults(const PANEL& panel, const EnergyTotals& totals, const AnalysisOptions& options,
                 CombinedPanelResults& r);

} // namespace mx::solar
