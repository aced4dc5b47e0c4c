/*
 * Connects the global analysis settings and the loaded sun path to the panel analysis.
 * InitializeShadowing must succeed first, as it fills sunData and sunCount;
 * AnalyzeShadowForPointEx then builds a setup from the globals, runs one panel on a copy of the
 * sun table and hands back the result and the shading file's path. The state is global and not
 * locked, so calls belong on one thread.
 */
#include "solar/RayTrace.h"

#include "platform/TextUtil.h"
#include "shell/Geodesy.h"
#include "shell/ModelState.h"
#include "shell/ModelState.h"
#include "shell/ShellState.h"
#include "shell/Trace.h"
#include "solar/PanelAnalysis.h"
#include "solar/ShadingFiles.h"
#include "solar/SolarState.h"
#include "solar/SunPath.h"

#include <algorithm>
#include <vector>

namespace
{

void logText(const std::string& text)
{
    // Without an open log file the text is dropped. fputs writes it as it stands, so a percent
    // sign in a path or message is not read as a format.
    if (SunGlobalLogfile)
        std::fputs(text.c_str(), SunGlobalLogfile);
}

} // namespace

namespace mx::solar
{

RunSetup currentRunSetup(bool workers)
{
    RunSetup setup;
    setup.options.onlyCenter = OnlyCenter;
    setup.options.optimizerType = OptimizerType;
    setup.options.writeRayFile = GlobalAnalyzingLevel >= 2;
    setup.options.groundAlbedo = GlobalGroundAlbedo;
    setup.options.bifacialGainFactor = kBifacialGainFactor;
    setup.identity.climate = climateFileIdentity(TSPVGIST ? GlobalhourlyPVGISfile : std::string());
    for (int axis = 0; axis < 3; ++axis)
        setup.shift[axis] = OC(axis);
    // A borrowed pointer: TSPVGIST has to keep its table for as long as the setup is in use.
    setup.climate = TSPVGIST.get();
    setup.sunPathFolder = KORVEL_T;
    setup.shadingFolder = SHADINGFOLDER;
    setup.rays = workers ? engineSnapshotRayCaster() : engineRayCaster();
    return setup;
}

} // namespace mx::solar

bool InitializeShadowing(const std::string& sunCsvPath)
{
    if (shadow_initialized)
        CleanupShadowing();
    logText("Initializing shadowing...\n");
    std::vector<SunHours> entries;
    std::string error;
    if (!mx::solar::readSunPathFile(sunCsvPath, entries, error))
    {
        logText("ERROR: " + error + "\n");
        CleanupShadowing();
        return false;
    }
    // sunData has a fixed size, so entries past kSunDataSize are dropped and sunCount never
    // exceeds the table.
    sunCount = static_cast<int>(std::min<size_t>(entries.size(), kSunDataSize));
    std::copy_n(entries.begin(), sunCount, sunData);
    logText("Sun positions loaded: " + std::to_string(sunCount) + "\n");
    shadow_initialized = true;
    logText("Shadowing initialization completed successfully.\n");
    return true;
}

void CleanupShadowing()
{
    // The entries in sunData stay as they are; a zero sunCount is what makes the table empty, so
    // readers must go by the count.
    sunCount = 0;
    shadow_initialized = false;
    logText("Shadowing memory cleaned up\n");
}

std::string AnalyzeShadowForPointEx(PANEL /*P*/, CombinedPanelResults& r, const std::string& /*panelSunFile*/,
                                    bool onlyCenter, int optimizerType)
{
    if (!shadow_initialized || sunCount <= 0)
        return {};
    mx::solar::RunSetup setup = mx::solar::currentRunSetup(false);
    // The arguments replace the OnlyCenter and OptimizerType globals that currentRunSetup has just
    // read.
    setup.options.onlyCenter = onlyCenter;
    setup.options.optimizerType = optimizerType;

    std::vector<SunHours> sun(sunData, sunData + sunCount);
    mx::solar::PanelOutcome outcome = mx::solar::analyzePanel(r, sun, setup, nullptr, {});
    mx::solar::syncRunFiles(setup);
    // What the analysis leaves in its working copy goes back to the global table, so the next
    // panel starts from it.
    std::copy(sun.begin(), sun.end(), sunData);
    logText(outcome.log);
    mx::solar::tracePanelNotes(outcome);
    // Only an analysed outcome replaces r. The move takes the result alone, so shadingFile can
    // still be returned below.
    if (outcome.analysed)
        r = std::move(outcome.result);
    return outcome.shadingFile;
}

mx::solar::PointCache g_shadingCache;

bool FindCachedResult(double x, double y, double z, int sunHour, bool& isShaded)
{
    return g_shadingCache.find(x, y, z, sunHour, isShaded);
}

void StoreCacheResult(double x, double y, double z, int sunHour, bool isShaded)
{
    g_shadingCache.store(x, y, z, sunHour, isShaded);
}

void ClearShadingCache()
{
    g_shadingCache.clear();
}

void SaveResultsToCache(const std::string& csvFile, double xx, double yy, double zz,
                        const CombinedPanelResults& /*r*/)
{
    logText(mx::platform::format("Results cached to: %s\n", csvFile.c_str()));
    logText(mx::platform::format("Position: (%.3f, %.3f, %.3f)\n", xx + OC(0), yy + OC(1), zz + OC(2)));
}
