/*
 * Defines the analysis globals with their start values, which resetSolarState assigns again. A
 * start value therefore stands in two places, and a change to one needs the same change in the
 * other.
 */
#include "solar/SolarState.h"

bool OnlyCenter = false;
int OptimizerType = 1;
float REALFACTOR = 0.9f;
int GlobalAnalyzingLevel = 0;
double GlobalGroundAlbedo = 0.2;

SunHours sunData[kSunDataSize];
int sunCount = 0;
bool shadow_initialized = false;

std::unique_ptr<mx::solar::ClimateTable> TSPVGIST;
std::string GlobalhourlyPVGISfile;
std::vector<CombinedPanelResults> g_combinedResults;

namespace mx::solar
{

ClimateFileOrigin& climateFileOrigin()
{
    static ClimateFileOrigin origin;
    return origin;
}

void resetSolarState()
{
    climateFileOrigin() = {};
    OnlyCenter = false;
    OptimizerType = 1;
    REALFACTOR = 0.9f;
    GlobalAnalyzingLevel = 0;
    GlobalGroundAlbedo = 0.2;
    // Clears the whole array, not just the first sunCount entries.
    for (SunHours& h : sunData)
        h = SunHours{};
    sunCount = 0;
    shadow_initialized = false;
    TSPVGIST.reset();
    GlobalhourlyPVGISfile.clear();
    g_combinedResults.clear();
}

} // namespace mx::solar
