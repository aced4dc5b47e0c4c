#pragma once
// The yield analysis' given state: the analysis settings the report commands write, the loaded
// sun path, the climate table of a run and the results of the last run. User-interface thread
// only; the worker threads of a run get what they need as arguments.

#include "core/PanelStruct.h"
#include "solar/ClimateTable.h"

#include <memory>
#include <string>
#include <vector>

// ---- Analysis settings -----------------------------------------------------------------------
extern bool OnlyCenter;           // one test point (the centre) per panel instead of five
extern int OptimizerType;         // 1 power optimizers, 0 string inverter
extern float REALFACTOR;          // (100 - ENERGYLOSSPERCENT) / 100
extern int GlobalAnalyzingLevel;  // 2 or more: the analysis writes the ray files
extern double GlobalGroundAlbedo; // ground albedo of the irradiance model

// ---- Sun path of the panel in hand ---------------------------------------------------------------
constexpr int kSunDataSize = 9000;
extern SunHours sunData[kSunDataSize];
extern int sunCount;
extern bool shadow_initialized;

// ---- Run state ---------------------------------------------------------------------------------
extern std::unique_ptr<mx::solar::ClimateTable> TSPVGIST; // the climate table during a run
extern std::string GlobalhourlyPVGISfile;                 // its file
extern std::vector<CombinedPanelResults> g_combinedResults;

namespace mx::solar
{

// 1 + the bifacial gain of 2 %: the factor of the bifacial energies.
constexpr float kBifacialGainFactor = 1.02f;

// Where GlobalhourlyPVGISfile came from, for the report's texts: the service the report command
// downloaded it from ("PVGIS" or "NASA POWER"), empty when it was found beside the model.
struct ClimateFileOrigin
{
    std::string file;
    std::string source;
};
ClimateFileOrigin& climateFileOrigin();

// Everything above back to its start values.
void resetSolarState();

} // namespace mx::solar
